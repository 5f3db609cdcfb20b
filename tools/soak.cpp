// A soak run of the main window under a fast output stream: the real window
// and worker thread on the offscreen platform, connected to the stand-in
// sensor. It runs through window states one after the other and, for each,
// prints the program's CPU time per second of stream, its resident memory and
// the worst event-loop stall of the window thread at fixed intervals, then a
// summary line. The stand-in runs in a thread of its own, and its CPU time is
// taken out of the program's figure.
//
//   trelvix-soak [SECONDS [RATE_HZ [INTERVAL_SECONDS [PHASES]]]]   (default 60 500 10 all)
//
// The Data tab is in front; SOAK_TAB=N puts tab N in front instead, which
// shows what the read-outs cost. SOAK_PAINTS=1 adds, per phase, the paint
// events and the kilopixels painted per second of each widget class and name.
//
// PHASES is a comma-separated list of:
//   console      the Data tab and the console showing
//   halted       the console halted
//   charts       console showing, the chart window open with all eleven curves
//   instruments  as charts, with the heading and attitude windows open too
//   bursts       everything open, the stream stopped, 4096-byte bursts of
//                BinaryData frames five times a second
//   flood        3000 junk datagrams in one second into the Ethernet data
//                socket, console showing (only inside a network namespace of
//                the tool's own, so that nothing reaches a real interface)
//   answers      answer-like lines ("$temp#23.5", "$frq#100", "$$$$#") written
//                on the serial line as fast as the terminal takes them, console
//                showing; then the time Disconnect takes while they go on, and,
//                at the end, the time closing the window takes
//                (SOAK_CLOSE_IN_FLOOD=1: no Disconnect, the lines go on until
//                the window is closed)
#include "common.h"
#include "console.h"
#include "dialogchart.h"
#include "frames.h"
#include "isolatednetwork.h"
#include "mainwindow.h"
#include "offscreenrun.h"
#include "standinsensor.h"
#include "standinudp.h"
#include "worker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QPaintEvent>
#include <QWindow>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUdpSocket>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <utility>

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

// CPU seconds of the process's threads by thread name; the window thread is
// the one named after the program.
QMap<QString, double> cpuByThreadName()
{
    QMap<QString, double> out;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After the name: the state, then fields 4 on; utime and stime are fields 14 and 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        out[QString::fromLatin1(line.mid(open + 1, close - open - 1))] +=
            (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick;
    }
    return out;
}

// Runs f in the thread of the context object and waits for it.
void runIn(QObject *context, const std::function<void()> &f)
{
    QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
}

// The longest time the window thread's event loop went without serving a
// 10 ms timer, beyond those 10 ms.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = qMax(m_worst, now - m_last - PeriodMs * 1000000);
            m_last = now;
        });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start(PeriodMs);
    }
    double takeWorstMs()
    {
        const double worst = double(m_worst) / 1e6;
        m_worst = 0;
        return worst;
    }

private:
    static constexpr int PeriodMs = 10;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// Sends 3000 junk datagrams (none a settings answer) within one second.
class Flooder : public QObject
{
public:
    void start(quint16 port)
    {
        m_port = port;
        m_socket = new QUdpSocket(this);
        m_socket->bind(QHostAddress(QHostAddress::LocalHost), 0);
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, this, [this] {
            for (int i = 0; i < PerMillisecond && m_sent < Total; ++i, ++m_sent) {
                QByteArray junk(int(m_random.bounded(10, 1401)), Qt::Uninitialized);
                for (char &c : junk)
                    c = char(m_random.bounded(256));
                junk[0] = '#'; // never "$TALVEN#ANS#"
                m_socket->writeDatagram(junk, QHostAddress(QHostAddress::LocalHost), m_port);
            }
            if (m_sent >= Total)
                m_timer->stop();
        });
        m_timer->start(1);
    }
    int sent() const { return m_sent; }

    static constexpr int Total = 3000;

