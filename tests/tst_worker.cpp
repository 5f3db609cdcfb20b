// The worker's tick, read-all-settings pass, set-command sender and data log,
// against the stand-in sensor on a pseudo-terminal.
#include "standinsensor.h"
#include "wiretables.h"
#include "workerfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TestWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void userSettingsDefaults();
    void readPassInOwnThread();
    void readPassRepeatsWithoutIdentity();
    void setCommands_data();
    void setCommands();
    void dynamicAddressIdlesThenReadsBeforeRest();
    void applyOutlastsReadPass_data();
    void applyOutlastsReadPass();
    void headerWithActivePortOutOfRange();
    void idleCountSkipsTicks();
    void haltHoldsReadPass_data();
    void haltHoldsReadPass();
    void haltHoldsSetCommands();
    void readAskedDuringBurstRunsAfterIt_data();
    void readAskedDuringBurstRunsAfterIt();
    void dataLog_data();
    void dataLog();

private:
    // Opens a worker in this thread on the sensor's terminal and waits for the
    // first read pass to end.
    void openAndWaitForPass(Worker &worker, StandinSensor &sensor);
};

void TestWorker::initTestCase()
{
    qRegisterMetaType<UserSettingsType>();
    qRegisterMetaType<FactorySettingsT>();
    qRegisterMetaType<OutputDataType>();
    qRegisterMetaType<OutputProtocolType>();
}

void TestWorker::openAndWaitForPass(Worker &worker, StandinSensor &sensor)
{
    // The pass runs on the worker's clock; the test goes on in real time.
    worker.clock()->setManual(true);
    const auto realTime = qScopeGuard([&worker] { worker.clock()->setManual(false); });
    QSignalSpy done(&worker, &Worker::signalClearAllSetFalgs);
    worker.openSerialPort(serialSettings(sensor.portName()));
    QVERIFY(worker.isSerialConnected());
    CLOCK_TRY_VERIFY(&worker, done.size() == 1 && !worker.readFlag(), 10000);
    // Let the answer to the last command arrive before the test looks at lines.
    worker.advanceClock(200);
    QTest::qWait(50);
    sensor.clearReceived();
}

void TestWorker::readPassInOwnThread()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());

    QThread thread;
    auto *worker = new Worker;
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start(QThread::HighPriority);
    const auto stopThread = qScopeGuard([&] {
        QMetaObject::invokeMethod(worker, "stopWorker", Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    });
    // Gone before the worker, in this thread, with the connections it made.
    SignalRecorder recorder(worker);

    QMetaObject::invokeMethod(worker, "openSerialPort", Qt::QueuedConnection,
                              Q_ARG(UserSettingsType, serialSettings(sensor.portName())));

    // Meanwhile this thread uses the shared device settings as the window
    // does, while the worker's answer parser writes the flag word.
    QElapsedTimer elapsed;
    elapsed.start();
    while (recorder.count(QStringLiteral("readDone")) == 0 && elapsed.elapsed() < 10000) {
        UserSettings.imuFlags |= 0x10u;
        UserSettings.outputFrequency = 50;
        UserSettings.baudCode[1] = 3;
        UserSettings.rollOffset = UserSettings.rollOffset.load() + 0.01;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCOMPARE(recorder.count(QStringLiteral("readDone")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(UserSettings.imuFlags.load() & ~0x10u, 0x21u, 2000);

    // All 27 get commands, one per tick, in order, each with CR LF.
    const QList<QByteArray> &expected = wire::readPassCommands;
    QTRY_COMPARE_WITH_TIMEOUT(sensor.receivedLines().size(), expected.size(), 2000);
    QCOMPARE(sensor.receivedLines(), expected);

    // The end signals come in the tick that writes "$getappv#": right after its
    // write, before any other write, in this order.
    const QStringList &events = recorder.events;
    const int lastWrite = events.indexOf(QStringLiteral("log:msg Info : Worker : serial->write : $getappv#"));
    QVERIFY(lastWrite >= 0);
    QCOMPARE(events.mid(lastWrite + 1, 3),
             QStringList({QStringLiteral("enableAllButtons:1"), QStringLiteral("clearAllSetFlags"),
                          QStringLiteral("readDone")}));
    QCOMPARE(recorder.writes().size(), expected.size());
}

void TestWorker::readPassRepeatsWithoutIdentity()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());
    sensor.setIgnored("$getsrn#", true);

    Worker worker;
    SignalRecorder recorder(&worker);
    worker.openSerialPort(serialSettings(sensor.portName()));

    const int n = wire::readPassCommands.size();
    QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().size() >= n + 3, 10000);
    const QList<QByteArray> lines = sensor.receivedLines();
    QCOMPARE(lines.mid(n, 3), wire::readPassCommands.mid(0, 3));
    QCOMPARE(recorder.count(QStringLiteral("readDone")), 0);
    QCOMPARE(recorder.count(QStringLiteral("clearAllSetFlags")), 0);
    QVERIFY(worker.readFlag());
}

