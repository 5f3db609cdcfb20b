// A whole read-all-settings pass against the stand-in sensor over a
// pseudo-terminal: every get command goes out once, in order, and every
// answer reaches the signals that carry it to the window.
#include "frames.h"
#include "standinsensor.h"
#include "worker.h"
#include "wiretables.h"
#include "workerfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTime>

Q_DECLARE_METATYPE(StandinSensor::AnswerMode)
Q_DECLARE_METATYPE(standin::Protocol)

class TestReadPass : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void wholePass_data();
    void wholePass();
    void passRepeatsUntilIdentityKnown_data();
    void passRepeatsUntilIdentityKnown();
    void passEndsWhileSensorStreams_data();
    void passEndsWhileSensorStreams();
    void silentPortSaysNoAnswer();
    void rereadOfSilentSensorSaysNoAnswer();
    void stoppedStreamIsSaid_data();
    void stoppedStreamIsSaid();
    void newPortDropsLastIdentity();
    void overflowNoteEndsWithPass();

private:
    StandinSensor *m_sensor = nullptr;
    Worker *m_worker = nullptr;
};

void TestReadPass::init()
{
    m_sensor = new StandinSensor;
    QVERIFY(m_sensor->start());
    m_worker = new Worker;
    m_worker->clock()->setManual(true);
}

void TestReadPass::cleanup()
{
    delete m_worker;
    m_worker = nullptr;
    delete m_sensor;
    m_sensor = nullptr;
}

void TestReadPass::wholePass_data()
{
    QTest::addColumn<StandinSensor::AnswerMode>("mode");
    QTest::addColumn<bool>("interleaved");

    QTest::newRow("one write per answer") << StandinSensor::AnswerMode::Whole << false;
    QTest::newRow("answers split over reads") << StandinSensor::AnswerMode::Split << false;
    QTest::newRow("several answers per read") << StandinSensor::AnswerMode::Batched << false;
    QTest::newRow("output and error lines between answers") << StandinSensor::AnswerMode::Whole << true;
    QTest::newRow("split, with lines between") << StandinSensor::AnswerMode::Split << true;
}

