// The firmware version the device reports, with its build date and time.
#include "firmwareversion.h"

#include <QHash>
#include <QStringList>

// Always keeps the raw text, but sets the build date and time only when the text, after an
// optional "$fwv#" prefix, holds at least four space-separated words: a month abbreviation, day,
// year and H:M:S time. Otherwise the earlier build date and time stay. For example, "Mar", "5", a
// year and "13:07:42" give month 3, day 5 and 13:07:42 local time.
void FirmwareVersion::parse(const QString &text)
{
    m_text = text;

    QString work = text;
    if (work.startsWith(QLatin1String("$fwv#")))
        work.remove(0, 5);
    const QStringList parts = work.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return;

    static const QHash<QString, int> months = {
        {QStringLiteral("Jan"), 1}, {QStringLiteral("Feb"), 2},  {QStringLiteral("Mar"), 3},
        {QStringLiteral("Apr"), 4}, {QStringLiteral("May"), 5},  {QStringLiteral("Jun"), 6},
        {QStringLiteral("Jul"), 7}, {QStringLiteral("Aug"), 8},  {QStringLiteral("Sep"), 9},
        {QStringLiteral("Oct"), 10}, {QStringLiteral("Nov"), 11}, {QStringLiteral("Dec"), 12},
    };
    // An unknown month name maps to 0, which stops the parse below.
    const int month = months.value(parts.at(0), 0);
    const QStringList time = parts.at(3).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (month == 0 || time.size() != 3)
        return;

    // toInt gives 0 for text that is not a number, so a bad day or time makes the QDateTime
    // invalid instead of stopping early.
    const int day = parts.at(1).toInt();
    const int year = parts.at(2).toInt();
    m_buildDateTime = QDateTime(QDate(year, month, day),
                                QTime(time.at(0).toInt(), time.at(1).toInt(), time.at(2).toInt()),
                                Qt::LocalTime);
}