void TestWorker::setCommands_data()
{
    QTest::addColumn<QList<int>>("masks");
    QTest::addColumn<QList<int>>("tabs");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("expected");

    const QString iface = QStringLiteral("115200;9600;unknown;unknown;0;192.168.0.100;192.168.0.120;8088;8080");

    QTest::newRow("priority order across two applies")
        << QList<int>{0x4000, 0x1 | 0x100} << QList<int>{0, 1}
        << QStringList{iface, QStringLiteral("33;0.00;0.00;0.00;50")}
        << QStringList{QStringLiteral("$setfrq#50"), QStringLiteral("$setbd1#115200"),
                       QStringLiteral("$setflg#0.0.0.33")};
    QTest::newRow("baud 3 unknown is not sent, baud 4 unknown is")
        << QList<int>{0x10000 | 0x20000 | 0x8000} << QList<int>{0} << QStringList{iface}
        << QStringList{QStringLiteral("$setbd2#9600"), QStringLiteral("$setbd4#unknown")};
    QTest::newRow("static device address")
        << QList<int>{0x40} << QList<int>{0} << QStringList{iface}
        << QStringList{QStringLiteral("$setsip#192.168.0.100")};
    QTest::newRow("ports: out of range becomes 0")
        << QList<int>{0x10 | 0x20} << QList<int>{0}
        << QStringList{QStringLiteral("115200;115200;115200;4800;0;1.2.3.4;5.6.7.8;70000;abc")}
        << QStringList{QStringLiteral("$setsrp#0"), QStringLiteral("$setdsp#0")};
    QTest::newRow("offsets with a decimal comma, flag word, frequency")
        << QList<int>{0x200 | 0x400 | 0x800 | 0x100 | 0x1} << QList<int>{1}
        << QStringList{QStringLiteral("4294967295;-1,25;2.50;0,00;25")}
        << QStringList{QStringLiteral("$setfrq#25"), QStringLiteral("$setflg#255.255.255.255"),
                       QStringLiteral("$setrof#-1.25"), QStringLiteral("$setpof#2.50"),
                       QStringLiteral("$setyof#0.00")};
    QTest::newRow("flag word too large becomes 0")
        << QList<int>{0x100} << QList<int>{1} << QStringList{QStringLiteral("4294967296;0;0;0;100")}
        << QStringList{QStringLiteral("$setflg#0.0.0.0")};
    QTest::newRow("compass texts as they stand")
        << QList<int>{0x40000 | 0x80000 | 0x100000 | 0x200000} << QList<int>{3}
        << QStringList{QStringLiteral("1,5;-0.1;0.2;0.3")}
        << QStringList{QStringLiteral("$setnor#1,5"), QStringLiteral("$setmxb#-0.1"),
                       QStringLiteral("$setmyb#0.2"), QStringLiteral("$setmzb#0.3")};
    QTest::newRow("bits without a command send nothing")
        << QList<int>{0x8 | 0x2000 | 0x800000} << QList<int>{2} << QStringList{QString()} << QStringList{};
    QTest::newRow("unknown tab id still takes the mask")
        << QList<int>{0x400000} << QList<int>{7} << QStringList{QStringLiteral("x")}
        << QStringList{QStringLiteral("$seteth#1,21")};
}