void TestReadPass::wholePass()
{
    QFETCH(StandinSensor::AnswerMode, mode);
    QFETCH(bool, interleaved);

    m_sensor->setAnswerMode(mode);
    // The halves of a split answer are written 30 ms apart in real time:
    // ticks no closer in real time than that, as on a real link.
    if (mode == StandinSensor::AnswerMode::Split)
        m_worker->clock()->setSettleMs(35);
    if (interleaved)
        m_sensor->setInterleavedLines({":00FFE3 -0012U-0150 0025", StandinSensor::DeviceErrorLine});
    m_sensor->setAnswer("frq", "50");
    m_sensor->setAnswer("pid", "2");
    m_sensor->setAnswer("bd2", "38400");
    m_sensor->setAnswer("bd4", "9600");
    m_sensor->setProtocolWord(1, QByteArray::fromHex("00000009"));
    m_sensor->setProtocolWord(3, QByteArray::fromHex("e0f80000"));
    m_sensor->setAnswer("eth", "1,21");
    m_sensor->setAnswer("flg", "0.0.0.37");
    m_sensor->setAnswer("rof", "1.25");
    m_sensor->setAnswer("pof", "-0.50");
    m_sensor->setAnswer("yof", "2.00");
    m_sensor->setAnswer("srp", "9000");
    m_sensor->setAnswer("dsp", "9001");
    m_sensor->setAnswer("sip", "127.0.0.5");
    m_sensor->setAnswer("dip", "127.0.0.6");

    QSignalSpy identity(m_worker, &Worker::signalEnableSpecialHardwareFeature);
    QSignalSpy baud(m_worker, &Worker::m_uiBaudRateBoxSetIndex);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);
    QSignalSpy pid(m_worker, &Worker::signalSetActivePrtId);
    QSignalSpy prt(m_worker, &Worker::signalProcessProtocolParameters);
    QSignalSpy link(m_worker, &Worker::signalSetLinkStatus);
    QSignalSpy eth(m_worker, &Worker::signalProcessEthProtocolParameters);
    QSignalSpy flags(m_worker, &Worker::signalProcessIMUFlags);
    QSignalSpy offsets(m_worker, &Worker::m_uiDoubleSpinBoxOffsetSetValue);
    QSignalSpy srp(m_worker, &Worker::m_uiLineEditIMUUdpPortSetText);
    QSignalSpy dsp(m_worker, &Worker::m_uiLineEditLocalUdpPortSetText);
    QSignalSpy sip(m_worker, &Worker::m_uiLineEditIMUIP4SetText);
    QSignalSpy dip(m_worker, &Worker::m_uiLineEditDstIP4SetText);
    int outputShownDuringPass = 0;
    connect(m_worker, &Worker::m_consoleDisplayData, this, [&](const QByteArray &, int type, bool) {
        outputShownDuringPass += (type == 2 && m_worker->readFlag()) ? 1 : 0;
    });
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);
    QStringList ending;
    connect(m_worker, &Worker::enableAllButtons, this, [&](bool on) { ending << QStringLiteral("buttons:%1").arg(on); });
    connect(m_worker, &Worker::signalClearAllSetFalgs, this, [&] { ending << QStringLiteral("clear"); });
    connect(m_worker, &Worker::signalReadUserSettingsDone, this, [&] { ending << QStringLiteral("done"); });

    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    QVERIFY(m_worker->isSerialConnected());
    CLOCK_TRY_VERIFY(m_worker, ending.contains(QLatin1String("done")), 15000);
    QCOMPARE(ending, (QStringList{"buttons:0", "buttons:1", "clear", "done"}));
    QVERIFY(!m_worker->readFlag());
    // The pass ends when its last command goes out; wait for the last answer.
    CLOCK_TRY_COMPARE(m_worker, m_worker->factorySettings().appv, QStringLiteral("2.4.1"), 5000);

    QCOMPARE(m_sensor->receivedLines(), wire::readPassCommands);

    const FactorySettingsT &id = m_worker->factorySettings();
    QCOMPARE(id.partNr, QStringLiteral("XJV1MRU1002ETH"));
    QCOMPARE(id.serialNr, QStringLiteral("312611180042"));
    QCOMPARE(id.hardwareId, QStringLiteral("31"));
    QCOMPARE(id.serialDate, QStringLiteral("261118"));
    QCOMPARE(id.serialId, QStringLiteral("0042"));
    QCOMPARE(id.fwv, QStringLiteral("Nov 18 2026 10:11:12"));
    QCOMPARE(m_worker->firmwareVersion().buildDateTime(), QDateTime(QDate(2026, 11, 18), QTime(10, 11, 12)));
    QCOMPARE(identity.last().at(0).value<FactorySettingsT>().appv, QStringLiteral("2.4.1"));
    QCOMPARE(identity.last().at(0).value<FactorySettingsT>().partNr, QStringLiteral("XJV1MRU1002ETH"));

    QCOMPARE(baud.size(), 4);
    const QList<QByteArray> rates = {"115200", "38400", "115200", "9600"};
    for (int port = 0; port < 4; ++port) {
        QCOMPARE(baud.at(port).at(0).toInt(), port);
        QCOMPARE(baud.at(port).at(1).toByteArray(), rates.at(port));
    }
    QCOMPARE(freq.size(), 1);
    QCOMPARE(freq.at(0).at(0).toString(), QStringLiteral("50"));
    QCOMPARE(pid.size(), 1);
    QCOMPARE(pid.at(0).at(0).toInt(), 2);
    QCOMPARE(int(m_worker->activePort()), 2);

    QCOMPARE(prt.size(), 4);
    const QList<uint32_t> values = {18, 9, 13, 0xE0F80000};
    for (int port = 0; port < 4; ++port) {
        QCOMPARE(int(prt.at(port).at(1).value<uint8_t>()), port);
        QCOMPARE(prt.at(port).at(0).value<OutputProtocolType>().value, values.at(port));
        QCOMPARE(m_worker->protocolRecord(port).value, values.at(port));
        QVERIFY(m_worker->protocolRecord(port).valid);
    }

    QCOMPARE(link.size(), 1);
    QCOMPARE(link.at(0).at(0).toInt(), 1);
    QCOMPARE(eth.size(), 1);
    QCOMPARE(eth.at(0).at(0).value<uint16_t>(), uint16_t(21));
    QCOMPARE(eth.at(0).at(1).value<uint16_t>(), uint16_t(1));
    QCOMPARE(flags.size(), 1);
    QCOMPARE(flags.at(0).at(0).value<uint32_t>(), 0x25u);
    QCOMPARE(UserSettings.imuFlags.load(), 0x25u);

    QCOMPARE(offsets.size(), 3);
    const QList<double> offsetValues = {1.25, -0.5, 2.0};
    for (int axis = 0; axis < 3; ++axis) {
        QCOMPARE(offsets.at(axis).at(0).toInt(), axis);
        QCOMPARE(offsets.at(axis).at(1).toDouble(), offsetValues.at(axis));
    }

    QCOMPARE(srp.size(), 1);
    QCOMPARE(srp.at(0).at(0).toString(), QStringLiteral("9000"));
    QCOMPARE(dsp.size(), 1);
    QCOMPARE(dsp.at(0).at(0).toString(), QStringLiteral("9001"));
    QCOMPARE(m_worker->devicePort(), quint16(9000));
    QCOMPARE(m_worker->localDataPort(), quint16(9001));
    QCOMPARE(sip.size(), 1);
    QCOMPARE(sip.at(0).at(0).value<QList<QByteArray>>(), (QList<QByteArray>{"127", "0", "0", "5"}));
    QCOMPARE(m_worker->sensorAddress(), QHostAddress(QStringLiteral("127.0.0.5")));
    QCOMPARE(dip.size(), 1);
    QCOMPARE(dip.at(0).at(0).value<QList<QByteArray>>(), (QList<QByteArray>{"127", "0", "0", "6"}));

    // During the pass output lines stay off the console; device errors are logged.
    QCOMPARE(outputShownDuringPass, 0);
    int errorsLogged = 0;
    for (const auto &args : log)
        errorsLogged += args.at(0).toByteArray().startsWith("msg Error : Worker : readSerialData : ") ? 1 : 0;
    QCOMPARE(errorsLogged > 0, interleaved);
}

