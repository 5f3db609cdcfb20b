// Byte-level side of the Ethernet link: the request datagrams the PC sends,
// the sensor's binary settings answer, and the subnet arithmetic. Plain
// functions without sockets or timers, so the worker, the tests and the
// fuzzers share one implementation.
#ifndef TRELVIX_UDPDATAGRAMS_H
#define TRELVIX_UDPDATAGRAMS_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace udp {

// Every request and set datagram starts with this after "READ"; the settings
// answer starts with the answer keyword.
inline constexpr char RequestKeyword[] = "$TALVEN#";
inline constexpr char AnswerKeyword[] = "$TALVEN#ANS#";
inline constexpr int AnswerKeywordSize = 12;

inline constexpr int DiscoveryDatagramSize = 34;
inline constexpr int ReadRequestHeadSize = 38;
inline constexpr int ReadRequestSize = 60;

// Answers without a part number, with empty firmware text and without an
// application block are the shortest complete ones.
inline constexpr int MinimalAnswerSize = 81;
inline constexpr int MinimalAnswerWithPartNumberSize = 95;

// n in lower-case hexadecimal, zero padded to four or two digits.
QByteArray hex4(int n);
QByteArray hex2(int n);
// The message counter runs 0..255 and wraps back to 0.
int nextMsgNr(int msgNr);

// "READ", "$TALVEN#", hex4(msgNr), "   scan for IMU   ": 34 bytes.
QByteArray buildDiscoveryDatagram(int msgNr);
// The first 38 bytes of a read-settings datagram: "READ", "$TALVEN#",
// hex4(msgNr), "   Read IMU Settings  ".
QByteArray buildReadRequestHead(int msgNr);
// head, hex2(msgNr), "   read from IMU    ": 60 bytes for a 38-byte head.
QByteArray completeReadRequest(const QByteArray &head, int msgNr);
// The settings datagram as the editor built it, then hex2(msgNr).
QByteArray completeSetDatagram(const QByteArray &datagram, int msgNr);

// Where discovery and read requests go: the device port last learned and,
// when that differs, the fixed scan port, where a device that went back to its
// default listens.
QList<quint16> requestPorts(quint16 devicePort, quint16 scanPort);

// More than 8 bytes and the answer keyword in front.
bool isSettingsAnswer(const QByteArray &datagram);

// An output datagram worth decoding: more than 9 bytes, or the 9 bytes of
// one Fansweep frame while that is the Ethernet payload protocol.
bool isOutputDatagram(const QByteArray &datagram, uint16_t payloadProtocol);

// What the decoder of the payload protocol takes from an output datagram, or
// nothing when the datagram is no frame of that protocol (junk, or a frame of
// another one): for BinaryData (ETH) the marker and the floats, with or
// without the check byte, which must then match; for BinaryData the serial
// frame, of which the floats after the marker are taken; for the other binary
// protocols one whole frame; for the text protocols a line without binary
// bytes. Values that name no protocol give nothing.
std::optional<QByteArray> payloadFrame(const QByteArray &datagram, uint16_t payloadProtocol);

// The header field of an answer as text: the bytes before the first zero
// byte (the field is padded with zeros).
QString headerText(const QByteArray &field);

// The settings a 76-byte set-command datagram carries, in words, for the
// event log; any other datagram is named by its size only.
QByteArray describeSettingsDatagram(const QByteArray &datagram);

// The two bytes at index read as a signed big-endian number, divided by 100;
// 0 when they are not both inside data.
float parameterValue16(const QByteArray &data, int index);

// Every field of one settings answer, as the sensor sent it.
struct SettingsAnswer
{
    std::array<uint8_t, 4> sensorIp{};
    std::array<uint8_t, 4> destinationIp{};
    uint8_t hardwareId = 0;
    uint32_t productionDate = 0; // 24 bits
    uint16_t serial = 0;
    uint16_t devicePort = 0;
    uint16_t destinationPort = 0;
    uint32_t imuFlags = 0;
    QByteArray customHeader; // all 8 bytes
    std::array<std::array<uint8_t, 4>, 4> protocolWords{};
    uint8_t ethTransport = 0;
    uint16_t ethPayloadProtocol = 0;
    std::array<uint8_t, 4> baudCodes{};
    uint16_t outputFrequency = 0;
    float rollOffset = 0.0f;
    float pitchOffset = 0.0f;
    float yawOffset = 0.0f;
    // Present only when the bytes at 79 begin with "XJV" or "VIV"; the prefix stays in.
    std::optional<QString> partNr;
    QString firmwareVersion;
    // Present only with an "APPVER" block whose length is above 0.
    std::optional<QString> applicationVersion;
    // What follows the data-length byte (a set command's answer: its signature).
    QByteArray trailer;
};

// Parses a settings answer. Nothing when the keyword is missing or the
// datagram ends before a field that its layout announces (fixed part, part
// number, firmware or application text, data-length byte): a cut answer is
// never read past its end and never half applied.
std::optional<SettingsAnswer> parseSettingsAnswer(const QByteArray &datagram);

// A settings answer checked before anything of it is taken: its layout and
// lengths as parseSettingsAnswer reads them, every text field being text
// (UTF-8 without control characters up to a zero byte, after which a field
// is padding). Either the answer, or in fault why it cannot be taken.
struct CheckedAnswer
{
    std::optional<SettingsAnswer> answer;
    QByteArray fault;
};
CheckedAnswer checkSettingsAnswer(const QByteArray &datagram);

// The answer's own sensor address, device port and destination port, as
// the console shows a settings answer: "192.168.0.100 @ 8088 -> 8080".
QByteArray answerSummary(const SettingsAnswer &answer);

// Whether a stream sent to destination reaches this machine, whose
// interfaces hold localEntries: a loopback address, the limited broadcast, or
// an address or subnet broadcast of one of the entries. An unspecified or
// multicast destination is taken to reach it: nothing says it does not.
bool streamReachesHost(const QHostAddress &destination, const QList<QNetworkAddressEntry> &localEntries);

// The sensor lies outside the adapter's subnet: ((sensor ^ adapter) & netmask) != 0.
bool subnetMismatch(quint32 sensor, quint32 adapter, quint32 netmask);

// One network interface as the adapter choice sees it.
struct AdapterCandidate
{
    bool up = false;
    bool loopback = false;
    QList<QNetworkAddressEntry> entries;
};

// The local adapter for a bind address: over the interfaces that are up and
// not loopback, the first IPv4 entry holding the bind address (any IPv4 entry
// when the bind address is AnyIPv4); failing that the first IPv4 entry at all.
// Nothing when no such interface has an IPv4 entry.
std::optional<QNetworkAddressEntry> chooseAdapter(const QList<AdapterCandidate> &interfaces,
                                                  const QHostAddress &bindAddress);

} // namespace udp

#endif // TRELVIX_UDPDATAGRAMS_H
