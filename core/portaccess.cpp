#include "portaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#endif

namespace portaccess {

namespace {

#ifdef Q_OS_UNIX
// Whether the user this process runs as may reach path with mode; the
// effective ids decide, as they do when the port is opened.
bool mayAccess(const QString &path, int mode)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

// The first folder on the way to path that the user may not enter, or an
// empty text when the one that stops the way is not on the path itself (a
// link's target).
QString firstClosedFolder(const QString &path)
{
    for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString folder = path.left(slash);
        if (!mayAccess(folder, X_OK))
            return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }
    return {};
}

// The login name of the user this process runs as, for advice the user can
// type as it stands; empty when the system has no name for them.
QString userName()
{
    // The reentrant look-up: the worker asks this in its own thread.
    std::vector<char> buffer(1024);
    struct passwd entry;
    struct passwd *found = nullptr;
    int error;
    while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 4);
    return error == 0 && found && found->pw_name ? QFile::decodeName(found->pw_name) : QString();
}

bool isMemberOf(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}
#endif

} // namespace

bool opensAsPath(const QString &name)
{
#ifdef Q_OS_UNIX
    return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./"))
           || name.startsWith(QLatin1String("../"));
#else
    return QDir::isAbsolutePath(name);
#endif
}

QString deviceFileOf(const QString &name)
{
#ifdef Q_OS_UNIX
    if (!opensAsPath(name))
        return QStringLiteral("/dev/") + name;
#endif
    return name;
}

DeviceAccess deviceAccess(const QString &deviceFile)
{
    DeviceAccess access;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(deviceFile).constData(), &st) != 0) {
        // Only a folder that may not be entered hides a file that is there.
        if (errno == EACCES) {
            access.reach = DeviceAccess::ClosedFolder;
            access.closedFolder = firstClosedFolder(deviceFile);
        }
        return access;
    }
    access.reach = DeviceAccess::Present;
    access.usable = mayAccess(deviceFile, R_OK | W_OK);
    access.userIsOwner = st.st_uid == ::geteuid();
    access.userInGroup = isMemberOf(st.st_gid);
    access.groupReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    access.userName = userName();
    const QFileInfo info(deviceFile);
    access.owner = info.owner();
    if (access.owner.isEmpty())
        access.owner = QString::number(st.st_uid);
    access.group = info.group();
    if (access.group.isEmpty())
        access.group = QString::number(st.st_gid);
#else
    const QFileInfo info(deviceFile);
    if (info.exists()) {
        access.reach = DeviceAccess::Present;
        access.usable = info.isReadable() && info.isWritable();
    }
#endif
    return access;
}

QString openFailureAdvice(QSerialPort::SerialPortError error, const QString &portName, const DeviceAccess &access)
{
    if (access.reach == DeviceAccess::ClosedFolder) {
        const QString folder = access.closedFolder.isEmpty() ? QStringLiteral("a folder on its way")
                                                             : QStringLiteral("the folder %1").arg(access.closedFolder);
        return QStringLiteral("You have no permission to use %1: you may not enter %2. Ask its owner or root to "
                              "let you in, or choose another port.")
            .arg(portName, folder);
    }
    if (error == QSerialPort::DeviceNotFoundError || access.reach == DeviceAccess::Missing)
        return QStringLiteral("The device %1 does not exist: check the port name, and that the device is "
                              "plugged in and switched on.")
            .arg(portName);
    if (error != QSerialPort::PermissionError)
        return QStringLiteral("%1 could not be opened.").arg(portName);
    // The library reports a port held by another program (its lock file, or
    // the device busy) as a permission error too.
    if (access.usable)
        return QStringLiteral("%1 is open by another program: close it there, or choose another port.")
            .arg(portName);
    if (access.userIsOwner)
        return QStringLiteral("You have no permission to use %1, although it is yours: give yourself reading and "
                              "writing (chmod u+rw %2), or choose another port.")
            .arg(portName, deviceFileOf(portName));
    if (!access.group.isEmpty() && access.groupReadWrite && !access.userInGroup)
        return QStringLiteral("You have no permission to use %1: it belongs to the group %2. Join it (as root: "
                              "usermod -aG %2 %3), then log out and in again.")
            .arg(portName, access.group,
                 access.userName.isEmpty() ? QStringLiteral("NAME") : access.userName);
    if (!access.owner.isEmpty() && !access.groupReadWrite)
        return QStringLiteral("You have no permission to use %1: only its owner, %2, may use it. Use it as %2, "
                              "or ask root to let you use it.")
            .arg(portName, access.owner);
    return QStringLiteral("You have no permission to use %1: ask root to let you use it.").arg(portName);
}

} // namespace portaccess