void TestReadPass::passRepeatsUntilIdentityKnown_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("badValue"); // empty: the command is not answered at all

    QTest::newRow("part number not answered") << QByteArray("prn") << QByteArray();
    QTest::newRow("part number without prefix") << QByteArray("prn") << QByteArray("GYR-MRU-100");
    QTest::newRow("serial number too short") << QByteArray("srn") << QByteArray("1234567");
}

void TestReadPass::passRepeatsUntilIdentityKnown()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, badValue);

    const QByteArray command = "$get" + tag + '#';
    const QByteArray goodValue = m_sensor->answer(tag);
    if (badValue.isEmpty())
        m_sensor->setIgnored(command);
    else
        m_sensor->setAnswer(tag, badValue);

    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    QSignalSpy cleared(m_worker, &Worker::signalClearAllSetFalgs);
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));

    // Past the end of the first pass: it starts over with the first command.
    const int passLength = int(wire::readPassCommands.size());
    CLOCK_TRY_VERIFY(m_worker, m_sensor->receivedLines().size() > passLength + 2, 15000);
    QCOMPARE(m_sensor->receivedLines().mid(passLength, 3), wire::readPassCommands.mid(0, 3));
    QVERIFY(m_worker->readFlag());
    QCOMPARE(done.size(), 0);
    QCOMPARE(cleared.size(), 0);

    // Once the device answers properly the running pass is the last.
    m_sensor->setIgnored(command, false);
    m_sensor->setAnswer(tag, goodValue);
    CLOCK_TRY_VERIFY(m_worker, done.size() == 1, 15000);
    QCOMPARE(cleared.size(), 1);
    QVERIFY(!m_worker->readFlag());
    QVERIFY(!m_worker->factorySettings().serialId.isEmpty());
    QVERIFY(!m_worker->factorySettings().partNr.isEmpty());
}

