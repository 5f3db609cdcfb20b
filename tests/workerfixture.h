// Shared helpers for tests that drive a Worker over a pseudo-terminal.
#ifndef TRELVIX_TESTS_WORKERFIXTURE_H
#define TRELVIX_TESTS_WORKERFIXTURE_H

#include "common.h"
#include "worker.h"

#include <QObject>
#include <QTest>
#include <QSerialPort>
#include <QStringList>

// Serial settings for opening the stand-in's terminal.
inline UserSettingsType serialSettings(const QString &portName, int baud = 115200)
{
    UserSettingsType s;
    s.portName = portName;
    s.baudRate = baud;
    s.stringBaudRate = QString::number(baud);
    s.dataBits = QSerialPort::Data8;
    s.stringDataBits = QStringLiteral("8");
    s.parity = QSerialPort::NoParity;
    s.stringParity = QStringLiteral("None");
    s.stopBits = QSerialPort::OneStop;
    s.stringStopBits = QStringLiteral("1");
    s.flowControl = QSerialPort::NoFlowControl;
    s.stringFlowControl = QStringLiteral("None");
    s.statisticsTime = 1;
    return s;
}

// Advances the clock of a worker that lives in this thread, a tick at a time,
// until done() holds or ms of its time have passed; returns done().
template<typename Done>
bool advanceUntil(Worker *worker, Done done, int ms)
{
    for (int t = 0; t < ms && !done(); t += LinkClock::TickMs)
        worker->advanceClock(LinkClock::TickMs);
    return done();
}

// The worker clock's counterparts of QTRY_VERIFY_WITH_TIMEOUT and QTRY_COMPARE_WITH_TIMEOUT.
#define CLOCK_TRY_VERIFY(worker, expr, ms) QVERIFY2(advanceUntil(worker, [&] { return bool(expr); }, ms), #expr)
#define CLOCK_TRY_COMPARE(worker, actual, expected, ms)                                                       \
    do {                                                                                                       \
        advanceUntil(worker, [&] { return (actual) == (expected); }, ms);                                    \
        QCOMPARE(actual, expected);                                                                            \
    } while (false)

// Records a Worker's signals as text events, in the thread the recorder lives
// in. The connections are queued when the worker runs in another thread, so
// the events keep the worker's emission order and are read without races.
class SignalRecorder : public QObject
{
public:
    explicit SignalRecorder(Worker *worker, QObject *parent = nullptr) : QObject(parent)
    {
        connect(worker, &Worker::signalErrorLoggerWrite, this,
                [this](const QByteArray &line) { add(QStringLiteral("log:") + QString::fromUtf8(line)); });
        connect(worker, &Worker::enableAllButtons, this,
                [this](bool on) { add(QStringLiteral("enableAllButtons:%1").arg(on)); });
        connect(worker, &Worker::signalClearAllSetFalgs, this, [this] { add(QStringLiteral("clearAllSetFlags")); });
        connect(worker, &Worker::signalReadUserSettingsDone, this, [this] { add(QStringLiteral("readDone")); });
        connect(worker, &Worker::showStatusMessage, this,
                [this](const QString &text) { add(QStringLiteral("status:") + text); });
        connect(worker, &Worker::showMessageBox, this, [this](const QString &title, const QString &text) {
            add(QStringLiteral("box:%1|%2").arg(title, text));
        });
        connect(worker, &Worker::setProgressBar, this,
                [this](int what, int value) { add(QStringLiteral("progress:%1,%2").arg(what).arg(value)); });
        connect(worker, &Worker::signalAutoDetectSerialPortDone, this,
                [this](const QList<QString> &ports, const QList<int> &bauds, int) {
                    QStringList found;
                    for (int i = 0; i < ports.size(); ++i)
                        found << QStringLiteral("%1@%2").arg(ports.at(i)).arg(bauds.value(i));
                    add(QStringLiteral("detected:") + found.join(QLatin1Char(';')));
                });
        connect(worker, &Worker::signalStartDataCapturing, this,
                [this](bool on) { add(QStringLiteral("capturing:%1").arg(on)); });
    }

    QStringList events;

    int count(const QString &event) const { return events.count(event); }
    int countStartingWith(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList writes() const
    {
        QStringList out;
        const QString prefix = QStringLiteral("log:msg Info : Worker : serial->write : ");
        for (const QString &e : events)
            if (e.startsWith(prefix))
                out << e.mid(prefix.size());
        return out;
    }

private:
    void add(const QString &event) { events << event; }
};

#endif // TRELVIX_TESTS_WORKERFIXTURE_H