void TestWorker::setCommands()
{
    QFETCH(QList<int>, masks);
    QFETCH(QList<int>, tabs);
    QFETCH(QStringList, values);
    QFETCH(QStringList, expected);

    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    openAndWaitForPass(worker, sensor);

    worker.getEthProtocolFormat(21, 1);
    QSignalSpy burstDone(&worker, &Worker::signalReadUserSettingsDone);
    for (int i = 0; i < masks.size(); ++i)
        worker.getIMUsettingsFlag(masks.at(i), tabs.at(i), values.at(i));

    QVERIFY(burstDone.wait(5000));
    QCOMPARE(worker.pendingSetMask(), 0u);
    QTest::qWait(150);
    QStringList sent;
    for (const QByteArray &line : sensor.receivedLines())
        sent << QString::fromLatin1(line);
    QCOMPARE(sent, expected);
    QVERIFY(!worker.readFlag());
}

void TestWorker::dynamicAddressIdlesThenReadsBeforeRest()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    openAndWaitForPass(worker, sensor);

    // Alone, "$setsip#0.0.0.0" idles the worker and the burst ends at once.
    QSignalSpy burstDone(&worker, &Worker::signalReadUserSettingsDone);
    const QString dynamic = QStringLiteral("115200;115200;115200;4800;1;0.0.0.0;192.168.0.120;8088;8080");
    worker.getIMUsettingsFlag(0x40, 0, dynamic);
    QVERIFY(burstDone.wait(2000));
    QCOMPARE(worker.idleCount(), 25u);
    QVERIFY(!worker.readFlag());
    QTRY_COMPARE_WITH_TIMEOUT(sensor.receivedLines(), QList<QByteArray>{"$setsip#0.0.0.0"}, 1000);

    // With "$setdip#" pending too, a whole read pass runs first.
    QTRY_COMPARE_WITH_TIMEOUT(worker.idleCount(), 0u, 3000);
    sensor.clearReceived();
    worker.getIMUsettingsFlag(0x40 | 0x80, 0, dynamic);
    QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().contains("$setdip#192.168.0.120"), 10000);
    const QList<QByteArray> lines = sensor.receivedLines();
    QCOMPARE(lines.first(), QByteArray("$setsip#0.0.0.0"));
    QCOMPARE(lines.mid(1, wire::readPassCommands.size()), wire::readPassCommands);
    QCOMPARE(lines.last(), QByteArray("$setdip#192.168.0.120"));
}

// A burst sends what was applied, also when a read pass comes between two of
// its commands; a pass that the silence check asks for waits for the burst.
void TestWorker::applyOutlastsReadPass_data()
{
    QTest::addColumn<bool>("silentBefore"); // more than 100 ticks without a byte
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QStringList>("expected"); // "pass": the 27 get commands
    QTest::addColumn<uint>("portZero");        // the worker's protocol value of port 0 afterwards

    QTest::newRow("Custom layout on a silent port")
        << true << (0x1000 | 0x2) << 2 << QStringLiteral("$ABC;194;48;0;0;0")
        << QStringList{QStringLiteral("$sethdr#$ABC"), QStringLiteral("$setprt#194.48.0.0:0"), QStringLiteral("pass")}
        << 0xC2300000u;
    QTest::newRow("Ethernet protocol behind a dynamic address")
        << false << (0x40 | 0x400000) << 0
        << QStringLiteral("115200;115200;115200;4800;1;0.0.0.0;192.168.0.120;8088;8080")
        << QStringList{QStringLiteral("$setsip#0.0.0.0"), QStringLiteral("pass"), QStringLiteral("$seteth#1,21")}
        << 0x12u;
}