void TestReadPass::passEndsWhileSensorStreams_data()
{
    QTest::addColumn<standin::Protocol>("protocol");
    using standin::Protocol;
    for (Protocol p : {Protocol::BinaryData, Protocol::EulerL, Protocol::EulerB, Protocol::EM1000, Protocol::EM3000,
                       Protocol::Fansweep})
        QTest::newRow(standin::protocolName(p).constData()) << p;
}

// A sensor that streams while it answers: during the pass the stream is cut
// as text, so each answer comes glued behind frame bytes. The pass must end
// with every setting, and the stream must decode afterwards.
void TestReadPass::passEndsWhileSensorStreams()
{
    QFETCH(standin::Protocol, protocol);

    m_sensor->setAnswer("frq", "500");
    m_sensor->setAnswer("bd2", "38400");
    m_sensor->setAnswer("rof", "1.25");
    m_sensor->startStream(protocol, 500);
    // The stream keeps real time: enough of it between two ticks that
    // answers come glued behind frames.
    m_worker->clock()->setSettleMs(10);
    const uint32_t value = standin::protocolValue(protocol);

    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);
    QSignalSpy baud(m_worker, &Worker::m_uiBaudRateBoxSetIndex);
    QSignalSpy offsets(m_worker, &Worker::m_uiDoubleSpinBoxOffsetSetValue);
    QSignalSpy status(m_worker, &Worker::showStatusMessage);
    QSignalSpy shown(m_worker, &Worker::signalDispalyOutputData);
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    QVERIFY(m_worker->isSerialConnected());

    CLOCK_TRY_VERIFY(m_worker, done.size() == 1, 15000);
    QCOMPARE(done.size(), 1);
    QVERIFY(!m_worker->readFlag());
    CLOCK_TRY_COMPARE(m_worker, m_worker->factorySettings().appv, QStringLiteral("2.4.1"), 5000);
    QVERIFY(m_sensor->samplesStreamed() > 100);

    const FactorySettingsT &id = m_worker->factorySettings();
    QCOMPARE(id.partNr, QStringLiteral("XJV1MRU1002ETH"));
    QCOMPARE(id.serialId, QStringLiteral("0042"));
    QCOMPARE(id.fwv, QStringLiteral("Nov 18 2026 10:11:12"));
    QCOMPARE(freq.size(), 1);
    QCOMPARE(freq.at(0).at(0).toString(), QStringLiteral("500"));
    QCOMPARE(baud.size(), 4);
    QCOMPARE(baud.at(1).at(1).toByteArray(), QByteArray("38400"));
    QCOMPARE(offsets.size(), 3);
    QCOMPARE(offsets.at(0).at(1).toDouble(), 1.25);
    QCOMPARE(m_worker->protocolRecord(0).value, value);
    for (const auto &args : status)
        QVERIFY2(args.at(0).toString() != QLatin1String("Rx Buffer Overflow"), "overflow during the pass");

    // Once the pass is over the frames are cut and decoded.
    CLOCK_TRY_VERIFY(m_worker, shown.size() >= 3, 5000);
    QCOMPARE(shown.last().at(1).value<OutputProtocolType>().value, value);
    QVERIFY(!shown.last().at(0).value<OutputDataType>()[OutputDataType::Roll].isEmpty());
    QCOMPARE(done.size(), 1); // and the pass was not armed again
}

namespace {

QStringList eventsStartingWith(const QStringList &events, const QString &prefix, qsizetype from = 0)
{
    QStringList out;
    for (qsizetype i = from; i < events.size(); ++i)
        if (events.at(i).startsWith(prefix))
            out << events.at(i);
    return out;
}

} // namespace

