/*
 * Writes and reads the Ethernet settings formats byte by byte, each multi-byte number big-endian.
 * The answer is built field after field from EthSettings. The datagram is built and parsed at
 * fixed offsets: ports at 12, addresses at 16 and 20, flags at 24, words at 28, baud codes at 46,
 * frequency at 50, offsets at 52, header at 64, id at 72. The builder's append order and the
 * parser's offsets must therefore stay in step. Offsets are hundredths of a degree in the settings
 * and degrees times 65536 in the datagram.
 */
#include "ethframes.h"

#include <QtEndian>

#include <cmath>

namespace standin {

namespace {

constexpr int SettingsDatagramSize = 76;
const QByteArray SettingsMagic = QByteArray("$TALVEN#") + QByteArray::fromHex("0000050a");

template <typename T>
void appendBig(QByteArray& out, T v)
{
    char raw[sizeof(T)];
    qToBigEndian(v, raw);
    out.append(raw, sizeof(T));
}

void be16(QByteArray& out, quint16 v)
{
    appendBig(out, v);
}

void be32(QByteArray& out, quint32 v)
{
    appendBig(out, v);
}

void octets(QByteArray& out, const std::array<quint8, 4>& a)
{
    for (quint8 o : a)
        out.append(char(o));
}

// CRC-16 through Qt's ISO 3309 checksum; the datagram's id carries it over the first 72 bytes.
quint16 crcOf(const QByteArray& bytes)
{
    return qChecksum(QByteArrayView(bytes), Qt::ChecksumIso3309);
}

std::array<quint8, 4> octetsAt(const QByteArray& d, int at)
{
    return {quint8(d[at]), quint8(d[at + 1]), quint8(d[at + 2]), quint8(d[at + 3])};
}

// Degrees x 65536 in the settings datagram, hundredths in the answer.
qint16 hundredthsOf(qint32 fixed16)
{
    // Example: 98304, which is 1.5 degrees, gives 150.
    return qint16(std::lround(double(fixed16) / 65536.0 * 100.0));
}

qint32 fixed16Of(qint16 hundredths)
{
    const double v = double(hundredths) / 100.0 * 65536.0;
    // Rounds away from zero: 1 hundredth is 655.36 and becomes 656, which hundredthsOf turns back
    // into 1, so a value survives the trip out and back.
    return qint32(v >= 0 ? std::ceil(v) : std::floor(v));
}

} // namespace

QByteArray partNumber(const QByteArray& prefix, quint8 first, const QByteArray& six, quint8 second,
                      const QByteArray& three)
{
    // Each text is cut to its length but not padded, so the result is 14 bytes only when six and
    // three are long enough.
    return prefix.left(3) + char(first) + six.left(6) + char(second) + three.left(3);
}

QByteArray buildSettingsAnswer(const EthSettings& s, const QByteArray& trailer)
{
    QByteArray out("$TALVEN#ANS#");
    octets(out, s.ip);
    out.append(s.mac.leftJustified(6, '\0', true));
    octets(out, s.destinationIp);
    out.append(char(s.hardwareId));
    // The 24-bit production date goes out as three bytes, most significant first.
    out.append(char((s.productionDate >> 16) & 0xFF)).append(char((s.productionDate >> 8) & 0xFF));
    out.append(char(s.productionDate & 0xFF));
    be16(out, s.serial);
    be16(out, s.devicePort);
    be16(out, s.destinationPort);
    be32(out, s.flags);
    out.append(s.customHeader.leftJustified(8, '\0', true));
    for (const QByteArray& word : s.protocolWords)
        out.append(word.leftJustified(4, '\0', true));
    out.append(char(s.transport));
    be16(out, s.payloadProtocol);
    for (quint8 code : s.baudCodes)
        out.append(char(code));
    be16(out, s.frequency);
    for (qint16 offset : s.offsetsHundredths)
        be16(out, quint16(offset));
    out.append(s.partNumber);
    out.append(char(quint8(s.firmware.size())));
    out.append(s.firmware);
    if (s.applicationBlock) {
        out.append("APPVER");
        // A set applicationLength overrides the text's length; text is appended only for a
        // positive length, cut to that length.
        const qint8 length = s.applicationLength ? *s.applicationLength : qint8(s.application.size());
        out.append(char(length));
        if (length > 0)
            out.append(s.application.left(length));
    }
    out.append(char(quint8(trailer.size())));
    out.append(trailer);
    return out;
}

QByteArray buildSettingsDatagram(const EthSettings& s, quint16 counter)
{
    QByteArray out = SettingsMagic;
    be16(out, s.devicePort);
    be16(out, s.destinationPort);
    octets(out, s.ip);
    octets(out, s.destinationIp);
    be32(out, s.flags);
    for (const QByteArray& word : s.protocolWords)
        out.append(word.leftJustified(4, '\0', true));
    // Only the low byte of payloadProtocol fits here, while the answer carries all sixteen bits;
    // the order is payload then transport, the reverse of the answer's.
    out.append(char(quint8(s.payloadProtocol)));
    out.append(char(s.transport));
    for (quint8 code : s.baudCodes)
        out.append(char(code));
    be16(out, s.frequency);
    for (qint16 offset : s.offsetsHundredths)
        be32(out, quint32(fixed16Of(offset)));
    out.append(s.customHeader.leftJustified(8, '\0', true));
    be32(out, (quint32(crcOf(out)) << 16) | counter);
    return out;
}

bool applySettingsDatagram(const QByteArray& d, EthSettings& s)
{
    // A 78-byte datagram also passes; its two bytes after the id are not read.
    if ((d.size() != SettingsDatagramSize && d.size() != SettingsDatagramSize + 2) || !d.startsWith(SettingsMagic))
        return false;
    const quint32 id = qFromBigEndian<quint32>(d.constData() + 72);
    // All checks come before any field is written, so a rejected datagram leaves s untouched.
    if ((id >> 16) != crcOf(d.left(72)))
        return false;

    s.devicePort = qFromBigEndian<quint16>(d.constData() + 12);
    s.destinationPort = qFromBigEndian<quint16>(d.constData() + 14);
    const std::array<quint8, 4> ip = octetsAt(d, 16);
    // All zeros: the sensor takes an address of its own and keeps the one it has.
    if (ip != std::array<quint8, 4>{0, 0, 0, 0})
        s.ip = ip;
    s.destinationIp = octetsAt(d, 20);
    s.flags = qFromBigEndian<quint32>(d.constData() + 24);
    for (int k = 0; k < 4; ++k)
        s.protocolWords[size_t(k)] = d.mid(28 + 4 * k, 4);
    s.payloadProtocol = quint8(d[44]);
    s.transport = quint8(d[45]);
    for (int k = 0; k < 4; ++k)
        s.baudCodes[size_t(k)] = quint8(d[46 + k]);
    s.frequency = qFromBigEndian<quint16>(d.constData() + 50);
    for (int k = 0; k < 3; ++k)
        s.offsetsHundredths[size_t(k)] = hundredthsOf(qFromBigEndian<qint32>(d.constData() + 52 + 4 * k));
    s.customHeader = d.mid(64, 8);
    return true;
}

QByteArray settingsDatagramId(const QByteArray& datagram76)
{
    // For a datagram built here these are its CRC and counter.
    return datagram76.mid(72, 4);
}

} // namespace standin
