/*
 * Builds the request datagrams the link sends, picks frames out of output datagrams, and describes
 * set-command datagrams for the log. It parses the sensor's settings answer by fixed offsets,
 * followed by length-prefixed blocks. parseAnswer does the reading for both public parsers; given
 * a fault pointer, it also checks every text field. The address helpers compare IPv4 addresses
 * with local interface entries.
 */
#include "udpdatagrams.h"

#include "decode.h"
#include "framing.h"
#include "protocolvalue.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace udp {

namespace {

// The sizes add up to the header's constants: 4 + 8 + 4 + 18 = 34 for discovery, 4 + 8 + 4 + 22 =
// 38 for the read head, and 38 + 2 + 20 = 60 for the whole read request.
const QByteArray ScanText("   scan for IMU   ");
const QByteArray ReadText("   Read IMU Settings  ");
const QByteArray ReadTailText("   read from IMU    ");
const QByteArray AppVerTag("APPVER");

// Fixed fields of the answer, by offset.
constexpr int SensorIpAt = 12;
// The sensor address follows the 12-byte answer keyword; bytes 16 to 21 are not read.
constexpr int DestinationIpAt = 22;
constexpr int HardwareIdAt = 26;
constexpr int DateAt = 27;
constexpr int SerialAt = 30;
constexpr int DevicePortAt = 32;
constexpr int DestinationPortAt = 34;
constexpr int FlagsAt = 36;
constexpr int HeaderAt = 40;
constexpr int HeaderSize = 8;
constexpr int ProtocolWordsAt = 48;
constexpr int TransportAt = 64;
constexpr int PayloadAt = 65;
constexpr int BaudCodesAt = 67;
constexpr int FrequencyAt = 71;
constexpr int RollOffsetAt = 73;
constexpr int PitchOffsetAt = 75;
constexpr int YawOffsetAt = 77;
// The yaw offset ends at 79. A minimal answer adds a zero firmware-length byte and the data-length
// byte, giving 81 bytes; with the 14-byte part number it is 95.
constexpr int PartNumberAt = 79;
constexpr int PartNumberSize = 14;

QByteArray paddedHex(int n, int digits)
{
    // rightJustified pads without truncating: 10 with 4 digits gives "000a", while 0x12345 keeps
    // its five digits.
    return QByteArray::number(n, 16).rightJustified(digits, '0');
}

// Readers for offsets the caller has checked against the size.
uint8_t u8(const QByteArray &d, int at)
{
    return static_cast<uint8_t>(d.at(at));
}

uint16_t u16(const QByteArray &d, int at)
{
    return qFromBigEndian<quint16>(d.constData() + at);
}

uint32_t u32(const QByteArray &d, int at)
{
    return qFromBigEndian<quint32>(d.constData() + at);
}

std::array<uint8_t, 4> four(const QByteArray &d, int at)
{
    return {u8(d, at), u8(d, at + 1), u8(d, at + 2), u8(d, at + 3)};
}

QString text(const QByteArray &d, int at, int size)
{
    return QString::fromUtf8(d.constData() + at, size);
}

} // namespace

QByteArray hex4(int n)
{
    return paddedHex(n, 4);
}

QByteArray hex2(int n)
{
    return paddedHex(n, 2);
}

int nextMsgNr(int msgNr)
{
    // Anything outside 0..254 restarts at 0, so 255 gives 0 and 7 gives 8; this keeps hex2 at two
    // digits.
    return msgNr >= 255 || msgNr < 0 ? 0 : msgNr + 1;
}

QByteArray buildDiscoveryDatagram(int msgNr)
{
    return QByteArray("READ") + RequestKeyword + hex4(msgNr) + ScanText;
}

QByteArray buildReadRequestHead(int msgNr)
{
    return QByteArray("READ") + RequestKeyword + hex4(msgNr) + ReadText;
}

QByteArray completeReadRequest(const QByteArray &head, int msgNr)
{
    return head + hex2(msgNr) + ReadTailText;
}

QByteArray completeSetDatagram(const QByteArray &datagram, int msgNr)
{
    return datagram + hex2(msgNr);
}

