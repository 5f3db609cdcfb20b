// Opening, losing and scanning serial ports, against real pseudo-terminals.
#include "standinsensor.h"
#include "wiretables.h"
#include "workerfixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cerrno>

class TestSerialLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void connectedStatusText_data();
    void connectedStatusText();
    void portThatCannotBeOpened();
    void portThatDisappears_data();
    void portThatDisappears();
    void writesDroppedWhenClosed();
    void autoDetectFindsSecondCandidate();
    void autoDetectFindsNothing();
    void autoDetectWithNoCandidates();
    void autoDetectProbedPortLost_data();
    void autoDetectProbedPortLost();
};

void TestSerialLink::initTestCase()
{
    qRegisterMetaType<UserSettingsType>();
}

void TestSerialLink::connectedStatusText_data()
{
    QTest::addColumn<bool>("hardwareFlow");
    QTest::newRow("no flow control") << false;
    QTest::newRow("hardware flow control asked for") << true;
}

void TestSerialLink::connectedStatusText()
{
    QFETCH(bool, hardwareFlow);
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    SignalRecorder recorder(&worker);
    UserSettingsType s = serialSettings(sensor.portName(), 57600);
    if (hardwareFlow)
        s.flowControl = QSerialPort::HardwareControl;
    worker.openSerialPort(s);

    QVERIFY(worker.isSerialConnected());
    QCOMPARE(worker.linkMode(), 2u);
    QVERIFY(recorder.events.contains(
        QStringLiteral("status:Connected to %1 : 57600, 8, None, 1").arg(sensor.portName())));
    // The port is always opened without flow control: the pass still runs.
    QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().size() >= 3, 3000);

    worker.closeSerialPort();
    QVERIFY(!worker.isSerialConnected());
    QCOMPARE(worker.linkMode(), 0u);
    QCOMPARE(recorder.events.last(), QStringLiteral("status:Disconnected"));
}

void TestSerialLink::portThatCannotBeOpened()
{
    Worker worker;
    SignalRecorder recorder(&worker);
    worker.openSerialPort(serialSettings(QStringLiteral("/dev/trelvix-no-such-port")));

    QVERIFY(!worker.isSerialConnected());
    QCOMPARE(worker.linkMode(), 0u);
    const int box = recorder.events.indexOf(QRegularExpression(
        QStringLiteral("^box:Error Message\\|.*\\r\\nPort is Open by another thread or software!\\.\\.\\.$"),
        QRegularExpression::DotMatchesEverythingOption));
    QVERIFY(box >= 0);
    QCOMPARE(recorder.events.value(box + 1), QStringLiteral("status:Open error"));

    // Nothing is written to a port that is not open, and nothing is reported.
    worker.sendSerialCmd(QStringLiteral("$getfrq#"));
    QCOMPARE(recorder.countStartingWith(QStringLiteral("log:")), 0);
}

void TestSerialLink::portThatDisappears_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<int>("staleErrno");
    // The terminal ends while the read pass writes: the write fails too.
    QTest::newRow("during the read pass") << false << 0;
    // The terminal ends while the device streams and nothing is written. A
    // read of nothing makes Qt report the error number the thread last left
    // behind: EAGAIN becomes ResourceError, any other ReadError.
    QTest::newRow("streaming, resource error") << true << EAGAIN;
    QTest::newRow("streaming, read error") << true << ETIMEDOUT;
}

void TestSerialLink::portThatDisappears()
{
    QFETCH(bool, streaming);
    QFETCH(int, staleErrno);
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    SignalRecorder recorder(&worker);
    std::atomic<int> portErrors{0};
    connect(worker.findChild<QSerialPort *>(), &QSerialPort::errorOccurred, &worker,
            [&portErrors](QSerialPort::SerialPortError e) { portErrors += e != QSerialPort::NoError ? 1 : 0; },
            Qt::DirectConnection);
    worker.openSerialPort(serialSettings(sensor.portName()));
    if (streaming) {
        QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("readDone")) == 1, 10000);
        sensor.startStream(standin::Protocol::TSS1, 100);
        QTest::qWait(300);
        QVERIFY(worker.receiveBuffer().size() < 200); // the stream is read
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().size() >= 2, 3000);
    }

    sensor.closeMaster();
    if (staleErrno)
        errno = staleErrno;
    const QString box = QStringLiteral("box:Critical Error|The device on %1 was lost").arg(worker.findChild<QSerialPort *>()->portName());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.countStartingWith(box) >= 1, 5000);
    // One box, not one per poll of the dead port: the port is released and
    // reports nothing more. The user reads words, not the system's text.
    const int errorsAtBox = portErrors;
    QTest::qWait(300);
    QCOMPARE(portErrors.load(), errorsAtBox);
    QCOMPARE(recorder.countStartingWith(QStringLiteral("box:")), 1);
    QVERIFY(!recorder.events.filter(QStringLiteral("box:")).first().contains(QLatin1String("temporarily")));
    QCOMPARE(recorder.events.filter(QStringLiteral("status:")).last(),
             QStringLiteral("status:Device lost on ") + worker.findChild<QSerialPort *>()->portName());
    QCOMPARE(recorder.countStartingWith(QStringLiteral("log:msg Error : Worker : handleError : device lost on ")), 1);
    // The link stays as it was until the user disconnects, and the worker goes on.
    QCOMPARE(worker.linkMode(), 2u);
    QVERIFY(worker.isSerialConnected());
    worker.closeSerialPort();
    QCOMPARE(recorder.events.last(), QStringLiteral("status:Disconnected"));
}

