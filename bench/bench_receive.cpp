// Receive path throughput: raw serial bytes to the worker's current sample, in
// frames per second on one core. "Cut" runs the framing and decoding functions
// alone; "Worker" runs the worker's whole receive path on the same bytes.
#include "decode.h"
#include "framing.h"
#include "worker.h"

#include <QCoreApplication>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

enum class Proto { BinaryData, EM3000, TSS1, Custom };

// Device protocol word of each benchmarked protocol; the Custom layout selects
// all thirteen fields.
QByteArray protocolWord(Proto p)
{
    switch (p) {
    case Proto::BinaryData: return QByteArray("\x00\x00\x00\x12", 4);
    case Proto::EM3000: return QByteArray("\x00\x00\x00\x0E", 4);
    case Proto::TSS1: return QByteArray("\x00\x00\x00\x03", 4);
    case Proto::Custom: return QByteArray("\xFF\xF8\x00\x00", 4);
    }
    return QByteArray();
}

// One frame or line of sample n, with values that change from frame to frame.
QByteArray buildFrame(Proto p, int n)
{
    const double t = n * 0.01;
    const double roll = 10.0 * std::sin(t), pitch = 5.0 * std::cos(t), yaw = std::fmod(n * 0.1, 360.0);
    const double heave = 0.5 * std::sin(0.3 * t);
    switch (p) {
    case Proto::BinaryData: {
        QByteArray data(framing::BinaryDataFrameSize - framing::BinaryDataMarkerSize - 1, '\0');
        float values[18] = {};
        values[0] = float(roll);
        values[1] = float(pitch);
        values[2] = float(yaw);
        values[3] = 0.1f;
        values[4] = -0.2f;
        values[5] = 0.3f;
        values[11] = float(heave);
        values[14] = 0.02f;
        values[15] = 0.01f;
        values[16] = -0.02f;
        values[17] = 9.81f;
        char check = 0;
        for (int i = 0; i < 18; ++i) {
            quint32 bits;
            std::memcpy(&bits, &values[i], sizeof bits);
            qToBigEndian(bits, data.data() + 4 * i);
        }
        for (char c : data)
            check ^= c;
        return framing::binaryDataMarker() + data + check;
    }
    case Proto::EM3000: {
        QByteArray frame("\x90\x90", 2);
        frame.resize(10);
        qToLittleEndian<qint16>(qint16(roll * 100), frame.data() + 2);
        qToLittleEndian<qint16>(qint16(pitch * 100), frame.data() + 4);
        qToLittleEndian<qint16>(qint16(heave * 100), frame.data() + 6);
        qToLittleEndian<quint16>(quint16(yaw * 100), frame.data() + 8);
        return frame;
    }
    case Proto::TSS1: {
        auto signedField = [](double v) {
            const int h = qRound(v * 100);
            return QByteArray(h < 0 ? "-" : " ") + QByteArray::number(qAbs(h)).rightJustified(4, '0');
        };
        return ":00FFE3 " + signedField(heave) + 'U' + signedField(roll) + ' ' + signedField(pitch) + "\r\n";
    }
    case Proto::Custom: {
        QByteArray line("$PVXL");
        const double fields[13] = {roll, pitch, yaw, 0.1, -0.2, 0.3, heave, 0.02, 0.01, -0.02, 9.81, double(n), 42};
        for (int i = 0; i < 13; ++i) {
            if (i)
                line += ',';
            if (fields[i] >= 0)
                line += '+';
            line += QByteArray::number(fields[i], 'f', 2);
        }
        return line + "\r\n";
    }
    }
    return QByteArray();
}

// framesPerRead frames as one read of the serial port; reads cycle through
// 64 distinct samples.
QList<QByteArray> buildReads(Proto p, int framesPerRead)
{
    QList<QByteArray> reads;
    int n = 0;
    for (int r = 0; r < 64; ++r) {
        QByteArray read;
        for (int i = 0; i < framesPerRead; ++i)
            read += buildFrame(p, n++);
        reads.append(read);
    }
    return reads;
}

// Framing and decoding functions alone, the way the worker strings them.
void BM_Cut(benchmark::State &state, Proto p)
{
    const int framesPerRead = int(state.range(0));
    const QList<QByteArray> reads = buildReads(p, framesPerRead);
    const QByteArray word = protocolWord(p);
    const uint32_t value = qFromBigEndian<quint32>(word.constData());
    uint8_t format[4];
    std::memcpy(format, word.constData(), 4);

    QByteArray buffer;
    OutputDataType sample;
    uint8_t dataFlg[4] = {};
    QString header;
    // A frame that runs up to the next header needs a read before it.
    buffer.append(reads.at(0));
    int r = 1;
    for (auto _ : state) {
        buffer.append(reads.at(r++ & 63));
        if (framing::isFramedProtocol(value)) {
            for (const framing::Piece &piece : framing::cutFrames(buffer, value)) {
                if (piece.kind != framing::Piece::Frame)
                    continue;
                if (value == framing::BinaryData) {
                    const QByteArray rest = piece.bytes.mid(framing::BinaryDataMarkerSize);
                    if (verifyNEMAChecksum(rest, 0))
                        decodeFrame(uint8_t(value), rest, false, sample, dataFlg);
                } else {
                    decodeFrame(uint8_t(value), piece.bytes, false, sample, dataFlg);
                }
            }
        }
        for (const QByteArray &line : framing::cutLines(buffer, framing::pendingFrameStart(buffer, value))) {
            if (framing::classifyLine(line) != framing::LineKind::Output)
                continue;
            if (value > LastPredefinedProtocol)
                decodeCustom(line, format, sample, dataFlg, &header);
            else
                decodeFrame(uint8_t(value), line, false, sample, dataFlg);
        }
        benchmark::DoNotOptimize(sample);
    }
    if (sample[OutputDataType::Roll].isEmpty())
        state.SkipWithError("nothing decoded");
    state.SetItemsProcessed(state.iterations() * framesPerRead);
}

// The worker's own receive path: buffer, framing, line dispatch, decoders.
void BM_Worker(benchmark::State &state, Proto p)
{
    const int framesPerRead = int(state.range(0));
    const QList<QByteArray> reads = buildReads(p, framesPerRead);

    Worker worker;
    worker.consoleHalt(true); // the console is not what is measured
    worker.getProtocolFormat(protocolWord(p), QStringLiteral("$PVXL"), 0);
    worker.setReadFlagForTest(false);

    worker.receiveSerialBytes(reads.at(0));
    int r = 1;
    for (auto _ : state)
        worker.receiveSerialBytes(reads.at(r++ & 63));
    if (worker.currentSample()[OutputDataType::Roll].isEmpty())
        state.SkipWithError("nothing decoded");
    state.SetItemsProcessed(state.iterations() * framesPerRead);
}

void registerAll()
{
    const std::pair<const char *, Proto> protocols[] = {
        {"BinaryData", Proto::BinaryData},
        {"EM3000", Proto::EM3000},
        {"TSS1", Proto::TSS1},
        {"Custom", Proto::Custom},
    };
    for (const auto &[name, p] : protocols) {
        benchmark::RegisterBenchmark((std::string("Cut/") + name).c_str(), BM_Cut, p)->Arg(1)->Arg(16);
        benchmark::RegisterBenchmark((std::string("Worker/") + name).c_str(), BM_Worker, p)->Arg(1)->Arg(16);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the worker's sockets and timer want one
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