bool isSettingsAnswer(const QByteArray &datagram)
{
    // startsWith compares the whole 12-byte answer keyword, not just its first 8 bytes.
    return datagram.size() > 8 && datagram.startsWith(AnswerKeyword);
}

QList<quint16> requestPorts(quint16 devicePort, quint16 scanPort)
{
    // Equal ports give one entry, so each request is sent once.
    if (devicePort == scanPort)
        return {devicePort};
    return {devicePort, scanPort};
}

bool isOutputDatagram(const QByteArray &datagram, uint16_t payloadProtocol)
{
    // Any datagram over 9 bytes passes whatever the protocol; a 9-byte one passes only while
    // Fansweep is the payload protocol.
    return datagram.size() > 9
           || (datagram.size() == framing::FansweepFrameSize && payloadProtocol == ProtoFansweep);
}

std::optional<QByteArray> payloadFrame(const QByteArray &datagram, uint16_t payloadProtocol)
{
    switch (payloadProtocol) {
    // The ETH variant is returned whole, either as marker plus floats without a check byte, or as
    // a whole serial frame. Plain BinaryData strips the marker.
    case ProtoBinaryDataEth:
        if (datagram.size() == BinaryMarkerSize + BinarySampleBytes && datagram.startsWith(framing::binaryDataMarker()))
            return datagram;
        if (framing::isWholeFrame(datagram, ProtoBinaryData))
            return datagram;
        return std::nullopt;
    case ProtoBinaryData:
        if (framing::isWholeFrame(datagram, ProtoBinaryData))
            return datagram.mid(framing::BinaryDataMarkerSize);
        return std::nullopt;
    default:
        break;
    }
    // Unknown protocol values give nothing before framing is asked about them.
    if (!isKnownProtocol(payloadProtocol))
        return std::nullopt;
    if (framing::isFramedProtocol(payloadProtocol))
        return framing::isWholeFrame(datagram, payloadProtocol) ? std::optional(datagram) : std::nullopt;
    // For text protocols, a single binary byte rejects the whole datagram.
    if (std::any_of(datagram.cbegin(), datagram.cend(), framing::isBinaryByte))
        return std::nullopt;
    return datagram;
}

QString headerText(const QByteArray &field)
{
    // With no zero byte, the whole field is the text.
    const qsizetype end = field.indexOf('\0');
    return QString::fromUtf8(end < 0 ? field : field.left(end));
}

QByteArray describeSettingsDatagram(const QByteArray &d)
{
    constexpr int SettingsDatagramSize = 76;
    // The set datagram has its own layout, unlike the answer's. Ports are at 12 and 14, addresses
    // at 16 and 20, flags at 24, protocol words at 28 to 43, single bytes at 44 and 45, baud codes
    // at 46 to 49, frequency at 50, offsets at 52, 56 and 60, and the header at 64.
    if (d.size() != SettingsDatagramSize || !d.startsWith(RequestKeyword))
        return QByteArray::number(d.size()) + " bytes, no settings datagram";

    auto address = [&d](int at) {
        return QHostAddress(u32(d, at)).toString().toUtf8();
    };
    auto degrees = [&d](int at) {
        // Offsets are signed 16.16 fixed point: 0x00018000 is 98304 / 65536, printed as 1.50.
        return QByteArray::number(double(qFromBigEndian<qint32>(d.constData() + at)) / 65536.0, 'f', 2);
    };
    QByteArrayList protocols;
    for (int k = 0; k < 4; ++k)
        protocols << d.mid(28 + 4 * k, 4).toHex();
    QByteArrayList bauds;
    for (int k = 0; k < 4; ++k)
        bauds << QByteArray::number(u8(d, 46 + k));

    return "device " + address(16) + ':' + QByteArray::number(u16(d, 12)) + ", destination " + address(20) + ':'
           + QByteArray::number(u16(d, 14)) + ", flags 0x" + QByteArray::number(u32(d, 24), 16)
           + ", port protocols " + protocols.join(' ') + ", Ethernet protocol " + QByteArray::number(u8(d, 44))
           + ", transporter " + QByteArray::number(u8(d, 45)) + ", baud codes " + bauds.join(' ') + ", frequency "
           + QByteArray::number(u16(d, 50)) + " Hz, offsets " + degrees(52) + ' ' + degrees(56) + ' ' + degrees(60)
           + ", header \"" + headerText(d.mid(64, 8)).toUtf8() + '"';
}

