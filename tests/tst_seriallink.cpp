// Opening, losing and scanning serial ports, against real pseudo-terminals.
#include "standinsensor.h"
#include "wiretables.h"
#include "workerfixture.h"

#include <QSignalSpy>
#include <QtTest>

class TestSerialLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void connectedStatusText_data();
    void connectedStatusText();
    void portThatCannotBeOpened();
    void portThatDisappears();
    void writesDroppedWhenClosed();
    void autoDetectFindsSecondCandidate();
    void autoDetectFindsNothing();
    void autoDetectWithNoCandidates();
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

void TestSerialLink::portThatDisappears()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    SignalRecorder recorder(&worker);
    worker.openSerialPort(serialSettings(sensor.portName()));
    QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().size() >= 2, 3000);

    sensor.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.countStartingWith(QStringLiteral("box:Critical Error|")) >= 1, 5000);
    // One box, not one per poll of the dead port; the link stays as it was
    // until the user disconnects, and the worker goes on.
    QTest::qWait(300);
    QCOMPARE(recorder.countStartingWith(QStringLiteral("box:Critical Error|")), 1);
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

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