// Nothing answers on the port: the status and the event log say so once for
// the whole silence, the pass keeps asking, and the first answers bring the
// link back with one line saying so.
void TestReadPass::silentPortSaysNoAnswer()
{
    m_sensor->setSilent(true);
    SignalRecorder recorder(m_worker);
    const QString name = m_sensor->portName();
    m_worker->openSerialPort(serialSettings(name));
    QVERIFY(m_worker->isSerialConnected());

    // Three whole passes have gone out, each ended in the tick of its last command.
    CLOCK_TRY_VERIFY(m_worker, m_sensor->receivedLines().size() >= 3 * wire::readPassCommands.size(), 15000);
    const QString noAnswerLog = QStringLiteral("log:msg Error : Worker : read settings : No answer from ") + name;
    const QStringList statuses = eventsStartingWith(recorder.events, QStringLiteral("status:"));
    QCOMPARE(statuses.size(), 2);
    QVERIFY(statuses.at(0).startsWith(QStringLiteral("status:Connected to ") + name));
    QCOMPARE(statuses.at(1), QStringLiteral("status:No answer from ") + name);
    // The first pass is logged command by command, then the silence once.
    const qsizetype first = recorder.events.indexOf(noAnswerLog);
    QVERIFY(first >= 0);
    QCOMPARE(eventsStartingWith(recorder.events.mid(0, first), QStringLiteral("log:")).size(),
             wire::readPassCommands.size());
    QCOMPARE(eventsStartingWith(recorder.events, QStringLiteral("log:"), first), QStringList{noAnswerLog});
    QCOMPARE(recorder.count(QStringLiteral("readDone")), 0);
    QVERIFY(m_worker->isUnanswered());

    m_sensor->setSilent(false);
    CLOCK_TRY_COMPARE(m_worker, recorder.count(QStringLiteral("readDone")), 1, 15000);
    QVERIFY(!m_worker->isUnanswered());
    const QStringList after = eventsStartingWith(recorder.events, QStringLiteral("status:"));
    QCOMPARE(after.size(), 3);
    QCOMPARE(after.last(), statuses.first());
    const QString againLog = QStringLiteral("log:msg Info : Worker : read settings : %1 answers again").arg(name);
    QCOMPARE(recorder.count(againLog), 1);
    QCOMPARE(recorder.count(noAnswerLog), 1);
    QVERIFY(recorder.events.indexOf(againLog) > first);
}

