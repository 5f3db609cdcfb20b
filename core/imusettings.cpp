/*
 * Holds the program's one ImuSettingsT instance and turns a compiler date text into "MM.DD": the
 * month is the 1-based index of its three-letter name, and the day comes from the two characters
 * after the name and a space.
 */
#include "common.h"

ImuSettingsT UserSettings;

QString buildDateMonthDay(const char *compileDate)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QByteArray date(compileDate);
    int month = 0;
    // A name not in the table leaves month at 0, so the result begins "00".
    for (int i = 0; i < 12; ++i) {
        if (date.startsWith(months[i])) {
            month = i + 1;
            break;
        }
    }
    // __DATE__ pads days 1 to 9 with a blank; show a "0" instead.
    const QChar dayTens = date.size() > 4 && date.at(4) != ' ' ? QChar(date.at(4)) : QChar('0');
    const QChar dayUnits = date.size() > 5 ? QChar(date.at(5)) : QChar('0');
    // Each month digit is added to '0': month 10 gives "1" and "0", and month 3 gives "0" and "3".
    return QStringLiteral("%1%2.%3%4")
        .arg(QChar('0' + month / 10))
        .arg(QChar('0' + month % 10))
        .arg(dayTens)
        .arg(dayUnits);
}
