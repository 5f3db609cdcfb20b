// Serial port names and device files: which file the serial library opens
// for a name, and what the user can do about a port that did not open. The
// advice is a plain function of what the file system said, so tests reach
// every case without the privileges that would make it.
#ifndef TRELVIX_PORTACCESS_H
#define TRELVIX_PORTACCESS_H

#include <QSerialPort>
#include <QString>

namespace portaccess {

// Whether the serial library opens name as a path as it stands: on Unix a
// name that begins with "/", "./" or "../". Any other name it opens under /dev.
bool opensAsPath(const QString &name);

// The device file the serial library opens for a port name.
QString deviceFileOf(const QString &name);

// What the file system says about a device file, as far as the user is
// concerned.
struct DeviceAccess
{
    enum Reach {
        Missing,      // no such file (or a path through a file)
        ClosedFolder, // a folder on its path may not be entered
        Present,
    };
    Reach reach = Missing;
    QString closedFolder;       // ClosedFolder: the first such folder, when known
    bool usable = false;        // the user may read and write it
    bool userIsOwner = false;
    bool userInGroup = false;   // the user is a member of its group
    bool groupReadWrite = false; // members of its group may read and write it
    QString owner;              // user name (or number) of its owner, empty when unknown
    QString group;              // name (or number) of its group, empty when unknown
    QString userName;           // login name of the user, empty when unknown
};

// Asks the file system about deviceFile for the user this process runs as.
DeviceAccess deviceAccess(const QString &deviceFile);

// The advice shown after the system's reason when portName did not open
// with error.
QString openFailureAdvice(QSerialPort::SerialPortError error, const QString &portName, const DeviceAccess &access);

} // namespace portaccess

#endif // TRELVIX_PORTACCESS_H