private:
    static constexpr int PerMillisecond = 3;
    QUdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    QRandomGenerator m_random{20261212};
    quint16 m_port = 0;
    int m_sent = 0;
};

// Writes answer-like lines on the stand-in's terminal as fast as it takes
// them, keeping no more than a few writes' worth queued in the stand-in.
class AnswerFlooder : public QObject
{
public:
    explicit AnswerFlooder(StandinSensor *sensor) : m_sensor(sensor)
    {
        while (m_chunk.size() < ChunkBytes)
            m_chunk += "$temp#23.5\r\n$frq#100\r\n$$$$#\r\n";
        QObject::connect(sensor, &StandinSensor::bytesSent, this,
                         [this](const QByteArray &bytes) { m_sent += bytes.size(); });
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            while (m_queued - m_sent < 4 * ChunkBytes) {
                m_sensor->sendRaw(m_chunk);
                m_queued += m_chunk.size();
            }
        });
    }
    void start() { m_timer.start(1); }
    void stop() { m_timer.stop(); }
    qint64 sent() const { return m_sent; }

private:
    static constexpr int ChunkBytes = 16384;
    StandinSensor *m_sensor;
    QByteArray m_chunk;
    QTimer m_timer;
    qint64 m_queued = 0;
    qint64 m_sent = 0;
};

// Counts paint events by widget, to show what a state repaints.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Widgets get paint events; windows that draw themselves, update requests.
        if (event->type() == QEvent::Paint || (event->type() == QEvent::UpdateRequest && watched->isWindowType())) {
            Count &count = m_counts[QStringLiteral("%1 %2").arg(QLatin1String(watched->metaObject()->className()),
                                                                watched->objectName())];
            ++count.paints;
            // What a paint covers is what it costs to fill and blend.
            if (event->type() == QEvent::Paint) {
                for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                    count.pixels += qint64(rect.width()) * rect.height();
            } else if (auto *window = qobject_cast<QWindow *>(watched)) {
                count.pixels += qint64(window->width()) * window->height();
            }
        }
        return false;
    }
    struct Count
    {
        int paints = 0;
        qint64 pixels = 0;
    };
    QMap<QString, Count> take() { return std::exchange(m_counts, {}); }

private:
    QMap<QString, Count> m_counts;
};

struct Phase
{
    QString name;
    bool halted = false;
    bool charts = false;
    bool instruments = false;
};

} // namespace

