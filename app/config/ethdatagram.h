// The Ethernet settings datagram: every device setting in one 76-byte
// big-endian record, closed by a CRC-16 based unique id that the device's
// answer echoes. Built from plain values so it can be checked byte by byte.
#ifndef TRELVIX_ETHDATAGRAM_H
#define TRELVIX_ETHDATAGRAM_H

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

struct EthSettingsValues
{
    uint16_t imuUdpPort = 0;   // the device's own UDP port
    uint16_t localUdpPort = 0; // the port on this computer the device sends to
    std::array<uint8_t, 4> imuIp{};  // device address, first octet first
    std::array<uint8_t, 4> dstIp{};  // destination address
    uint32_t imuFlags = 0;
    std::array<std::array<uint8_t, 4>, 4> protocolWords{}; // ports 0..3
    uint8_t ethProtocol = 0;  // device value of the Ethernet payload protocol
    uint8_t transporter = 0;
    std::array<uint8_t, 4> baudCodes{};
    uint16_t frequency = 0;
    double rollOffset = 0.0; // degrees
    double pitchOffset = 0.0;
    double yawOffset = 0.0;
    QString header; // custom header
};

constexpr int EthSettingsDatagramSize = 76;
constexpr int EthSettingsHeaderSize = 8;

// The whole datagram; `counter` goes into the low 16 bits of the unique id.
QByteArray buildEthSettingsDatagram(const EthSettingsValues &values, uint32_t counter);

// Degrees as the datagram carries them: x 65536, rounded away from zero,
// held within the signed 32-bit range.
int32_t offsetToDatagram(double degrees);

// The header field: the text in UTF-8, zero bytes up to 8; a text longer than
// 8 bytes loses whole characters from its end.
QByteArray headerField(const QString &header);

// CRC-16 of ISO 3309 (HDLC frame check sequence).
uint16_t settingsCrc(const QByteArray &bytes);

// An address octet edit's value to send: the text when it is a number in
// 0..255, otherwise the octet last accepted.
uint8_t octetField(const QString &text, uint8_t lastAccepted);

// A UDP port edit's value to send: the text when it is a number in 1..65535,
// otherwise the port last accepted, so that an emptied or refused edit never
// sends a port the user did not enter, nor port 0.
uint16_t portField(const QString &text, uint16_t lastAccepted);

#endif // TRELVIX_ETHDATAGRAM_H