void TestWorker::applyOutlastsReadPass()
{
    QFETCH(bool, silentBefore);
    QFETCH(int, mask);
    QFETCH(int, tab);
    QFETCH(QString, values);
    QFETCH(QStringList, expected);
    QFETCH(uint, portZero);

    StandinSensor sensor;
    QVERIFY(sensor.start());
    sensor.setAnswer("eth", "0,18");
    Worker worker;
    openAndWaitForPass(worker, sensor);
    QCOMPARE(worker.protocolRecord(0).value, 0x12u);

    if (silentBefore) {
        // Ticks on the worker's clock, with nothing from the port in between:
        // the watchdog counts them all.
        worker.clock()->setManual(true);
        worker.clock()->setSettleMs(0);
        worker.advanceClock(101 * LinkClock::TickMs);
        worker.clock()->setManual(false);
    }

    // What the window sends ahead of the mask.
    worker.getProtocolFormat(QByteArray::fromHex("c2300000"), QStringLiteral("$ABC"), 0);
    worker.getEthProtocolFormat(21, 1);
    worker.getIMUsettingsFlag(mask, tab, values);

    QList<QByteArray> want;
    for (const QString &line : expected)
        want += line == QLatin1String("pass") ? wire::readPassCommands : QList<QByteArray>{line.toLatin1()};
    QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().size() >= want.size() && !worker.readFlag()
                                 && worker.pendingSetMask() == 0,
                             15000);
    QTest::qWait(200); // the last answers, and any stray command
    QCOMPARE(sensor.receivedLines(), want);
    QCOMPARE(worker.protocolRecord(0).value, portZero);
}

void TestWorker::headerWithActivePortOutOfRange()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());
    sensor.setAnswer("pid", "9");
    Worker worker;
    openAndWaitForPass(worker, sensor);
    QCOMPARE(worker.activePort(), uint8_t(0)); // no such port: the answer changes nothing

    QSignalSpy burstDone(&worker, &Worker::signalReadUserSettingsDone);
    worker.getIMUsettingsFlag(0x1000, 2, QStringLiteral("HDR;224;248;0;0;9"));
    QVERIFY(burstDone.wait(2000));
    QTest::qWait(100);
    QCOMPARE(sensor.receivedLines(), QList<QByteArray>{"$sethdr#"});
}

void TestWorker::idleCountSkipsTicks()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    worker.setAutoDetect({sensor.portName()}, 8);

    // Ticks one by one on the worker's clock. The first tick opens the port
    // and sets an idle count of five.
    worker.clock()->setManual(true);
    worker.clock()->setSettleMs(0);
    worker.advanceClock(LinkClock::TickMs);
    QVERIFY(worker.isSerialConnected());
    QCOMPARE(worker.idleCount(), 5u);
    for (int i = 0; i < 5; ++i) {
        worker.advanceClock(LinkClock::TickMs);
        QCOMPARE(worker.readIndex(), 0);
    }
    QCOMPARE(worker.idleCount(), 0u);
    // The sixth tick runs: it sends the first probe and idles again.
    worker.advanceClock(LinkClock::TickMs);
    QCOMPARE(worker.readIndex(), 1);
    QCOMPARE(worker.idleCount(), 5u);
    worker.clock()->setSettleMs(2);
    CLOCK_TRY_COMPARE(&worker, sensor.receivedLines().value(0), QByteArray("$getsrn#"), 2000);
}

void TestWorker::haltHoldsReadPass_data()
{
    QTest::addColumn<bool>("atConnect"); // else a Read IMU Settings of a link that has read
    QTest::newRow("pass of the connect") << true;
    QTest::newRow("pass the user asks for") << false;
}

