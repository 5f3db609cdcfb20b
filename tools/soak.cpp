// A soak run of the main window under a fast output stream: the real window
// and worker thread on the offscreen platform, connected to the stand-in
// sensor, with the Data tab and the console showing. Prints the program's CPU
// time per second of stream and its resident memory at fixed intervals, then
// a summary. The stand-in runs in a thread of its own, and its CPU time is
// taken out of the program's figure.
//
//   trelvix-soak [SECONDS [RATE_HZ [INTERVAL_SECONDS]]]     (default 300 500 10)
#include "common.h"
#include "mainwindow.h"
#include "offscreenrun.h"
#include "standinsensor.h"
#include "worker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// CPU time (user + system) of the calling thread, or of the whole process.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0.0;
}

// Runs f in the thread of the context object and waits for it.
void runIn(QObject *context, const std::function<void()> &f)
{
    QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int duration = argc > 1 ? std::atoi(argv[1]) : 300;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 500;
    const int interval = argc > 3 ? std::atoi(argv[3]) : 10;
    if (duration <= 0 || rate <= 0 || interval <= 0) {
        std::fprintf(stderr, "usage: %s [SECONDS [RATE_HZ [INTERVAL_SECONDS]]]\n", argv[0]);
        return 2;
    }

    // The stand-in lives in its own thread so that its CPU time can be told apart.
    QThread standinThread;
    standinThread.start();
    QObject standinContext;
    standinContext.moveToThread(&standinThread);
    StandinSensor *sensor = nullptr;
    bool started = false;
    QString port;
    runIn(&standinContext, [&] {
        sensor = new StandinSensor;
        started = sensor->start();
        port = sensor->portName();
    });
    if (!started) {
        std::fprintf(stderr, "no pseudo-terminal for the stand-in\n");
        return 1;
    }
    QTemporaryDir scratch;
    offscreenrun::prepare(scratch, port);

    int status = 0;
    {
        MainWindow window;
        window.show();
        window.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(4); // Data
        if (!offscreenrun::connectAndRead(window)) {
            std::fprintf(stderr, "the read pass did not end\n");
            status = 1;
        } else {
            QTextStream out(stdout);
            out << "stream BinaryData at " << rate << " Hz for " << duration << " s; program = process - stand-in\n";
            out << "time_s  samples  program_cpu_per_s  worker_cpu_per_s  standin_cpu_per_s  rss_MB\n";
            out.flush();

            double workerCpu = 0.0;
            auto sampleWorker = [&] {
                QMetaObject::invokeMethod(
                    window.worker(), [&] { workerCpu = cpuSeconds(RUSAGE_THREAD); }, Qt::BlockingQueuedConnection);
            };
            double standinCpu = 0.0;
            quint32 samples = 0;
            auto sampleStandin = [&] {
                runIn(&standinContext, [&] {
                    standinCpu = cpuSeconds(RUSAGE_THREAD);
                    samples = sensor->samplesStreamed();
                });
            };

            runIn(&standinContext, [&] { sensor->startStream(StandinSensor::Protocol::BinaryData, rate); });
            QElapsedTimer clock;
            clock.start();
            sampleWorker();
            sampleStandin();
            const double processAtStart = cpuSeconds(RUSAGE_SELF);
            const double workerAtStart = workerCpu;
            const double standinAtStart = standinCpu;
            double lastProcess = processAtStart, lastWorker = workerCpu, lastStandin = standinCpu;
            double lastTime = 0.0;
            double rssFirst = 0.0, rssMax = 0.0, rssLast = 0.0;

            for (int tick = 1; tick * interval <= duration; ++tick) {
                offscreenrun::pause(int(qMax<qint64>(0, qint64(tick) * interval * 1000 - clock.elapsed())));
                sampleWorker();
                sampleStandin();
                const double now = clock.elapsed() / 1000.0;
                const double process = cpuSeconds(RUSAGE_SELF);
                const double span = now - lastTime;
                const double program = ((process - lastProcess) - (standinCpu - lastStandin)) / span;
                rssLast = residentMegabytes();
                if (tick == 1)
                    rssFirst = rssLast;
                rssMax = qMax(rssMax, rssLast);
                out << QString::asprintf("%6.0f  %7u  %17.3f  %16.3f  %17.3f  %6.1f\n", now, samples, program,
                                         (workerCpu - lastWorker) / span, (standinCpu - lastStandin) / span, rssLast);
                out.flush();
                lastProcess = process;
                lastWorker = workerCpu;
                lastStandin = standinCpu;
                lastTime = now;
            }
            runIn(&standinContext, [&] { sensor->stopStream(); });

            const double programTotal = (lastProcess - processAtStart) - (lastStandin - standinAtStart);
            out << QString::asprintf("summary: %.0f s of stream, %u samples sent; program CPU %.3f s per second of "
                                     "stream (worker thread %.3f); RSS first %.1f MB, last %.1f MB, max %.1f MB\n",
                                     lastTime, samples, programTotal / lastTime,
                                     (lastWorker - workerAtStart) / lastTime, rssFirst, rssLast, rssMax);
            out.flush();
        }
        window.close();
    }

    runIn(&standinContext, [&] { delete sensor; });
    standinThread.quit();
    standinThread.wait();
    return status;
}
