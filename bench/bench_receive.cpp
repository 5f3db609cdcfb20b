// Receive path throughput: raw serial bytes to the worker's current sample, in
// frames per second on one core. "Cut" runs the framing and decoding functions
// alone; "Worker" runs the worker's whole receive path on the same bytes.
#include "decode.h"
#include "frames.h"
#include "framing.h"
#include "worker.h"

#include <QCoreApplication>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using standin::Protocol;

// The Custom layout selects all thirteen fields.
const QByteArray CustomFormat("\xFF\xF8\x00\x00", 4);
const QByteArray CustomHeader("$PVXL");

// The device's protocol word of a protocol.
QByteArray protocolWord(Protocol p)
{
    if (p == Protocol::Custom)
        return CustomFormat;
    QByteArray word(4, '\0');
    qToBigEndian(standin::protocolValue(p), word.data());
    return word;
}

// One frame or line of sample n of the stand-in's motion, at 100 samples/s.
QByteArray buildFrame(Protocol p, int n)
{
    const double t = n / 100.0;
    return standin::buildSampleFrame(p, standin::motionAt(t), quint32(n), t, CustomFormat, CustomHeader);
}

// framesPerRead frames as one read of the serial port; reads cycle through
// 64 distinct samples.
QList<QByteArray> buildReads(Protocol p, int framesPerRead)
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
void BM_Cut(benchmark::State &state, Protocol p)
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
    // A frame waits for the bytes after it: give it a read in front.
    buffer.append(reads.at(0));
    int r = 1;
    framing::ReceiveMode mode;
    mode.value = value;
    mode.frames = true;
    mode.dropBinary = !framing::isTextProtocol(value);
    for (auto _ : state) {
        buffer.append(reads.at(r++ & 63));
        for (const framing::Piece &piece : framing::cutReceived(buffer, mode)) {
            if (piece.kind == framing::Piece::Frame) {
                if (value == ProtoBinaryData) {
                    const QByteArray rest = piece.bytes.mid(framing::BinaryDataMarkerSize);
                    if (verifyNEMAChecksum(rest, 0))
                        decodeFrame(uint8_t(value), rest, false, sample, dataFlg);
                } else {
                    decodeFrame(uint8_t(value), piece.bytes, false, sample, dataFlg);
                }
                continue;
            }
            if (framing::classifyLine(piece.bytes) != framing::LineKind::Output)
                continue;
            if (value > LastPredefinedProtocol)
                decodeCustom(piece.bytes, format, sample, dataFlg, &header);
            else
                decodeFrame(uint8_t(value), piece.bytes, false, sample, dataFlg);
        }
        benchmark::DoNotOptimize(sample);
    }
    if (sample[OutputDataType::Roll].isEmpty())
        state.SkipWithError("nothing decoded");
    state.SetItemsProcessed(state.iterations() * framesPerRead);
}

// The worker's own receive path: buffer, framing, line dispatch, decoders.
void BM_Worker(benchmark::State &state, Protocol p)
{
    const int framesPerRead = int(state.range(0));
    const QList<QByteArray> reads = buildReads(p, framesPerRead);

    Worker worker;
    worker.consoleHalt(true); // the console is not what is measured
    worker.getProtocolFormat(protocolWord(p), QString::fromLatin1(CustomHeader), 0);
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
    for (Protocol p : {Protocol::BinaryData, Protocol::EulerB, Protocol::EM1000, Protocol::EM3000, Protocol::Fansweep,
                       Protocol::TSS1, Protocol::Custom}) {
        const std::string name = standin::protocolName(p).toStdString();
        benchmark::RegisterBenchmark(("Cut/" + name).c_str(), BM_Cut, p)->Arg(1)->Arg(16);
        benchmark::RegisterBenchmark(("Worker/" + name).c_str(), BM_Worker, p)->Arg(1)->Arg(16);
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
