/*
 * Converts the serial side's answer values, kept as text per tag, into the Ethernet side's
 * EthSettings and back. takeSerialValues reads each shared tag and the four protocol words into
 * the settings, each through a parser that leaves its field as it was when the text does not read.
 * serialValuesOf goes the other way for the settings tags only, so identity, part number and
 * versions flow from serial to Ethernet and never back. Baud rates are rates in text and indexes
 * into one table in the settings; offsets are degrees with two decimals in text and hundredths in
 * the settings.
 */
#include "devicestate.h"

#include "frames.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace standin {

namespace {

// The baud rate of each baud code of the settings answer.
const std::array<int, 8> BaudRates{4800, 9600, 19200, 38400, 57600, 115200, 128000, 230400};

// Roll, pitch, yaw order, matching the axes of offsetsHundredths.
const QList<QByteArray> OffsetTags{"rof", "pof", "yof"};

QByteArray baudTag(int port)
{
    // Port 0 to 3 gives bd1 to bd4.
    return "bd" + QByteArray::number(port + 1);
}

bool takeAddress(const QByteArray& text, std::array<quint8, 4>& octets)
{
    bool ok = false;
    const quint32 v = QHostAddress(QString::fromLatin1(text)).toIPv4Address(&ok);
    if (ok)
        octets = {quint8(v >> 24), quint8(v >> 16), quint8(v >> 8), quint8(v)};
    return ok;
}

QByteArray addressText(const std::array<quint8, 4>& o)
{
    return QByteArray::number(o[0]) + '.' + QByteArray::number(o[1]) + '.' + QByteArray::number(o[2]) + '.'
           + QByteArray::number(o[3]);
}

template <typename T>
void takeNumber(const QByteArray& text, T& field)
{
    bool ok = false;
    // Values above T's range are rejected, not truncated: "70000" leaves a quint16 field
    // unchanged, and a minus sign fails toUInt.
    const uint v = text.toUInt(&ok);
    if (ok && v <= std::numeric_limits<T>::max())
        field = T(v);
}

// "XJV" or "VIV", then two digits of hardware id, six of production date and
// the serial, as the serial number answer spells them.
void takeSerialNumber(const QByteArray& text, EthSettings& s)
{
    // Example: "XJV312401154711" gives hardware id 31, date 240115, serial 4711. More than eight
    // digits are needed so a serial follows the date, and any part out of range leaves all three
    // fields as they were.
    const QByteArray digits = text.startsWith("XJV") || text.startsWith("VIV") ? text.mid(3) : text;
    bool hwOk = false, dateOk = false, serialOk = false;
    const uint hw = digits.left(2).toUInt(&hwOk);
    const uint date = digits.mid(2, 6).toUInt(&dateOk);
    const uint serial = digits.mid(8).toUInt(&serialOk);
    if (digits.size() > 8 && hwOk && hw <= 255 && dateOk && serialOk && serial <= 0xFFFF) {
        s.hardwareId = quint8(hw);
        s.productionDate = date;
        s.serial = quint16(serial);
    }
}

// The header text: the eight bytes up to the first NUL.
QByteArray headerText(const QByteArray& eightBytes)
{
    const QByteArray header = eightBytes.left(8);
    // Example: "ABC" padded with five NULs gives "ABC"; eight NULs give an empty header.
    const int end = header.indexOf('\0');
    return end < 0 ? header : header.left(end);
}

QByteArray partNumberOf(const QByteArray& text)
{
    // Each number group is one to three digits up to 255 so it fits one byte; text of any other
    // layout yields an empty part number, which the settings answer then leaves out.
    static const QRegularExpression layout(QStringLiteral("^(XJV|VIV)(\\d{1,3})(.{6})(\\d{1,3})(.{3})$"));
    const QRegularExpressionMatch m = layout.match(QString::fromLatin1(text));
    if (!m.hasMatch() || m.captured(2).toUInt() > 255 || m.captured(4).toUInt() > 255)
        return {};
    return partNumber(m.captured(1).toLatin1(), quint8(m.captured(2).toUInt()), m.captured(3).toLatin1(),
                      quint8(m.captured(4).toUInt()), m.captured(5).toLatin1());
}

} // namespace

