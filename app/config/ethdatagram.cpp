/*
 * Serialises EthSettingsValues into the settings datagram in field order, writing multi-byte
 * numbers big-endian. It also holds the helpers for single fields: offset scaling, the header
 * padded or cut to 8 bytes, the CRC, and the fallbacks for port and octet edits. The high half of
 * the unique id is the CRC of every byte before it, so the id has to be appended last.
 */
#include "ethdatagram.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

template <typename T>
void appendBigEndian(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <size_t N>
void appendBytes(QByteArray &out, const std::array<uint8_t, N> &bytes)
{
    out.append(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(N));
}

} // namespace

int32_t offsetToDatagram(double degrees)
{
    const double scaled = degrees * 65536.0;
    if (std::isnan(scaled))
        return 0;
    // Rounds away from zero, so a small nonzero offset is never sent as 0. For example, 0.00001
    // degrees scales to 0.65536 and is sent as 1, -0.00001 is sent as -1, and 0.5 is sent as
    // exactly 32768.
    const double whole = scaled >= 0.0 ? std::ceil(scaled) : std::floor(scaled);
    if (whole >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(whole);
}

QByteArray headerField(const QString &header)
{
    QByteArray field = header.toUtf8();
    if (field.size() > EthSettingsHeaderSize) {
        // Cut before the first character that no longer fits whole, so the
        // device never sees half a UTF-8 sequence.
        int end = EthSettingsHeaderSize;
        // Steps back over UTF-8 continuation bytes. Example: 7 ASCII bytes followed by a 2-byte
        // character make 9 bytes; byte 8 is a continuation byte, so end falls to 7, the
        // character's lead byte, and the whole character is dropped.
        while (end > 0 && (static_cast<uint8_t>(field.at(end)) & 0xC0) == 0x80)
            --end;
        field.truncate(end);
    }
    // Pads with zero bytes up to 8, so the field always has the same length.
    field.append(QByteArray(EthSettingsHeaderSize - field.size(), '\0'));
    return field;
}

uint16_t settingsCrc(const QByteArray &bytes)
{
    return qChecksum(QByteArrayView(bytes), Qt::ChecksumIso3309);
}

uint8_t octetField(const QString &text, uint8_t lastAccepted)
{
    bool ok = false;
    const uint octet = text.toUInt(&ok, 10);
    return ok && octet <= 255 ? static_cast<uint8_t>(octet) : lastAccepted;
}

uint16_t portField(const QString &text, uint16_t lastAccepted)
{
    bool ok = false;
    // toUShort fails above 65535, and port 0 is refused as well; both fall back to the last
    // accepted port.
    const uint16_t port = text.toUShort(&ok, 10);
    return ok && port != 0 ? port : lastAccepted;
}

QByteArray buildEthSettingsDatagram(const EthSettingsValues &v, uint32_t counter)
{
    QByteArray d;
    d.reserve(EthSettingsDatagramSize);
    d.append("$TALVEN#");
    d.append("\x00\x00\x05\x0A", 4);
    appendBigEndian<uint16_t>(d, v.imuUdpPort);
    appendBigEndian<uint16_t>(d, v.localUdpPort);
    appendBytes(d, v.imuIp);
    appendBytes(d, v.dstIp);
    appendBigEndian<uint32_t>(d, v.imuFlags);
    for (const auto &word : v.protocolWords)
        appendBytes(d, word);
    d.append(static_cast<char>(v.ethProtocol));
    d.append(static_cast<char>(v.transporter));
    appendBytes(d, v.baudCodes);
    appendBigEndian<uint16_t>(d, v.frequency);
    for (const double offset : {v.rollOffset, v.pitchOffset, v.yawOffset})
        appendBigEndian<int32_t>(d, offsetToDatagram(offset));
    d.append(headerField(v.header));
    // Only the low 16 bits of the counter are kept: a counter of 0x10005 puts 5 in the id.
    const uint32_t uniqueId = (uint32_t(settingsCrc(d)) << 16) | (counter & 0xFFFFu);
    appendBigEndian<uint32_t>(d, uniqueId);
    return d;
}