// A sensor that answered falls silent: a read of the user's that nothing
// answers says so as at connect, and the pass asks again rather than end as
// if it had read the settings, until the sensor answers again.
void TestReadPass::rereadOfSilentSensorSaysNoAnswer()
{
    // It streams on: what it streams is not shown while the pass repeats.
    m_sensor->startStream(standin::Protocol::BinaryData, 50);
    SignalRecorder recorder(m_worker);
    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    QSignalSpy stale(m_worker, &Worker::signalOutputStale);
    const QString name = m_sensor->portName();
    m_worker->openSerialPort(serialSettings(name));
    CLOCK_TRY_VERIFY(m_worker, done.size() == 1, 15000);
    // The pass's last answer comes after it ended.
    CLOCK_TRY_COMPARE(m_worker, m_worker->factorySettings().appv, QStringLiteral("2.4.1"), 5000);
    const QString connected = eventsStartingWith(recorder.events, QStringLiteral("status:")).value(0);
    QVERIFY(connected.startsWith(QStringLiteral("status:Connected to ") + name));

    m_sensor->setSilent(true);
    m_sensor->clearReceived();
    const qsizetype from = recorder.events.size();
    m_worker->readUserSettings();
    const int passLength = int(wire::readPassCommands.size());
    CLOCK_TRY_VERIFY(m_worker, m_sensor->receivedLines().size() >= passLength, 15000);
    CLOCK_TRY_COMPARE(m_worker, eventsStartingWith(recorder.events, QStringLiteral("status:"), from),
                      QStringList{QStringLiteral("status:No answer from ") + name}, 5000);
    // It goes on asking.
    CLOCK_TRY_VERIFY(m_worker, m_sensor->receivedLines().size() >= 2 * passLength + 2, 15000);
    const QString noAnswerLog = QStringLiteral("log:msg Error : Worker : read settings : No answer from ") + name;
    QCOMPARE(recorder.count(noAnswerLog), 1);
    const QStringList silent = recorder.events.mid(from);
    QCOMPARE(silent.count(QStringLiteral("readDone")), 0);
    QVERIFY(!silent.contains(QStringLiteral("enableAllButtons:1")));
    QVERIFY(m_worker->isUnanswered());
    QVERIFY(m_worker->readFlag());
    // The read-outs are told, once, that they hold old values.
    QCOMPARE(stale.size(), 1);
    QCOMPARE(stale.at(0).at(0).toBool(), true);

    m_sensor->setSilent(false);
    CLOCK_TRY_VERIFY(m_worker, recorder.events.mid(from).contains(QStringLiteral("readDone")), 15000);
    QCOMPARE(eventsStartingWith(recorder.events, QStringLiteral("status:"), from).last(), connected);
    QVERIFY(!m_worker->isUnanswered());
    QCOMPARE(stale.size(), 2);
    QCOMPARE(stale.at(1).at(0).toBool(), false);
}

void TestReadPass::stoppedStreamIsSaid_data()
{
    QTest::addColumn<int>("rateHz");
    QTest::addColumn<int>("silenceMs"); // how long a silence goes unremarked
    QTest::newRow("100 Hz: two seconds") << 100 << 2000;
    QTest::newRow("1 Hz: five periods") << 1 << 5000;
}

// The sensor stops streaming while it stays connected: once the silence is
// longer than a few periods (and 2 s), the status says since when no data
// arrive, the event log says it once, and both say when the data come back.
void TestReadPass::stoppedStreamIsSaid()
{
    QFETCH(int, rateHz);
    QFETCH(int, silenceMs);
    // The stand-in's own stream keeps real time; the frames come here at the
    // rate on the worker's clock, and the sensor answers that rate.
    m_sensor->startStream(standin::Protocol::BinaryData, rateHz);
    m_sensor->stopStream();
    bool streaming = true;
    qint64 nextFrameMs = 0;
    LinkClock *clock = m_worker->clock();
    const auto feed = [&] {
        if (!streaming || clock->elapsedMs() < nextFrameMs)
            return;
        nextFrameMs = clock->elapsedMs() + 1000 / rateHz;
        const double t = clock->elapsedMs() / 1000.0;
        m_sensor->sendRaw(standin::buildBinaryDataFrame(standin::binaryDataFloats(StandinSensor::motionAt(t))));
    };
    SignalRecorder recorder(m_worker);
    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    QSignalSpy samples(m_worker, &Worker::signalDispalyOutputData);
    QSignalSpy stale(m_worker, &Worker::signalOutputStale);
    const QString name = m_sensor->portName();
    m_worker->openSerialPort(serialSettings(name));
    CLOCK_TRY_VERIFY(m_worker, (feed(), done.size() == 1), 15000);
    samples.clear();
    CLOCK_TRY_VERIFY(m_worker, (feed(), samples.size() >= 2), 5000);
    QCOMPARE(stale.size(), 0);
    const QString connected = eventsStartingWith(recorder.events, QStringLiteral("status:")).value(0);

    streaming = false;
    const QTime stopped = clock->now().toLocalTime().time();
    const qint64 stoppedMs = clock->elapsedMs();
    CLOCK_TRY_VERIFY(m_worker, stale.size() == 1, silenceMs + 5000);
    // Not before the silence is long enough.
    const qint64 silence = clock->elapsedMs() - stoppedMs;
    QVERIFY2(silence >= silenceMs, qPrintable(QString::number(silence)));
    QCOMPARE(stale.at(0).at(0).toBool(), true);
    const QString since = stale.at(0).at(1).toString();
    const QTime sinceTime = QTime::fromString(since, QStringLiteral("HH:mm:ss"));
    QVERIFY2(sinceTime.isValid(), qPrintable(since));
    QVERIFY2(qAbs(sinceTime.secsTo(stopped)) <= 2, qPrintable(since));
    QVERIFY(m_worker->isStreamStale());

    const QString text = QStringLiteral("No data from %1 since %2").arg(name, since);
    m_worker->advanceClock(1000);
    QCOMPARE(eventsStartingWith(recorder.events, QStringLiteral("status:")).last(), QStringLiteral("status:") + text);
    QCOMPARE(recorder.countStartingWith(QStringLiteral("log:msg Error : Worker : readSerialData : No data from ")), 1);
    QCOMPARE(recorder.count(QStringLiteral("log:msg Error : Worker : readSerialData : ") + text), 1);

    streaming = true;
    CLOCK_TRY_VERIFY(m_worker, (feed(), stale.size() == 2), 10000);
    QCOMPARE(stale.at(1).at(0).toBool(), false);
    QCOMPARE(eventsStartingWith(recorder.events, QStringLiteral("status:")).last(), connected);
    QCOMPARE(recorder.count(QStringLiteral("log:msg Info : Worker : readSerialData : data from %1 again").arg(name)), 1);
    QVERIFY(!m_worker->isStreamStale());
}