const QList<QByteArray>& sharedTags()
{
    static const QList<QByteArray> tags{"srn", "prn", "fwv", "appv", "sip", "dip", "srp", "dsp", "flg", "hdr",
                                        "eth", "bd1", "bd2", "bd3", "bd4", "frq", "rof", "pof", "yof"};
    return tags;
}

void takeSerialValues(const QHash<QByteArray, QByteArray>& values, const std::array<QByteArray, 4>& words,
                      EthSettings& s)
{
    takeSerialNumber(values.value("srn"), s);
    s.partNumber = partNumberOf(values.value("prn"));
    s.firmware = values.value("fwv");
    s.application = values.value("appv");
    // The application block is always sent, with its length byte taken from the application text's
    // length.
    s.applicationBlock = true;
    s.applicationLength.reset();

    takeAddress(values.value("sip"), s.ip);
    takeAddress(values.value("dip"), s.destinationIp);
    takeNumber(values.value("srp"), s.devicePort);
    takeNumber(values.value("dsp"), s.destinationPort);
    const QByteArray flags = parseDottedBytes(values.value("flg"));
    // flg must be four dotted bytes, read as one big-endian word; anything else leaves the flags
    // as they were.
    if (flags.size() == 4)
        s.flags = qFromBigEndian<quint32>(flags.constData());
    // Cut or padded with NULs to the eight bytes the wire carries.
    s.customHeader = values.value("hdr").leftJustified(8, '\0', true);
    const QList<QByteArray> eth = values.value("eth").split(',');
    if (eth.size() >= 2) {
        takeNumber(eth.at(0), s.transport);
        takeNumber(eth.at(1), s.payloadProtocol);
    }
    for (int port = 0; port < 4; ++port) {
        bool ok = false;
        // A rate becomes its index in BaudRates, for example 115200 becomes code 5; a rate not in
        // the table leaves that port's code as it was.
        const auto code = std::find(BaudRates.begin(), BaudRates.end(), values.value(baudTag(port)).toInt(&ok));
        if (ok && code != BaudRates.end())
            s.baudCodes[size_t(port)] = quint8(code - BaudRates.begin());
        if (words[size_t(port)].size() == 4)
            s.protocolWords[size_t(port)] = words[size_t(port)];
    }
    takeNumber(values.value("frq"), s.frequency);
    for (int axis = 0; axis < 3; ++axis) {
        bool ok = false;
        const double degrees = values.value(OffsetTags.at(axis)).toDouble(&ok);
        // The limit keeps the hundredths inside qint16, where 327.67 degrees is 32767. Example:
        // 1.5 degrees becomes 150.
        if (ok && std::abs(degrees) < 327.68)
            s.offsetsHundredths[size_t(axis)] = qint16(std::lround(degrees * 100.0));
    }
}

QHash<QByteArray, QByteArray> serialValuesOf(const EthSettings& s)
{
    QHash<QByteArray, QByteArray> values{
        {"sip", addressText(s.ip)},
        {"dip", addressText(s.destinationIp)},
        {"srp", QByteArray::number(s.devicePort)},
        {"dsp", QByteArray::number(s.destinationPort)},
        {"hdr", headerText(s.customHeader)},
        {"eth", QByteArray::number(s.transport) + ',' + QByteArray::number(s.payloadProtocol)},
        {"frq", QByteArray::number(s.frequency)},
    };
    char flags[4];
    qToBigEndian(s.flags, flags);
    // Flags go out most significant byte first, the order takeSerialValues reads them back in.
    values.insert("flg", dottedBytes(QByteArray(flags, 4)));
    for (int port = 0; port < 4; ++port) {
        // A code outside the table gives no bdN value at all for that port.
        if (s.baudCodes[size_t(port)] < BaudRates.size())
            values.insert(baudTag(port), QByteArray::number(BaudRates[s.baudCodes[size_t(port)]]));
    }
    for (int axis = 0; axis < 3; ++axis)
        values.insert(OffsetTags.at(axis), QByteArray::number(s.offsetsHundredths[size_t(axis)] / 100.0, 'f', 2));
    return values;
}

} // namespace standin