void TestSerialLink::writesDroppedWhenClosed()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    worker.openSerialPort(serialSettings(sensor.portName()));
    worker.sendSerialCmd(QStringLiteral("$getfwv#"));
    QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().contains("$getfwv#"), 2000);

    worker.closeSerialPort();
    sensor.clearReceived();
    worker.sendSerialCmd(QStringLiteral("$getfrq#"));
    QTest::qWait(200);
    QVERIFY(sensor.receivedLines().isEmpty());
}

void TestSerialLink::autoDetectFindsSecondCandidate()
{
    StandinSensor silent;
    StandinSensor device;
    QVERIFY(silent.start());
    QVERIFY(device.start());
    silent.setSilent(true);
    device.setAnswerBaud(38400);

    Worker worker;
    SignalRecorder recorder(&worker);
    worker.setAutoDetect({silent.portName(), device.portName()}, 2 * wire::baudRates.size());

    QTRY_VERIFY_WITH_TIMEOUT(recorder.countStartingWith(QStringLiteral("detected:")) == 1, 40000);
    // Found ports are named as Qt names them (a path under /dev loses "/dev/").
    QSerialPort named;
    named.setPortName(device.portName());
    QCOMPARE(recorder.events.filter(QStringLiteral("detected:")),
             QStringList{QStringLiteral("detected:%1@38400").arg(named.portName())});
    QVERIFY(!worker.isAutoDetecting());
    QVERIFY(!worker.isSerialConnected());

    // The first candidate is tried at all eight rates, the second up to 38400.
    QStringList detecting;
    for (const QString &e : recorder.events)
        if (e.startsWith(QStringLiteral("status:Detecting on ")))
            detecting << e.mid(20);
    QStringList expected;
    for (int baud : wire::baudRates)
        expected << QStringLiteral("%1 : %2, 8, None, 1").arg(silent.portName()).arg(baud);
    for (int baud : {4800, 9600, 19200, 38400})
        expected << QStringLiteral("%1 : %2, 8, None, 1").arg(device.portName()).arg(baud);
    QCOMPARE(detecting, expected);

    // Progress: range 3 x count first, one step per probe, then done.
    QCOMPARE(recorder.events.filter(QStringLiteral("progress:")).value(0), QStringLiteral("progress:0,48"));
    QVERIFY(recorder.events.contains(QStringLiteral("progress:2,1")));
    QVERIFY(recorder.events.contains(QStringLiteral("progress:1,48")));
    QCOMPARE(recorder.countStartingWith(QStringLiteral("box:")), 0);
    // Every probe is the first get command.
    const QStringList writes = recorder.writes();
    QVERIFY(!writes.isEmpty());
    for (const QString &w : writes)
        QCOMPARE(w, QStringLiteral("$getsrn#"));
}

void TestSerialLink::autoDetectFindsNothing()
{
    StandinSensor silent;
    QVERIFY(silent.start());
    silent.setSilent(true);

    Worker worker;
    SignalRecorder recorder(&worker);
    worker.setAutoDetect({silent.portName()}, wire::baudRates.size());

    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("box:Error|Couldn't detect the IMU!.")), 30000);
    QVERIFY(recorder.events.contains(QStringLiteral("progress:-1,0")));
    QCOMPARE(recorder.countStartingWith(QStringLiteral("detected:")), 0);
    // Three probes per rate.
    QCOMPARE(recorder.writes().size(), 3 * wire::baudRates.size());
    QVERIFY(!worker.isAutoDetecting());
}

void TestSerialLink::autoDetectWithNoCandidates()
{
    Worker worker;
    SignalRecorder recorder(&worker);
    worker.setAutoDetect({}, 0);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("box:Error|Couldn't detect the IMU!.")), 3000);
    QVERIFY(!worker.isAutoDetecting());
}

void TestSerialLink::autoDetectProbedPortLost_data()
{
    QTest::addColumn<int>("staleErrno");
    QTest::newRow("resource error") << EAGAIN;
    QTest::newRow("read error") << ETIMEDOUT;
}

// A candidate whose terminal ends while it is probed is no connected device:
// no "device lost" box, the scan goes on to the next candidate.
void TestSerialLink::autoDetectProbedPortLost()
{
    QFETCH(int, staleErrno);
    StandinSensor vanishing;
    StandinSensor device;
    QVERIFY(vanishing.start());
    QVERIFY(device.start());
    vanishing.setSilent(true);
    device.setAnswerBaud(4800);

    Worker worker;
    SignalRecorder recorder(&worker);
    worker.setAutoDetect({vanishing.portName(), device.portName()}, 2 * wire::baudRates.size());
    QTRY_VERIFY_WITH_TIMEOUT(
        recorder.events.contains(QStringLiteral("status:Detecting on %1 : 4800, 8, None, 1").arg(vanishing.portName())),
        5000);
    vanishing.closeMaster();
    errno = staleErrno;

    QTRY_VERIFY_WITH_TIMEOUT(recorder.countStartingWith(QStringLiteral("detected:")) == 1, 20000);
    QSerialPort named;
    named.setPortName(device.portName());
    QCOMPARE(recorder.events.filter(QStringLiteral("detected:")),
             QStringList{QStringLiteral("detected:%1@4800").arg(named.portName())});
    QCOMPARE(recorder.countStartingWith(QStringLiteral("box:")), 0);
    QCOMPARE(recorder.countStartingWith(QStringLiteral("status:Device lost")), 0);
    named.setPortName(vanishing.portName());
    QCOMPARE(recorder.countStartingWith(
                 QStringLiteral("log:msg Error : Worker : handleError : probe of %1 failed : ").arg(named.portName())),
             1);
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