// A halt holds a read pass where it is: nothing is written, and the pass
// neither goes round nor ends as if it had read. It goes on once the halt ends.
void TestWorker::haltHoldsReadPass()
{
    QFETCH(bool, atConnect);
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    worker.clock()->setManual(true);
    if (!atConnect) {
        QSignalSpy first(&worker, &Worker::signalReadUserSettingsDone);
        worker.openSerialPort(serialSettings(sensor.portName()));
        CLOCK_TRY_VERIFY(&worker, first.size() == 1, 10000);
        worker.advanceClock(500);
        sensor.clearReceived();
    }
    SignalRecorder recorder(&worker);
    worker.consoleHalt(true);
    if (atConnect)
        worker.openSerialPort(serialSettings(sensor.portName()));
    else
        worker.readUserSettings();
    worker.advanceClock(3000); // two passes' time
    QVERIFY(sensor.receivedLines().isEmpty());
    QCOMPARE(worker.readIndex(), 0);
    QVERIFY(worker.readFlag());
    QCOMPARE(recorder.count(QStringLiteral("readDone")), 0);
    QCOMPARE(recorder.count(QStringLiteral("clearAllSetFlags")), 0);
    QVERIFY(!recorder.events.contains(QStringLiteral("enableAllButtons:1")));

    worker.consoleHalt(false);
    CLOCK_TRY_COMPARE(&worker, recorder.count(QStringLiteral("readDone")), 1, 5000);
    QCOMPARE(sensor.receivedLines(), wire::readPassCommands);
}

// A halt that comes while set commands go out holds the rest of them: they
// go once the halt ends, and the burst ends then, not as if they had gone.
// A link that ends drops what it still held for its device.
// A pass read before the burst has gone would show the old settings in the
// tabs and clear their edit marks, and the burst would then change the device.
void TestWorker::readAskedDuringBurstRunsAfterIt_data()
{
    QTest::addColumn<bool>("halted");
    QTest::newRow("burst running") << false;
    QTest::newRow("burst held by a halt") << true;
}

void TestWorker::readAskedDuringBurstRunsAfterIt()
{
    QFETCH(bool, halted);
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    openAndWaitForPass(worker, sensor);
    QSignalSpy cleared(&worker, &Worker::signalClearAllSetFalgs);
    worker.consoleHalt(halted);
    worker.getIMUsettingsFlag(0x1 | 0x200, 1, QStringLiteral("0;1.50;0.00;0.00;50"));
    worker.readUserSettings();
    worker.consoleHalt(false);

    QVERIFY(cleared.wait(10000));
    QTest::qWait(200); // the last answers, and any stray command
    const QByteArrayList want = QByteArrayList{"$setfrq#50", "$setrof#1.50"} + wire::readPassCommands;
    QCOMPARE(sensor.receivedLines(), want);
    QVERIFY(!worker.readFlag());
    QCOMPARE(worker.pendingSetMask(), 0u);
}

void TestWorker::haltHoldsSetCommands()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    openAndWaitForPass(worker, sensor);
    QSignalSpy done(&worker, &Worker::signalReadUserSettingsDone);
    worker.consoleHalt(true);
    worker.getIMUsettingsFlag(0x1 | 0x200, 1, QStringLiteral("0;1.50;0.00;0.00;50"));
    QTest::qWait(500);
    QVERIFY(sensor.receivedLines().isEmpty());
    QCOMPARE(worker.pendingSetMask(), 0x201u);
    QCOMPARE(done.size(), 0);

    worker.consoleHalt(false);
    QVERIFY(done.wait(5000));
    QTRY_COMPARE(sensor.receivedLines(), (QByteArrayList{"$setfrq#50", "$setrof#1.50"}));

    // Held again, then the link ends: the event log names what did not go,
    // and the window hears which settings are still the user's edits.
    worker.consoleHalt(true);
    worker.getIMUsettingsFlag(0x1 | 0x800 | 0x1000000, 1, QStringLiteral("0;1.50;0.00;2.00;20"));
    SignalRecorder recorder(&worker);
    QSignalSpy notSent(&worker, &Worker::signalSetCommandsNotSent);
    worker.closeSerialPort();
    QCOMPARE(worker.pendingSetMask(), 0u);
    QCOMPARE(recorder.count(QStringLiteral("log:msg Error : Worker : set commands not sent : "
                                           "$setfrq#, $setprt# (port 1), $setyof#")),
             1);
    QCOMPARE(notSent.size(), 1);
    QCOMPARE(notSent.at(0).at(0).value<uint32_t>(), 0x1u | 0x800u | 0x1000000u);
    worker.consoleHalt(false);
    openAndWaitForPass(worker, sensor);
    QTest::qWait(300);
    QVERIFY(!sensor.receivedLines().contains("$setfrq#20"));
}

