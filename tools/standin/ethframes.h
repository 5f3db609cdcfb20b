// The sensor's side of the Ethernet formats: its settings state, the binary
// settings answer it sends, and the settings datagram the PC sends it. Pure
// byte builders written from the wire formats alone, so tests can make the
// exact bytes without sockets.
#ifndef TRELVIX_STANDIN_ETHFRAMES_H
#define TRELVIX_STANDIN_ETHFRAMES_H

#include <QByteArray>

#include <array>
#include <optional>

namespace standin {

// Everything the sensor reports about its Ethernet side and settings.
struct EthSettings
{
    std::array<quint8, 4> ip{127, 0, 0, 1};
    QByteArray mac = QByteArray::fromHex("02005e000001");
    std::array<quint8, 4> destinationIp{127, 0, 0, 1};
    quint8 hardwareId = 31;
    quint32 productionDate = 240115; // 24 bits
    quint16 serial = 4711;
    quint16 devicePort = 8088;
    quint16 destinationPort = 8080;
    quint32 flags = 0;
    QByteArray customHeader = QByteArray(8, '\0'); // exactly 8 bytes on the wire
    std::array<QByteArray, 4> protocolWords{QByteArray::fromHex("00000012"), QByteArray::fromHex("00000003"),
                                            QByteArray::fromHex("00000009"), QByteArray::fromHex("00000015")};
    quint8 transport = 0;
    quint16 payloadProtocol = 0;
    std::array<quint8, 4> baudCodes{5, 5, 5, 0};
    quint16 frequency = 100;
    std::array<qint16, 3> offsetsHundredths{0, 0, 0}; // roll, pitch, yaw
    QByteArray partNumber; // 14 bytes (see partNumber()) or empty: none sent
    QByteArray firmware = "Jan 15 2024 10:20:30";
    bool applicationBlock = true;
    // The length byte of the application block; nullopt: the text's length.
    std::optional<qint8> applicationLength;
    QByteArray application = "2.4.1";
};

// The 14 part-number bytes: prefix, a number byte, six characters, a number
// byte, three characters.
QByteArray partNumber(const QByteArray& prefix, quint8 first, const QByteArray& six, quint8 second,
                      const QByteArray& three);

// "$TALVEN#ANS#", the fixed fields big-endian, the optional part number, the
// firmware block, the optional "APPVER" block, the data-length byte (the
// count of bytes after it) and then the trailer.
QByteArray buildSettingsAnswer(const EthSettings& s, const QByteArray& trailer = {});

// The PC's 76-byte settings datagram for these settings: "$TALVEN#",
// 00 00 05 0A, ports, addresses, flags, protocol words, Ethernet payload and
// transporter, baud codes, frequency, offsets in degrees x 65536, header and
// the 4-byte unique id (CRC-16 of the first 72 bytes, then counter).
QByteArray buildSettingsDatagram(const EthSettings& s, quint16 counter);

// Takes a settings datagram (76 bytes, or 78 with the PC's message counter
// after it) into s. False, s unchanged, when it is not one or its CRC is wrong.
bool applySettingsDatagram(const QByteArray& datagram, EthSettings& s);

// The last four bytes of a settings datagram as built: what the answer to it ends with.
QByteArray settingsDatagramId(const QByteArray& datagram76);

} // namespace standin

#endif
