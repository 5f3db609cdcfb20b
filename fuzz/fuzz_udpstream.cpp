// The Ethernet output stream: datagrams through processUdpDatagrams into the
// decoders, without traffic (the link is bound to a loopback address of its
// own and nothing is sent or read).
//
// Input: byte 0 picks the payload protocol, which a settings answer gives the
// link; byte 1 bit 0 builds the datagram with the stand-in's builders from
// the values that follow (and checks their texts), otherwise the rest is the
// datagram as it is: from another address it must come to nothing, from
// the sensor decode as the decoders decode the frame it holds, if any.
#include "ethframes.h"
#include "fuzzapp.h"
#include "fuzzinput.h"
#include "udpdatagrams.h"

#include <iterator>

namespace {

// Every payload protocol, values that name none, and values above 21.
constexpr uint16_t kPayloads[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 18, 19, 20, 21, 22, 255, 0x1234};

Worker &worker()
{
    startQuietApplication();
    static Worker w;
    static const bool up = [] {
        // Bound, as the stream needs, on an address no test or sensor uses.
        const QHostAddress own(QStringLiteral("127.0.0.2"));
        w.EthernetConnectTriggered(true, own, own);
        return w.isUdpBound();
    }();
    require(up);
    return w;
}

// The payload protocol reaches the link in the sensor's settings answer.
void setPayload(Worker &w, uint16_t payload)
{
    if (w.ethPayloadProtocol() == payload && w.protocolRecord(Worker::EthernetRecord).value == payload)
        return;
    standin::EthSettings settings;
    settings.payloadProtocol = payload;
    require(!w.processUdpCmdDatagrams(standin::buildSettingsAnswer(settings), true).isEmpty());
    require(w.ethPayloadProtocol() == payload);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Worker &w = worker();
    const uint16_t payload = kPayloads[data[0] % std::size(kPayloads)];
    setPayload(w, payload);
    // The link has no scan to find its sensor: it belongs to the one the answer names.
    w.setLinkSourceForTest(w.sensorAddress());

    if (data[1] & 1u) {
        // Payload 0 is the marker and the floats, as a serial BinaryData frame
        // is; the serial protocols send their frame or line.
        const std::optional<standin::Protocol> p = payload == 0
                                                       ? std::optional<standin::Protocol>(standin::Protocol::BinaryData)
                                                       : standin::protocolForValue(payload);
        if (!p || *p == standin::Protocol::Custom)
            return 0;
        FuzzInput in(data + 2, size - 2);
        const std::optional<roundtrip::Sent> sent = roundtrip::build(*p, in.sample(), in.byte());
        if (!sent || !udp::isOutputDatagram(sent->bytes, payload))
            return 0;
        requireNoFault(w.processUdpDatagrams(sent->bytes, true, w.sensorAddress()) == QString::fromLatin1(sent->bytes.toHex())
                           ? QString()
                           : QStringLiteral("console text is not the datagram's hex"));
        const OutputDataType &shown = w.currentSample();
        for (const auto &[at, text] : sent->fields) {
            if (shown[at] != text)
                requireNoFault(QStringLiteral("field %1 shows \"%2\", sent \"%3\"").arg(at).arg(shown[at], text));
        }
        return 0;
    }

    // An exact-size copy: a read past the datagram is a read past the buffer.
    const QByteArray datagram(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    OutputDataType expected = w.currentSample();
    const bool shown = udp::isOutputDatagram(datagram, payload) && payload <= LastPredefinedProtocol;
    const QString hex = shown ? QString::fromLatin1(datagram.toHex()) : QString();
    // Another sensor's datagram is neither shown nor decoded.
    static const QHostAddress other(QStringLiteral("127.0.0.3"));
    require(w.processUdpDatagrams(datagram, true, other).isEmpty());
    require(w.currentSample().data == expected.data);

    const std::optional<QByteArray> frame = shown ? udp::payloadFrame(datagram, payload) : std::nullopt;
    if (frame) {
        uint8_t flags[4];
        decodeFrame(uint8_t(payload), *frame, payload == ProtoEulerB, expected, flags);
    }
    require(w.processUdpDatagrams(datagram, true, w.sensorAddress()) == hex);
    require(w.currentSample().data == expected.data);
    // Not processed: nothing at all.
    require(w.processUdpDatagrams(datagram, false, w.sensorAddress()).isEmpty());
    require(w.currentSample().data == expected.data);
    return 0;
}
