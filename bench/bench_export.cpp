// Export of a long data log to CSV beside gzip -1 on the same file: a serial
// log of one hour of BinaryData at 500 Hz (1.8 million frames, 149 MB) in a
// temporary file, exported to /dev/null, and compressed by gzip -1 to
// /dev/null. Frames per second and MB per second of log read for each; the
// export's goal is to take no longer than gzip -1.
#include "datalogexport.h"
#include "frames.h"
#include "motion.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

constexpr int Rate = 500;
constexpr qint64 Frames = qint64(Rate) * 3600;

struct Log
{
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
};

// Built once: the answers of a read pass, then the stream.
const Log &hourLog()
{
    static Log *log = [] {
        auto *l = new Log;
        l->path = l->dir.filePath(QStringLiteral("hour.dat"));
        QFile file(l->path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        QByteArray chunk = "$srn#XJV-12345\r\n$frq#500\r\n";
        for (qint64 n = 0; n < Frames; ++n) {
            chunk += standin::buildBinaryDataFrame(standin::binaryDataFloats(standin::motionAt(double(n) / Rate)));
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
        l->size = file.size();
        return l;
    }();
    return *log;
}

void report(benchmark::State &state, qint64 frames, qint64 bytes)
{
    state.counters["frames/s"] =
        benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(double(bytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Export(benchmark::State &state)
{
    const Log &log = hourLog();
    qint64 samples = 0;
    for (auto _ : state) {
        QFile in(log.path);
        QFile out(QStringLiteral("/dev/null"));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot open the log");
            return;
        }
        const datalog::ExportResult prepared = datalog::prepareExport(in, {});
        const datalog::ExportResult result = datalog::exportLog(in, out, prepared);
        samples = result.samples;
        benchmark::DoNotOptimize(samples);
    }
    if (samples != Frames)
        state.SkipWithError("not every frame was exported");
    state.counters["samples"] = double(samples);
    report(state, Frames, log.size);
}

void BM_Gzip1(benchmark::State &state)
{
    const Log &log = hourLog();
    const QByteArray command = "gzip -1 -c '" + log.path.toLocal8Bit() + "' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("gzip failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, Frames, log.size);
}

} // namespace

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Gzip1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