float parameterValue16(const QByteArray &data, int index)
{
    // Written this way, the check covers both bytes without overflow: for a size of 5, index 4 is
    // above 3 and gives 0. The bytes FF 38 read as -200 and give -2.0.
    if (index < 0 || index > data.size() - 2)
        return 0.0f;
    return float(qFromBigEndian<qint16>(data.constData() + index)) / 100.0f;
}

namespace {

// Text as the answer carries it: UTF-8 without control characters. A zero
// byte ends it; what follows is padding and is not looked at.
bool isAnswerText(const QByteArray &field)
{
    const qsizetype zero = field.indexOf('\0');
    const QByteArray text = zero < 0 ? field : field.left(zero);
    for (const char c : text) {
        // DEL and every byte below 0x20 are refused here; bytes from 0x80 upward are left to the
        // UTF-8 decoder.
        const auto u = static_cast<uchar>(c);
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    // The decoded text itself is discarded; only the decoder's error flag decides.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(text);
    Q_UNUSED(decoded);
    return !utf8.hasError();
}

// The layout of an answer; with fault given, also its texts, and why it
// cannot be taken.
std::optional<SettingsAnswer> parseAnswer(const QByteArray &d, QByteArray *fault)
{
    const auto refuse = [fault](const char *why) -> std::optional<SettingsAnswer> {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    // Without a fault pointer this is always false, so parseSettingsAnswer checks layout and
    // lengths only, and never whether the texts are text.
    const auto notText = [fault](const QByteArray &field) { return fault && !isAnswerText(field); };

    // The fixed part up to the part number must be there in any case.
    if (!d.startsWith(AnswerKeyword))
        return refuse("no answer keyword");
    // The fixed fields run up to the yaw offset at 77 and 78, so 79 bytes are needed before any of
    // them is read.
    if (d.size() < PartNumberAt)
        return refuse("ends inside its fixed fields");

    SettingsAnswer a;
    a.sensorIp = four(d, SensorIpAt);
    a.destinationIp = four(d, DestinationIpAt);
    a.hardwareId = u8(d, HardwareIdAt);
    // The date is three big-endian bytes: 01 02 03 gives 0x010203.
    a.productionDate = (uint32_t(u8(d, DateAt)) << 16) | (uint32_t(u8(d, DateAt + 1)) << 8) | u8(d, DateAt + 2);
    a.serial = u16(d, SerialAt);
    a.devicePort = u16(d, DevicePortAt);
    a.destinationPort = u16(d, DestinationPortAt);
    a.imuFlags = u32(d, FlagsAt);
    a.customHeader = d.mid(HeaderAt, HeaderSize);
    if (notText(a.customHeader))
        return refuse("its Custom header is no text");
    for (int k = 0; k < 4; ++k)
        a.protocolWords[size_t(k)] = four(d, ProtocolWordsAt + 4 * k);
    a.ethTransport = u8(d, TransportAt);
    a.ethPayloadProtocol = u16(d, PayloadAt);
    a.baudCodes = four(d, BaudCodesAt);
    a.outputFrequency = u16(d, FrequencyAt);
    a.rollOffset = parameterValue16(d, RollOffsetAt);
    a.pitchOffset = parameterValue16(d, PitchOffsetAt);
    a.yawOffset = parameterValue16(d, YawOffsetAt);

    int at = PartNumberAt;
    const QByteArray prefix = d.mid(PartNumberAt, 3);
    // The part number is 3 text bytes, 1 number byte, 6 text bytes, 1 number byte and 3 text
    // bytes, 14 in all. Only the text parts are checked, and a number byte of 5 becomes "5".
    if (prefix == "XJV" || prefix == "VIV") {
        if (d.size() < PartNumberAt + PartNumberSize)
            return refuse("ends inside its part number");
        if (notText(d.mid(at + 4, 6)) || notText(d.mid(at + 11, 3)))
            return refuse("its part number is no text");
        a.partNr = text(d, at, 3) + QString::number(u8(d, at + 3)) + text(d, at + 4, 6)
                   + QString::number(u8(d, at + 10)) + text(d, at + 11, 3);
        at += PartNumberSize;
    }

    // Firmware block: length byte, text.
    if (at >= d.size())
        return refuse("ends before its firmware text");
    const int firmwareLength = u8(d, at);
    ++at;
    // Comparing with the bytes left avoids overflow; a length of 0 gives an empty firmware text.
    if (firmwareLength > d.size() - at)
        return refuse("its firmware text runs past its end");
    if (notText(d.mid(at, firmwareLength)))
        return refuse("its firmware text is no text");
    a.firmwareVersion = text(d, at, firmwareLength);
    at += firmwareLength;

    // Optional application block: "APPVER", signed length byte, text.
    if (d.mid(at, AppVerTag.size()) == AppVerTag) {
        at += int(AppVerTag.size());
        if (at >= d.size())
            return refuse("ends inside its application block");
        // The length byte is signed: 0x80 to 0xFF read as negative and are treated like 0, so only
        // the length byte is skipped.
        const int appLength = static_cast<int8_t>(u8(d, at));
        ++at;
        if (appLength > 0) {
            if (appLength > d.size() - at)
                return refuse("its application text runs past its end");
            if (notText(d.mid(at, appLength)))
                return refuse("its application text is no text");
            a.applicationVersion = text(d, at, appLength);
            at += appLength;
        }
    }

    // The data-length byte closes the layout; it carries nothing we use.
    if (at >= d.size())
        return refuse("has no data-length byte");
    ++at;
    a.trailer = d.mid(at);
    return a;
}

} // namespace

std::optional<SettingsAnswer> parseSettingsAnswer(const QByteArray &d)
{
    return parseAnswer(d, nullptr);
}

CheckedAnswer checkSettingsAnswer(const QByteArray &datagram)
{
    CheckedAnswer checked;
    // A baud code outside the list names no rate (a port the device lacks):
    // the answer is taken, and that port's selector shows it as unknown.
    checked.answer = parseAnswer(datagram, &checked.fault);
    return checked;
}

bool subnetMismatch(quint32 sensor, quint32 adapter, quint32 netmask)
{
    return ((sensor ^ adapter) & netmask) != 0;
}

std::optional<QNetworkAddressEntry> chooseAdapter(const QList<AdapterCandidate> &interfaces,
                                                  const QHostAddress &bindAddress)
{
    // With AnyIPv4, the first IPv4 entry of the first usable interface is returned. Otherwise an
    // exact match returns at once, and the first IPv4 entry seen is the fallback.
    const bool anyAddress = bindAddress == QHostAddress(QHostAddress::AnyIPv4);
    std::optional<QNetworkAddressEntry> firstIpv4;
    for (const AdapterCandidate &iface : interfaces) {
        if (iface.loopback || !iface.up)
            continue;
        for (const QNetworkAddressEntry &entry : iface.entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (anyAddress || entry.ip() == bindAddress)
                return entry;
            if (!firstIpv4)
                firstIpv4 = entry;
        }
    }
    return firstIpv4;
}

QByteArray answerSummary(const SettingsAnswer &answer)
{
    QByteArrayList octets;
    for (uint8_t o : answer.sensorIp)
        octets << QByteArray::number(o);
    return octets.join('.') + " @ " + QByteArray::number(answer.devicePort) + " -> "
           + QByteArray::number(answer.destinationPort);
}

bool streamReachesHost(const QHostAddress &destination, const QList<QNetworkAddressEntry> &localEntries)
{
    // Destinations that cannot be matched against an entry count as reaching the host before any
    // entry is looked at.
    if (destination.isNull() || destination.isLoopback() || destination.isMulticast()
        || destination == QHostAddress(QHostAddress::AnyIPv4) || destination == QHostAddress(QHostAddress::Broadcast))
        return true;
    for (const QNetworkAddressEntry &entry : localEntries) {
        // The conversion lets an IPv4-mapped IPv6 entry equal a plain IPv4 destination; a subnet
        // broadcast matches only where the entry has one.
        if (destination.isEqual(entry.ip(), QHostAddress::ConvertV4MappedToIPv4)
            || (!entry.broadcast().isNull() && destination == entry.broadcast()))
            return true;
    }
    return false;
}

} // namespace udp