// A device read on one port says nothing about what a new connect finds.
void TestReadPass::newPortDropsLastIdentity()
{
    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    QSignalSpy buttons(m_worker, &Worker::enableAllButtons);
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    CLOCK_TRY_VERIFY(m_worker, done.size() == 1, 15000);
    CLOCK_TRY_COMPARE(m_worker, m_worker->factorySettings().appv, QStringLiteral("2.4.1"), 5000);
    m_worker->closeSerialPort();

    StandinSensor silent;
    QVERIFY(silent.start());
    silent.setSilent(true);
    done.clear();
    buttons.clear();
    m_worker->openSerialPort(serialSettings(silent.portName()));
    QVERIFY(m_worker->isSerialConnected());
    const FactorySettingsT &id = m_worker->factorySettings();
    for (const QString &field : {id.partNr, id.serialNr, id.serialId, id.hardwareId, id.fwv, id.appv})
        QVERIFY(field.isEmpty());
    QVERIFY(m_worker->firmwareVersion().text().isEmpty());

    // Past a whole pass: nothing ends it, and no button comes on for the silent port.
    const int passLength = int(wire::readPassCommands.size());
    CLOCK_TRY_VERIFY(m_worker, silent.receivedLines().size() > passLength + 2, 15000);
    QCOMPARE(done.size(), 0);
    for (const auto &args : buttons)
        QVERIFY(!args.at(0).toBool());
    QVERIFY(m_worker->readFlag());
}

// Overlong lines overflow the buffer: one note in the status, gone once the
// pass that the overflow armed has completed.
void TestReadPass::overflowNoteEndsWithPass()
{
    SignalRecorder recorder(m_worker);
    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    CLOCK_TRY_VERIFY(m_worker, done.size() == 1, 15000);

    m_sensor->sendRaw(QByteArray(4 * Worker::RxBufferLimit, 'x'));
    CLOCK_TRY_VERIFY(m_worker, done.size() == 2, 15000);
    const QStringList statuses = eventsStartingWith(recorder.events, QStringLiteral("status:"));
    QCOMPARE(statuses.size(), 3);
    QVERIFY(statuses.at(0).startsWith(QStringLiteral("status:Connected to ")));
    QCOMPARE(statuses.at(1), QStringLiteral("status:Rx Buffer Overflow"));
    QCOMPARE(statuses.at(2), statuses.at(0));
}

QTEST_GUILESS_MAIN(TestReadPass)
#include "tst_readpass.moc"