int main(int argc, char **argv)
{
    const bool isolated = standin::isolateNetwork();
    QApplication app(argc, argv);
    const int duration = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 500;
    const int interval = argc > 3 ? std::atoi(argv[3]) : 10;
    const QStringList known = {QStringLiteral("console"), QStringLiteral("halted"), QStringLiteral("charts"),
                               QStringLiteral("instruments"), QStringLiteral("bursts"), QStringLiteral("flood"),
                               QStringLiteral("answers")};
    const QStringList phases = argc > 4 ? QString::fromLocal8Bit(argv[4]).split(QLatin1Char(',')) : known;
    bool phasesKnown = true;
    for (const QString &p : phases)
        phasesKnown = phasesKnown && known.contains(p);
    if (duration <= 0 || rate <= 0 || interval <= 0 || !phasesKnown) {
        std::fprintf(stderr, "usage: %s [SECONDS [RATE_HZ [INTERVAL_SECONDS [PHASES]]]]\n  PHASES: %s\n", argv[0],
                     qPrintable(known.join(QLatin1Char(','))));
        return 2;
    }

    // The stand-ins live in their own thread so that their CPU time can be told apart.
    QThread standinThread;
    standinThread.setObjectName(QStringLiteral("standin"));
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

    QElapsedTimer closing;
    AnswerFlooder *answers = nullptr;
    {
        MainWindow window;
        window.show();
        // The Data tab in front, or the tab that SOAK_TAB names by index.
        const int tab = qEnvironmentVariableIsSet("SOAK_TAB") ? qEnvironmentVariableIntValue("SOAK_TAB") : 4;
        window.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(tab);
        if (!offscreenrun::connectAndRead(window)) {
            std::fprintf(stderr, "the read pass did not end\n");
            runIn(&standinContext, [&] { delete sensor; });
            standinThread.quit();
            standinThread.wait();
            return 1;
        }

        QTextStream out(stdout);
        StallProbe probe;
        PaintCounter paints;
        const bool countPaints = qEnvironmentVariableIntValue("SOAK_PAINTS") != 0;
        if (countPaints)
            app.installEventFilter(&paints);
        auto action = [&window](const char *name) { return window.findChild<QAction *>(QLatin1String(name)); };
        DialogChart *chart = window.chartDialog();
        for (QCheckBox *box : chart->findChildren<QCheckBox *>())
            box->setChecked(true);

        double standinCpu = 0.0;
        quint32 samples = 0;
        auto sampleStandin = [&] {
            runIn(&standinContext, [&] {
                standinCpu = cpuSeconds(RUSAGE_THREAD);
                samples = sensor->samplesStreamed();
            });
        };
        auto setWindowState = [&](const Phase &p) {
            if (window.console()->isHalted() != p.halted)
                action("actionHaltSerialPort")->trigger();
            if (p.charts && !chart->activeStatus)
                action("actionChartViewer")->trigger();
            if (!p.charts && chart->activeStatus)
                chart->close();
            const std::pair<QWindow *, const char *> instruments[] = {
                {const_cast<eCompass *>(&window.compassWindow()), "actionHeading"},
                {const_cast<AttitudeMeter *>(&window.attitudeWindow()), "actionAttitudeMeter"}};
            for (const auto &[w, name] : instruments) {
                if (p.instruments && !w->isVisible())
                    action(name)->trigger();
                if (!p.instruments && w->isVisible())
                    w->hide();
            }
        };

        // Measures the program for span seconds in intervals; returns the summary.
        auto measure = [&](const QString &name, int span, const std::function<void()> &during) {
            out << "\n== " << name << " ==\n"
                << "time_s  samples  program_cpu_per_s  standin_cpu_per_s  rss_MB  worst_stall_ms\n";
            out.flush();
            QElapsedTimer clock;
            clock.start();
            sampleStandin();
            probe.takeWorstMs();
            const double processAtStart = cpuSeconds(RUSAGE_SELF), standinAtStart = standinCpu;
            double lastProcess = processAtStart, lastStandin = standinCpu, lastTime = 0.0;
            double rssFirst = 0.0, rssMax = 0.0, rssLast = 0.0, worstStall = 0.0;
            const quint32 samplesAtStart = samples;
            const QMap<QString, double> threadsAtStart = cpuByThreadName();
            paints.take();
            if (during)
                during();
            for (int tick = 1; tick * interval <= span || (tick == 1 && span < interval); ++tick) {
                const int end = qMin(tick * interval, span);
                offscreenrun::pause(int(qMax<qint64>(0, qint64(end) * 1000 - clock.elapsed())));
                sampleStandin();
                const double now = clock.elapsed() / 1000.0;
                const double process = cpuSeconds(RUSAGE_SELF);
                const double stall = probe.takeWorstMs();
                worstStall = qMax(worstStall, stall);
                rssLast = residentMegabytes();
                if (tick == 1)
                    rssFirst = rssLast;
                rssMax = qMax(rssMax, rssLast);
                const double elapsed = now - lastTime;
                out << QString::asprintf("%6.0f  %7u  %17.3f  %17.3f  %6.1f  %14.1f\n", now, samples - samplesAtStart,
                                         ((process - lastProcess) - (standinCpu - lastStandin)) / elapsed,
                                         (standinCpu - lastStandin) / elapsed, rssLast, stall);
                out.flush();
                lastProcess = process;
                lastStandin = standinCpu;
                lastTime = now;
            }
            const double program = (lastProcess - processAtStart) - (lastStandin - standinAtStart);
            const QMap<QString, double> threads = cpuByThreadName();
            out << "threads (CPU s/s):";
            for (auto it = threads.cbegin(); it != threads.cend(); ++it)
                if (it.key() != QLatin1String("standin"))
                    out << "  " << it.key() << ' '
                        << QString::asprintf("%.3f", (it.value() - threadsAtStart.value(it.key())) / lastTime);
            out << '\n';
            if (countPaints) {
                const QMap<QString, PaintCounter::Count> counts = paints.take();
                out << "paints per second, kilopixels painted per second:";
                for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                    out << "\n  "
                        << QString::asprintf("%7.1f %8.0f  ", it.value().paints / lastTime,
                                             it.value().pixels / 1000.0 / lastTime)
                        << it.key();
                out << '\n';
            }
            return QString::asprintf("%-12s program CPU %.3f s/s over %.0f s; RSS first %.1f MB, last %.1f MB, "
                                     "max %.1f MB; worst stall %.1f ms",
                                     qPrintable(name), program / lastTime, lastTime, rssFirst, rssLast, rssMax,
                                     worstStall);
        };

        QStringList summary;
        const QList<Phase> streamPhases = {{QStringLiteral("console"), false, false, false},
                                           {QStringLiteral("halted"), true, false, false},
                                           {QStringLiteral("charts"), false, true, false},
                                           {QStringLiteral("instruments"), false, true, true}};
        out << "stream BinaryData at " << rate << " Hz, " << duration
            << " s per phase; program = process - stand-in thread\n";
        bool streaming = false;
        for (const Phase &p : streamPhases) {
            if (!phases.contains(p.name))
                continue;
            setWindowState(p);
            if (!streaming) {
                runIn(&standinContext, [&] { sensor->startStream(StandinSensor::Protocol::BinaryData, rate); });
                streaming = true;
            }
            summary << measure(p.name, duration, {});
        }
        if (streaming)
            runIn(&standinContext, [&] { sensor->stopStream(); });

        if (phases.contains(QStringLiteral("bursts"))) {
            setWindowState({QStringLiteral("bursts"), false, true, true});
            QByteArray burst;
            for (int n = 0; burst.size() < 4096; ++n)
                burst += standin::buildBinaryDataFrame(standin::binaryDataFloats(StandinSensor::motionAt(n / 100.0)));
            burst.truncate(4096);
            QTimer bursts;
            QObject::connect(&bursts, &QTimer::timeout, &standinContext, [&] { sensor->sendRaw(burst); });
            summary << measure(QStringLiteral("bursts"), duration, [&] { bursts.start(200); });
            bursts.stop();
        }

        if (phases.contains(QStringLiteral("flood"))) {
            if (!isolated) {
                summary << QStringLiteral("flood        skipped: no network namespace of our own (needs unshare -n)");
            } else {
                setWindowState({QStringLiteral("flood"), false, false, false});
                window.closeSerialPort();
                StandinUdpSensor *udp = nullptr;
                Flooder *flooder = nullptr;
                runIn(&standinContext, [&] {
                    udp = new StandinUdpSensor;
                    udp->start();
                    flooder = new Flooder;
                });
                const QHostAddress loopback(QHostAddress::LocalHost);
                QMetaObject::invokeMethod(window.worker(), "EthernetConnectTriggered", Q_ARG(bool, true),
                                          Q_ARG(QHostAddress, loopback), Q_ARG(QHostAddress, loopback));
                window.console()->setEnabled(true);
                quint16 dataPort = 0;
                const bool up = offscreenrun::waitFor(
                    [&] {
                        bool scanning = true;
                        QMetaObject::invokeMethod(
                            window.worker(),
                            [&] {
                                scanning = window.worker()->isScanning();
                                dataPort = window.worker()->localDataPort();
                            },
                            Qt::BlockingQueuedConnection);
                        return !scanning;
                    },
                    10000);
                if (!up) {
                    summary << QStringLiteral("flood        skipped: the Ethernet link did not come up");
                } else {
                    offscreenrun::pause(500); // the settings read after the rebind
                    runIn(&standinContext, [&] { udp->setAnswerRequests(false); });
                    int shown = 0;
                    QObject::connect(window.worker(), &Worker::m_consoleDisplayData, &probe,
                                     [&shown](const QByteArray &text, int type, bool) {
                                         // A tick's output lines come in one signal.
                                         if (type == 2)
                                             shown += int(text.count("\r\n"));
                                     });
                    summary << measure(QStringLiteral("flood"), qMax(5, qMin(duration, 10)),
                                       [&] { runIn(&standinContext, [&] { flooder->start(dataPort); }); });
                    int sent = 0;
                    runIn(&standinContext, [&] { sent = flooder->sent(); });
                    summary.last() += QStringLiteral("; %1 datagrams sent, %2 shown").arg(sent).arg(shown);
                }
                QMetaObject::invokeMethod(window.worker(), "EthernetConnectTriggered", Q_ARG(bool, false),
                                          Q_ARG(QHostAddress, QHostAddress(QHostAddress::Any)),
                                          Q_ARG(QHostAddress, QHostAddress(QHostAddress::LocalHost)));
                runIn(&standinContext, [&] {
                    delete flooder;
                    delete udp;
                });
            }
        }

        if (phases.contains(QStringLiteral("answers"))) {
            setWindowState({QStringLiteral("answers"), false, false, false});
            if (!action("actionConnect")->isChecked()) {
                action("actionConnect")->trigger();
                offscreenrun::pause(3000); // the read pass
            }
            runIn(&standinContext, [&] { answers = new AnswerFlooder(sensor); });
            qint64 sentBefore = 0;
            const qint64 logBefore = QFileInfo(window.eventLogPath()).size();
            summary << measure(QStringLiteral("answers"), qMax(5, qMin(duration, 10)),
                               [&] { runIn(&standinContext, [&] { answers->start(); }); });
            runIn(&standinContext, [&] { sentBefore = answers->sent(); });
            summary.last() += QStringLiteral("; %1 MB written; event log +%2 kB")
                                   .arg(double(sentBefore) / 1e6, 0, 'f', 1)
                                   .arg((QFileInfo(window.eventLogPath()).size() - logBefore) / 1024);
            if (qEnvironmentVariableIntValue("SOAK_CLOSE_IN_FLOOD") == 0) {
                // Disconnect while the lines go on: until the worker has closed
                // the port, and until the window has handled all it was sent before.
                QElapsedTimer clock;
                clock.start();
                action("actionConnect")->trigger();
                QMetaObject::invokeMethod(window.worker(), [] {}, Qt::BlockingQueuedConnection);
                const qint64 workerMs = clock.elapsed();
                bool drained = false;
                QMetaObject::invokeMethod(&probe, [&drained] { drained = true; }, Qt::QueuedConnection);
                offscreenrun::waitFor([&drained] { return drained; }, 600000);
                summary << QStringLiteral("answers      Disconnect: worker %1 ms, window %2 ms; RSS after %3 MB")
                               .arg(workerMs)
                               .arg(clock.elapsed())
                               .arg(residentMegabytes(), 0, 'f', 1);
                runIn(&standinContext, [&] { answers->stop(); });
            }
        }

        out << "\nsummary (" << rate << " Hz BinaryData):\n";
        for (const QString &line : summary)
            out << "  " << line << '\n';
        out.flush();
        closing.start();
        window.close();
    }
    // The window's end waits for the worker thread.
    std::printf("  close: %lld ms\n", static_cast<long long>(closing.elapsed()));
    if (answers)
        runIn(&standinContext, [&] { delete answers; });

    runIn(&standinContext, [&] { delete sensor; });
    standinThread.quit();
    standinThread.wait();
    return 0;
}