void TestWorker::dataLog_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("emptyName");
    QTest::addColumn<bool>("fullDevice"); // opens, then every write fails
    QTest::newRow("writable file") << true << false << false;
    QTest::newRow("empty name") << true << true << false;
    QTest::newRow("unwritable path") << false << false << false;
    QTest::newRow("full device") << true << false << true;
}

void TestWorker::dataLog()
{
    QFETCH(bool, writable);
    QFETCH(bool, emptyName);
    QFETCH(bool, fullDevice);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = fullDevice  ? QStringLiteral("/dev/full")
                         : emptyName ? QString()
                         : writable  ? dir.filePath(QStringLiteral("data.txt"))
                                     : dir.filePath(QStringLiteral("missing/sub/dir/data.txt"));
    // An earlier session's recording, which every later start continues.
    const QByteArray earlier = "earlier session\r\n";
    if (writable && !emptyName && !fullDevice) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }

    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    SignalRecorder recorder(&worker);
    openAndWaitForPass(worker, sensor);

    worker.startDataLogging(true, path);
    const bool expectOn = writable && !emptyName;
    QCOMPARE(recorder.events.last(), QStringLiteral("capturing:%1").arg(expectOn));
    QCOMPARE(worker.isLogging(), expectOn);
    if (!writable)
        QVERIFY(recorder.countStartingWith(QStringLiteral("log:msg Error : Worker : startDataLogging")) == 1);

    const QByteArray stream = QByteArray("$TALVENOR#") + QByteArray(73, '\x01') + "line one\r\n"
                              + QByteArray("\x00\xff\r\n", 4) + "partial";
    sensor.sendRaw(stream);
    QTest::qWait(300);
    if (fullDevice) {
        // The first write that fails ends logging, with one error line.
        QCOMPARE(recorder.events.last(), QStringLiteral("capturing:0"));
        QVERIFY(!worker.isLogging());
        QCOMPARE(recorder.events.filter(QStringLiteral("log:msg Error : Worker : data log : cannot write /dev/full : "))
                     .size(),
                 1);
    }
    worker.startDataLogging(false, QString());
    QCOMPARE(recorder.events.last(), QStringLiteral("capturing:0"));

    if (expectOn && !fullDevice) {
        // Started again: the file grows on, and each start says where its bytes begin.
        worker.startDataLogging(true, path);
        QVERIFY(worker.isLogging());
        sensor.sendRaw("second\r\n");
        QTest::qWait(300);
        worker.startDataLogging(false, QString());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier + stream + "second\r\n");
        const QString session = QStringLiteral("log:msg Info : Worker : startDataLogging : %1 : session starts at byte %2");
        QCOMPARE(recorder.events.filter(QStringLiteral(" : session starts at byte ")),
                 (QStringList{session.arg(path).arg(earlier.size()), session.arg(path).arg(earlier.size() + stream.size())}));
    }
}

void TestWorker::userSettingsDefaults()
{
    QCOMPARE(UserSettings.imuFlags.load(), 0u);
    QCOMPARE(UserSettings.outputFrequency.load(), 100u);
    QCOMPARE(UserSettings.baudCode[0].load(), 5u);
    QCOMPARE(UserSettings.baudCode[3].load(), 0u);
    QCOMPARE(UserSettings.rollOffset.load(), 0.0);
    QCOMPARE(wire::baudRates.at(static_cast<int>(UserSettings.baudCode[0].load())), 115200);
}

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
