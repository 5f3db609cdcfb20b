// Round trip of output samples: values go through the stand-in's frame and
// line builders, reach the worker's receive path in reads split anywhere,
// with answers, error lines and stray bytes between the frames, and each
// frame must come out once, with the texts the decoders show for those
// values. Shared by tst_roundtrip and the fuzz_roundtrip target.
#ifndef TRELVIX_TESTS_ROUNDTRIP_H
#define TRELVIX_TESTS_ROUNDTRIP_H

#include "decode.h"
#include "frames.h"
#include "framing.h"
#include "worker.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace roundtrip {

using standin::Protocol;
using P = OutputDataType;

// Values every field is tried with: zero of both signs, the limits of the
// wire formats (hundredths in 16 bits, a TSS field's four digits, a full
// turn in 16 bits), large and non-finite floats.
inline const QList<double> &edgeValues()
{
    static const QList<double> values = {
        0.0,     -0.0,    1.5,      -1.5,     0.005,   -0.005,  99.99,  -99.99,   180.0,
        -180.0,  359.99,  327.67,   -327.68,  655.35,  32.767,  -32.768, 1e30,    -1e30,
        double(std::numeric_limits<float>::max()), double(std::numeric_limits<float>::lowest()),
        double(std::numeric_limits<float>::denorm_min()), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    return values;
}

// The sample's values by number, 0 to SampleFields - 1.
constexpr int SampleFields = 11;
inline double &valueOf(standin::Sample &s, int i)
{
    static constexpr double standin::Sample::*fields[SampleFields] = {
        &standin::Sample::roll,      &standin::Sample::pitch,   &standin::Sample::yaw,
        &standin::Sample::rollRate,  &standin::Sample::pitchRate, &standin::Sample::yawRate,
        &standin::Sample::heave,     &standin::Sample::heaveVelocity, &standin::Sample::accX,
        &standin::Sample::accY,      &standin::Sample::accZ};
    return s.*fields[i];
}

// The Custom layout the round trip streams: every field but the checksum
// (which is the builder's own arithmetic), and a header glued to the first value.
inline QByteArray customWord()
{
    return QByteArray::fromHex("fff00100");
}

inline const QByteArray &customHeader()
{
    static const QByteArray header("PMRU");
    return header;
}

// The protocol word a port carries for p.
inline QByteArray protocolWord(Protocol p)
{
    if (p == Protocol::Custom)
        return customWord();
    const quint32 v = standin::protocolValue(p);
    return QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(1, char(v >> 8)) + QByteArray(1, char(v));
}

inline quint32 recordValue(Protocol p)
{
    const QByteArray w = protocolWord(p);
    return (quint32(quint8(w[0])) << 24) | (quint32(quint8(w[1])) << 16) | (quint32(quint8(w[2])) << 8)
           | quint32(quint8(w[3]));
}

inline bool isBinary(Protocol p)
{
    return !framing::isTextProtocol(recordValue(p));
}

// One frame or line as sent, and the texts it must show, by position.
struct Sent
{
    QByteArray bytes;
    QList<std::pair<int, QString>> fields;
};

namespace detail {

// A whole number of steps in [lo, hi] near v: the wire carries integers.
inline long long steps(double v, double scale, long long lo, long long hi)
{
    if (std::isnan(v))
        return 0;
    const double x = v * scale;
    if (x <= double(lo))
        return lo;
    if (x >= double(hi))
        return hi;
    return std::llround(x);
}

// Zero keeps its sign on the way to the builder.
inline double onGrid(double v, long long k, double scale)
{
    return k == 0 && v == 0.0 ? v : double(k) / scale;
}

inline QString text(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

inline QString signedText(double v, int decimals)
{
    const QString t = text(v, decimals);
    return t.startsWith(QLatin1Char('-')) ? t : QLatin1Char('+') + t;
}

// Values a frame holds ambiguously (a header or the start of an answer in
// its data) are no round trip: the framing guesses there by design.
inline bool dataHolds(const QByteArray &frame, int from, const QByteArray &needle)
{
    return frame.indexOf(needle, from) >= 0;
}

} // namespace detail

// The frame for sample s in protocol p, with what it must show; nullopt when
// its bytes are ambiguous on the wire. Values that a format cannot carry are
// first put on its grid (the nearest step, the limits for larger or
// non-finite ones), so the expected texts follow from what was sent.
inline std::optional<Sent> build(Protocol p, standin::Sample s, quint32 counter)
{
    using namespace detail;
    Sent out;
    switch (p) {
    case Protocol::BinaryData: {
        const std::array<float, 18> f = standin::binaryDataFloats(s);
        out.bytes = standin::buildBinaryDataFrame(f);
        for (int i : {P::Roll, P::Pitch, P::RollRate, P::PitchRate, P::YawRate, P::HeaveVelocity})
            out.fields.append({i, formatNumber(f[size_t(i)], 6, 2)});
        out.fields.append({P::Yaw, formatNumber(f[P::Yaw], 6, 1)});
        out.fields.append({P::Heave, formatNumber(f[P::Heave], 6, 3)});
        for (int i : {P::AccX, P::AccY, P::AccZ})
            out.fields.append({i, formatNumber(f[size_t(i)], 7, 4)});
        if (dataHolds(out.bytes, 1, framing::binaryDataMarker()))
            return std::nullopt;
        return out;
    }
    case Protocol::EulerL:
    case Protocol::EulerB: {
        const float r = float(s.roll), pi = float(s.pitch), y = float(s.yaw);
        out.bytes = standin::buildEulerFrame(p == Protocol::EulerB, r, pi, y);
        out.fields = {{P::Roll, formatNumber(r, 6, 2)}, {P::Pitch, formatNumber(pi, 6, 2)}, {P::Yaw, formatNumber(y, 6, 1)}};
        if (dataHolds(out.bytes, 1, QByteArray::fromHex("faff320c")) || dataHolds(out.bytes, 4, "$"))
            return std::nullopt;
        return out;
    }
    case Protocol::EM1000:
    case Protocol::EM3000: {
        const long long r = steps(s.roll, 100, -32768, 32767), pi = steps(s.pitch, 100, -32768, 32767);
        const long long h = steps(s.heave, 100, -32768, 32767), y = steps(s.yaw, 100, 0, 35999);
        out.bytes = standin::buildEmFrame(p == Protocol::EM3000, onGrid(s.roll, r, 100), onGrid(s.pitch, pi, 100),
                                          onGrid(s.heave, h, 100), onGrid(s.yaw, y, 100));
        // Hundredths divided in single precision.
        out.fields = {{P::Roll, formatNumber(float(r) / 100.0f, 6, 2)},
                      {P::Pitch, formatNumber(float(pi) / 100.0f, 6, 2)},
                      {P::Heave, formatNumber(float(h) / 100.0f, 6, 3)},
                      {P::Yaw, formatNumber(float(y) / 100.0f, 6, 1)}};
        if (dataHolds(out.bytes, 2, QByteArray(1, char(0x90))) || dataHolds(out.bytes, 2, "$"))
            return std::nullopt;
        return out;
    }
    case Protocol::Fansweep: {
        // A full turn in 16 bits, sent as the angle of a code; codes above
        // half a turn as the negative angle, which the builder wraps.
        auto angleOf = [](double v) {
            const long long code = steps(std::isfinite(v) ? std::remainder(v, 360.0) : 0.0, 65536.0 / 360.0,
                                         -32767, 32768) & 0xFFFF;
            const double a = double(code) * 360.0 / 65536.0;
            return a > 180.0 ? a - 360.0 : a;
        };
        const double r = angleOf(s.roll), pi = angleOf(s.pitch);
        const long long h = steps(s.heave, 1000, -32768, 32767);
        // Zero keeps its sign on the way to the builder.
        auto sent = [](double v, double a) { return a == 0.0 && v == 0.0 ? v : a; };
        out.bytes = standin::buildFansweepFrame(sent(s.roll, r), sent(s.pitch, pi), onGrid(s.heave, h, 1000));
        out.fields = {{P::Roll, formatNumber(r, 6, 2)}, {P::Pitch, formatNumber(pi, 6, 2)}, {P::Heave, formatNumber(h / 1000.0, 6, 3)}};
        if (out.bytes.mid(1, 7).contains(char(0x10)) || dataHolds(out.bytes, 1, "$"))
            return std::nullopt;
        return out;
    }
    case Protocol::TSS1:
    case Protocol::TSS3: {
        const long long h = steps(s.heave, 100, -9999, 9999), r = steps(s.roll, 100, -9999, 9999);
        const long long pi = steps(s.pitch, 100, -9999, 9999);
        s.heave = onGrid(s.heave, h, 100);
        s.roll = onGrid(s.roll, r, 100);
        s.pitch = onGrid(s.pitch, pi, 100);
        out.bytes = standin::buildSampleFrame(p, s, counter, 0.0, {}, {});
        out.fields = {{P::Heave, formatNumber(h / 100.0, 6, 3)}, {P::Roll, formatNumber(r / 100.0, 6, 2)},
                      {P::Pitch, formatNumber(pi / 100.0, 6, 2)}};
        return out;
    }
    case Protocol::TOG:
    case Protocol::ISH:
    case Protocol::PRDID:
        // Text fields are shown as received.
        out.bytes = standin::buildSampleFrame(p, s, counter, 0.0, {}, {});
        out.fields = {{P::Roll, text(s.roll, 2)}, {P::Pitch, text(s.pitch, 2)}, {P::Yaw, text(s.yaw, 2)}};
        return out;
    case Protocol::RawData: {
        out.bytes = standin::buildSampleFrame(p, s, counter, 0.0, {}, {});
        const double values[9] = {s.roll, s.pitch, s.yaw, s.rollRate, s.pitchRate, s.yawRate, s.accX, s.accY, s.accZ};
        const int positions[9] = {P::Roll, P::Pitch, P::Yaw, P::RollRate, P::PitchRate, P::YawRate, P::AccX, P::AccY, P::AccZ};
        for (int i = 0; i < 9; ++i)
            out.fields.append({positions[i], text(values[i], i < 6 ? 2 : 4)});
        return out;
    }
    case Protocol::Custom: {
        out.bytes = standin::buildSampleFrame(p, s, counter, 0.0, customWord(), customHeader());
        out.fields = {{P::Roll, signedText(s.roll, 2)},          {P::Pitch, signedText(s.pitch, 2)},
                      {P::Yaw, signedText(s.yaw, 2)},            {P::RollRate, signedText(s.rollRate, 2)},
                      {P::PitchRate, signedText(s.pitchRate, 2)}, {P::YawRate, signedText(s.yawRate, 2)},
                      {P::Heave, signedText(s.heave, 3)},        {P::HeaveVelocity, signedText(s.heaveVelocity, 3)},
                      {P::AccX, signedText(s.accX, 4)},          {P::AccY, signedText(s.accY, 4)},
                      {P::AccZ, signedText(s.accZ, 4)},          {P::Counter, QLatin1Char('+') + QString::number(counter)}};
        return out;
    }
    }
    return std::nullopt;
}

// What goes between frames. Text protocols take only lines that carry no
// sample; binary ones also stray text and bytes that no frame or line holds.
enum class Junk { None, Answer, ErrorLine, BareLineEnd, TextLine, StrayBytes, Count };

inline QByteArray junkBytes(Junk kind, Protocol p, quint32 n)
{
    switch (kind) {
    case Junk::Answer:
        return n % 2 ? QByteArray("$frq#100\r\n") : QByteArray("$fwv#Nov 18 2026 10:11:12\r\n");
    case Junk::ErrorLine:
        return "Command error: unknown command\r\n";
    case Junk::BareLineEnd:
        return "\r\n";
    case Junk::TextLine:
        return isBinary(p) ? QByteArray("noise 42\r\n") : QByteArray();
    case Junk::StrayBytes:
        // Binary bytes that start no header, without a line end: dropped.
        return isBinary(p) ? QByteArray("\x81\x82\x07", 3).left(int(n % 3) + 1) : QByteArray();
    case Junk::None:
    case Junk::Count:
        break;
    }
    return {};
}

// The stream of one run: frames in order with what must come out of each.
struct Stream
{
    Protocol protocol = Protocol::BinaryData;
    QByteArray bytes;
    QList<Sent> frames;
    QList<qsizetype> ends; // where each frame ends in bytes

    // Appends the frame of s unless its bytes are ambiguous; junk goes in front.
    void add(const standin::Sample &s, Junk junk)
    {
        const quint32 n = quint32(frames.size());
        std::optional<Sent> sent = build(protocol, s, n);
        if (!sent)
            return;
        bytes += junkBytes(junk, protocol, n);
        bytes += sent->bytes;
        frames.append(*sent);
        ends.append(bytes.size());
    }
    // An answer at the end decides the last frame without waiting for silence.
    void close() { bytes += junkBytes(Junk::Answer, protocol, 0); }
};

// Runs stream through the receive path in reads of the given sizes (cycled;
// 0 ends a read at each frame's end). Returns an empty string, or what went wrong.
inline QString check(const Stream &stream, const QList<int> &readSizes)
{
    const Protocol p = stream.protocol;
    const quint32 value = recordValue(p);
    const bool binary = isBinary(p);

    // The sample after each number of frames taken.
    QList<OutputDataType> after{OutputDataType{}};
    for (const Sent &f : stream.frames) {
        OutputDataType next = after.last();
        for (const auto &[pos, t] : f.fields)
            next[pos] = t;
        after.append(next);
    }
    auto describe = [](const OutputDataType &s) {
        QStringList parts;
        for (int i = 0; i < P::Size; ++i)
            if (!s[i].isEmpty())
                parts << QStringLiteral("%1=%2").arg(i).arg(s[i]);
        return parts.join(QLatin1Char(' '));
    };

    Worker worker;
    worker.getProtocolFormat(protocolWord(p), QString::fromLatin1(customHeader()), 0);
    worker.processAsciiLine("$pid#0\r\n", 0);
    worker.setReadFlagForTest(false);
    worker.consoleHalt(true);

    framing::ReceiveMode mode;
    mode.value = value;
    mode.frames = true;
    mode.dropBinary = binary;

    QByteArray buffer;
    QList<QByteArray> cut;
    qsizetype pos = 0;
    int step = 0;
    while (pos < stream.bytes.size()) {
        int n = readSizes.isEmpty() ? 0 : readSizes.at(step++ % readSizes.size());
        if (n <= 0) {
            const auto next = std::upper_bound(stream.ends.cbegin(), stream.ends.cend(), pos);
            n = int((next == stream.ends.cend() ? stream.bytes.size() : *next) - pos);
        }
        const QByteArray read = stream.bytes.mid(pos, n);
        pos += read.size();

        buffer += read;
        for (const framing::Piece &piece : framing::cutReceived(buffer, mode)) {
            if (piece.kind == framing::Piece::Frame)
                cut.append(piece.bytes);
            else if (!binary && framing::classifyLine(piece.bytes) == framing::LineKind::Output)
                cut.append(piece.bytes);
        }

        worker.receiveSerialBytes(read);
        const int taken = int(cut.size());
        if (taken > stream.frames.size())
            return QStringLiteral("%1 frames cut, %2 sent").arg(taken).arg(stream.frames.size());
        const OutputDataType &shown = worker.currentSample();
        if (shown.data != after.at(taken).data)
            return QStringLiteral("after frame %1 the worker shows\n  %2\nnot\n  %3")
                .arg(taken)
                .arg(describe(shown), describe(after.at(taken)));
    }

    if (cut.size() != stream.frames.size())
        return QStringLiteral("%1 frames cut, %2 sent").arg(cut.size()).arg(stream.frames.size());
    for (int i = 0; i < cut.size(); ++i) {
        const Sent &f = stream.frames.at(i);
        if (cut.at(i) != f.bytes)
            return QStringLiteral("frame %1 cut as %2, sent %3")
                .arg(i)
                .arg(QString::fromLatin1(cut.at(i).toHex()), QString::fromLatin1(f.bytes.toHex()));
        // Each frame decoded on its own, as the worker would.
        OutputDataType sample;
        uint8_t flags[4] = {};
        if (p == Protocol::Custom) {
            const QByteArray word = customWord();
            const uint8_t format[4] = {uint8_t(word[0]), uint8_t(word[1]), uint8_t(word[2]), uint8_t(word[3])};
            decodeCustom(cut.at(i), format, sample, flags, nullptr);
        } else if (p == Protocol::BinaryData) {
            decodeFrame(ProtoBinaryData, cut.at(i).mid(framing::BinaryDataMarkerSize), false, sample, flags);
        } else {
            decodeFrame(uint8_t(value), cut.at(i), p == Protocol::EulerB, sample, flags);
        }
        for (const auto &[at, t] : f.fields) {
            if (sample[at] != t)
                return QStringLiteral("frame %1 field %2 decoded as \"%3\", sent \"%4\"").arg(i).arg(at).arg(sample[at], t);
        }
    }
    return {};
}

} // namespace roundtrip

#endif // TRELVIX_TESTS_ROUNDTRIP_H
