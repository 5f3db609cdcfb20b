// The firmware version the device reports, with its build date and time.
#ifndef TRELVIX_FIRMWAREVERSION_H
#define TRELVIX_FIRMWAREVERSION_H

#include <QDateTime>
#include <QString>

class FirmwareVersion
{
public:
    void parse(const QString &text);

    const QString &text() const { return m_text; }
    const QDateTime &buildDateTime() const { return m_buildDateTime; }

private:
    QString m_text;
    QDateTime m_buildDateTime;
};

#endif // TRELVIX_FIRMWAREVERSION_H
