#include "frames.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace standin {

namespace {

struct ProtocolInfo
{
    Protocol protocol;
    const char* name;
    quint32 value;
};

// Custom has no fixed value; 0 marks it here.
const ProtocolInfo Protocols[] = {
    {Protocol::BinaryData, "BinaryData", 18}, {Protocol::EulerL, "EulerL", 8},
    {Protocol::EulerB, "EulerB", 9},          {Protocol::EM1000, "EM1000", 13},
    {Protocol::EM3000, "EM3000", 14},         {Protocol::Fansweep, "Fansweep", 21},
    {Protocol::TSS1, "TSS1", 3},              {Protocol::TSS3, "TSS3", 5},
    {Protocol::TOG, "TOG", 6},                {Protocol::ISH, "ISH", 7},
    {Protocol::PRDID, "PRDID", 15},           {Protocol::RawData, "RawData", 16},
    {Protocol::Custom, "Custom", 0},
};

const ProtocolInfo& infoOf(Protocol p)
{
    // Indexes the table by the enum's integer value, so row k must hold the protocol whose value
    // is k.
    return Protocols[static_cast<int>(p)];
}

const QByteArray CrLf("\r\n");

qint16 toInt16(double v)
{
    // Rounds, then clamps, so 400 degrees times 100 gives 32767 rather than wrapping.
    return static_cast<qint16>(std::clamp<long long>(std::llround(v), -32768, 32767));
}

double wrap360(double angle)
{
    // fmod keeps the dividend's sign: -30 gives -30, which is lifted to 330.
    double a = std::fmod(angle, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}

void appendFloat(QByteArray& out, float value, bool bigEndian)
{
    quint32 bits = 0;
    // The float's bits are copied unchanged; only their byte order is chosen.
    std::memcpy(&bits, &value, sizeof bits);
    char raw[4];
    if (bigEndian)
        qToBigEndian(bits, raw);
    else
        qToLittleEndian(bits, raw);
    out.append(raw, 4);
}

void appendLe16(QByteArray& out, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    out.append(raw, 2);
}

void appendBe16(QByteArray& out, quint16 v)
{
    char raw[2];
    qToBigEndian(v, raw);
    out.append(raw, 2);
}

QByteArray fixed(double v, int decimals)
{
    return QByteArray::number(v, 'f', decimals);
}

// "+1.50" / "-1.50": every Custom field carries its sign, which is what lets
// the reader tell where the header ends.
QByteArray signedFixed(double v, int decimals)
{
    QByteArray text = fixed(v, decimals);
    return text.startsWith('-') ? text : '+' + text;
}

// Four digits of a TSS field, "-" before negative ones only.
QByteArray tssField(double scaled)
{
    const long long v = std::clamp<long long>(std::llround(scaled), -9999, 9999);
    // Example: heave -0.123 times 100 is -12.3, rounded to -12 and printed "-0012"; values past
    // 9999 stop at 9999.
    return (v < 0 ? "-" : "") + QByteArray::number(std::llabs(v)).rightJustified(4, '0');
}

QByteArray hex(unsigned value, int digits)
{
    // Pads to digits but never cuts: 0x1FF asked for in two digits stays "1FF".
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

// "$" + body + "*" + XOR of body in two hex digits + CR LF.
QByteArray nmeaLine(const QByteArray& body)
{
    return '$' + body + '*' + hex(xorOf(body), 2) + CrLf;
}

} // namespace

const QList<Protocol>& allProtocols()
{
    static const QList<Protocol> all = [] {
        QList<Protocol> list;
        for (const ProtocolInfo& info : Protocols)
            list.append(info.protocol);
        return list;
    }();
    return all;
}

QByteArray protocolName(Protocol p)
{
    return infoOf(p).name;
}

quint32 protocolValue(Protocol p)
{
    return infoOf(p).value;
}

std::optional<Protocol> protocolForValue(quint32 value)
{
    // Any value above 21 counts as Custom; 0 and in-range values with no row give nullopt, since
    // the Custom row's 0 is skipped.
    if (value > 21)
        return Protocol::Custom;
    for (const ProtocolInfo& info : Protocols) {
        if (info.value == value && info.protocol != Protocol::Custom)
            return info.protocol;
    }
    return std::nullopt;
}

QByteArray dottedBytes(const QByteArray& fourBytes)
{
    QList<QByteArray> parts;
    for (int i = 0; i < 4; ++i)
        parts << QByteArray::number(i < fourBytes.size() ? quint8(fourBytes.at(i)) : 0);
    return parts.join('.');
}

QByteArray parseDottedBytes(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split(':').first().split('.');
    if (parts.size() != 4)
        return {};
    QByteArray bytes;
    for (const QByteArray& part : parts) {
        bool ok = false;
        const uint v = part.toUInt(&ok);
        if (!ok || v > 255)
            return {};
        bytes.append(char(v));
    }
    return bytes;
}

quint8 xorOf(const QByteArray& bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return x;
}

std::array<float, 18> binaryDataFloats(const Sample& s)
{
    // Slots 6 to 10, 12 and 13 have no Sample field and stay zero.
    std::array<float, 18> v{};
    v[0] = float(s.roll);
    v[1] = float(s.pitch);
    v[2] = float(s.yaw);
    v[3] = float(s.rollRate);
    v[4] = float(s.pitchRate);
    v[5] = float(s.yawRate);
    v[11] = float(s.heave);
    v[14] = float(s.heaveVelocity);
    v[15] = float(s.accX);
    v[16] = float(s.accY);
    v[17] = float(s.accZ);
    return v;
}

QByteArray buildBinaryDataFrame(const std::array<float, 18>& values)
{
    QByteArray data;
    // 18 floats of four bytes make 72; the trailing XOR covers these data bytes only, not the
    // header.
    data.reserve(72);
    for (float v : values)
        appendFloat(data, v, true);
    return "$TALVENOR#" + data + char(xorOf(data));
}

QByteArray buildEulerFrame(bool bigEndian, float roll, float pitch, float yaw)
{
    QByteArray frame = QByteArray::fromHex("FAFF320C");
    appendFloat(frame, roll, bigEndian);
    appendFloat(frame, pitch, bigEndian);
    appendFloat(frame, yaw, bigEndian);
    quint8 sum = 0;
    // The sum skips the first byte, and the appended negation makes the bytes from the second
    // through the checksum add to 0 modulo 256. Example: a sum of 0x30 appends 0xD0.
    for (int i = 1; i < frame.size(); ++i)
        sum += quint8(frame.at(i));
    frame.append(char(quint8(-sum)));
    return frame;
}

QByteArray buildEmFrame(bool em3000, double roll, double pitch, double heave, double yaw)
{
    QByteArray frame = QByteArray::fromHex(em3000 ? "9090" : "0090");
    // Roll, pitch and heave are signed hundredths, little-endian; yaw is first wrapped into 0 to
    // 360 and sent unsigned, so -30 degrees becomes 33000.
    appendLe16(frame, quint16(toInt16(roll * 100.0)));
    appendLe16(frame, quint16(toInt16(pitch * 100.0)));
    appendLe16(frame, quint16(toInt16(heave * 100.0)));
    appendLe16(frame, quint16(std::llround(wrap360(yaw) * 100.0)));
    return frame;
}

QByteArray buildFansweepFrame(double roll, double pitch, double heave)
{
    const auto angleCode = [](double angle) {
        // A full turn maps to 65536: 90 degrees gives 16384, and an angle that rounds to 65536
        // wraps to 0 through the mask.
        return quint16(std::llround(wrap360(angle) / 360.0 * 65536.0) & 0xFFFF);
    };
    QByteArray frame(1, char(0x10));
    appendBe16(frame, angleCode(roll));
    appendBe16(frame, angleCode(pitch));
    // Heave goes in thousandths, clamped to the int16 range.
    appendBe16(frame, quint16(toInt16(heave * 1000.0)));
    frame.append(char(0x00));
    frame.append(char(0x10));
    return frame;
}

QByteArray buildTssLine(bool tss3, quint8 horizontalAcc, qint16 verticalAcc, double heave, double roll, double pitch)
{
    // Horizontal acceleration in two hex digits, vertical in four (its 16 bits read as unsigned),
    // then heave, H for TSS3 or U for TSS1, roll and pitch, all three in hundredths.
    return ':' + hex(horizontalAcc, 2) + hex(quint16(verticalAcc), 4) + ' ' + tssField(heave * 100.0)
           + (tss3 ? 'H' : 'U') + tssField(roll * 100.0) + ' ' + tssField(pitch * 100.0) + CrLf;
}

quint8 tssHorizontalAcc(const Sample& s)
{
    // Tenths of the horizontal acceleration's magnitude, clamped to one byte: accX 3.0 and accY
    // 4.0 give 50.
    return quint8(std::clamp<long long>(std::llround(std::hypot(s.accX, s.accY) * 10.0), 0, 255));
}

qint16 tssVerticalAcc(const Sample& s)
{
    const double g = std::sqrt(s.accX * s.accX + s.accY * s.accY + s.accZ * s.accZ);
    // Thousandths by which the total acceleration differs from standard gravity; with accZ alone
    // at 9.80665 the result is 0.
    return toInt16((g - 9.80665) * 1000.0);
}

QByteArray buildTogLine(double yaw, double pitch, double roll)
{
    return "HD" + fixed(yaw, 2) + ",PI" + fixed(pitch, 2) + ",RO" + fixed(roll, 2) + CrLf;
}

QByteArray buildIshLine(double yaw, double pitch, double roll)
{
    return nmeaLine("ISH," + fixed(yaw, 2) + ',' + fixed(pitch, 2) + ',' + fixed(roll, 2));
}

QByteArray buildPrdidLine(double pitch, double roll, double yaw)
{
    return nmeaLine("PRDID," + fixed(pitch, 2) + ',' + fixed(roll, 2) + ',' + fixed(yaw, 2));
}

QByteArray buildRawDataLine(quint32 counter, double timeSeconds, const Sample& s)
{
    const QList<QByteArray> fields = {
        "RAWDATA",          QByteArray::number(counter), fixed(timeSeconds, 3),
        fixed(s.heave, 3),  fixed(s.heaveVelocity, 3),   "23.5",
        "0",                fixed(s.roll, 2),            fixed(s.pitch, 2),
        fixed(s.yaw, 2),    fixed(s.rollRate, 2),        fixed(s.pitchRate, 2),
        fixed(s.yawRate, 2), fixed(s.accX, 4),           fixed(s.accY, 4),
        fixed(s.accZ, 4),
    };
    return fields.join(',') + CrLf;
}

QByteArray buildCustomLine(const QByteArray& format, const QByteArray& header, const Sample& s, quint32 counter)
{
    // Missing format bytes count as 0 and select no fields.
    const quint8 b0 = format.size() > 0 ? quint8(format.at(0)) : 0;
    const quint8 b1 = format.size() > 1 ? quint8(format.at(1)) : 0;
    const double byte0Values[8] = {s.roll,     s.pitch,   s.yaw,   s.rollRate,
                                   s.pitchRate, s.yawRate, s.heave, s.heaveVelocity};
    const int byte0Decimals[8] = {2, 2, 2, 2, 2, 2, 3, 3};

    QList<QByteArray> fields;
    for (int i = 0; i < 8; ++i) {
        // Bits are read from the most significant: 0x80 is roll and 0x01 heave velocity, so 0xA0
        // selects roll and yaw.
        if (b0 & (0x80 >> i))
            fields << signedFixed(byte0Values[i], byte0Decimals[i]);
    }
    const double accelerations[3] = {s.accX, s.accY, s.accZ};
    for (int i = 0; i < 3; ++i) {
        if (b1 & (0x80 >> i))
            fields << signedFixed(accelerations[i], 4);
    }
    // 0x10 adds the counter; 0x08 adds the XOR of the header and every field chosen so far,
    // printed in decimal after a plus.
    if (b1 & 0x10)
        fields << '+' + QByteArray::number(counter);
    if (b1 & 0x08)
        fields << '+' + QByteArray::number(xorOf(header + fields.join(',')));
    return header + fields.join(',') + CrLf;
}

QByteArray buildSampleFrame(Protocol p, const Sample& s, quint32 counter, double timeSeconds,
                            const QByteArray& customFormat, const QByteArray& customHeader)
{
    switch (p) {
    case Protocol::BinaryData:
        return buildBinaryDataFrame(binaryDataFloats(s));
    case Protocol::EulerL:
    case Protocol::EulerB:
        return buildEulerFrame(p == Protocol::EulerB, float(s.roll), float(s.pitch), float(s.yaw));
    case Protocol::EM1000:
    case Protocol::EM3000:
        return buildEmFrame(p == Protocol::EM3000, s.roll, s.pitch, s.heave, s.yaw);
    case Protocol::Fansweep:
        return buildFansweepFrame(s.roll, s.pitch, s.heave);
    case Protocol::TSS1:
    case Protocol::TSS3:
        return buildTssLine(p == Protocol::TSS3, tssHorizontalAcc(s), tssVerticalAcc(s), s.heave, s.roll, s.pitch);
    case Protocol::TOG:
        return buildTogLine(s.yaw, s.pitch, s.roll);
    case Protocol::ISH:
        return buildIshLine(s.yaw, s.pitch, s.roll);
    case Protocol::PRDID:
        return buildPrdidLine(s.pitch, s.roll, s.yaw);
    case Protocol::RawData:
        return buildRawDataLine(counter, timeSeconds, s);
    case Protocol::Custom:
        return buildCustomLine(customFormat, customHeader, s, counter);
    }
    // An enum value with no case above gives an empty frame.
    return {};
}

} // namespace standin
