// The sensor's output stream over the Ethernet link, end to end against the
// UDP stand-in sensor: what is decoded, from whom, the data log of every
// datagram, and a stream unlike the settings shown.
//
// The cases run in a network namespace of their own (see ethfixture.h);
// where no namespace can be made they are skipped.

#include "ethfixture.h"

#include <functional>

class TestEthernetStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // The link end to end over 127.0.0.1
    void outputStream_data();
    void outputStream();
    void outputDatagramSizes_data();
    void outputDatagramSizes();
    void onlyTheSensorsFramesDecoded_data();
    void onlyTheSensorsFramesDecoded();
    void undecodedDataToldAsSuch();
    void streamToAnotherMachine();
    void dataSocketBoundWhenScanningEnds();
    void dataLogKeepsEveryDatagram_data();
    void dataLogKeepsEveryDatagram();
    void sensorBackAtNewAddressAskedAtOnce();

    // A stream unlike the settings shown, over a veth pair
    void streamUnlikeTheSettingsShownIsReadAgain_data();
    void streamUnlikeTheSettingsShownIsReadAgain();
};

void TestEthernetStream::initTestCase()
{
    qRegisterMetaType<FactorySettingsT>();
    qRegisterMetaType<OutputDataType>();
    qRegisterMetaType<OutputProtocolType>();
    if (!g_isolated)
        qWarning("No network namespace: the end-to-end cases are skipped");
}

void TestEthernetStream::outputStream_data()
{
    QTest::addColumn<int>("payload");
    QTest::newRow("BinaryData (ETH)") << 0;
    QTest::newRow("BinaryData, the serial frame") << 18;
    QTest::newRow("EulerB") << 9;
    QTest::newRow("Fansweep, 9-byte datagrams") << 21;
    QTest::newRow("no Ethernet protocol") << 22;
}

void TestEthernetStream::outputStream()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(int, payload);

    EthParties parties;
    auto &[sensor, w, rec] = parties;
    sensor.settings().payloadProtocol = quint16(payload);
    START_LINK(parties);
    QCOMPARE(w.ethPayloadProtocol(), uint16_t(payload));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logName = dir.filePath(QStringLiteral("eth.txt"));
    w.startDataLogging(true, logName);
    QVERIFY(w.isLogging());

    QSignalSpy shown(&w, &Worker::signalDispalyOutputData);
    QElapsedTimer clock;
    clock.start();
    sensor.startStream(100); // twice the tick rate
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 10, 10000);
    const qint64 elapsedMs = clock.elapsed();
    const int shownCount = int(shown.count());
    sensor.stopStream();
    // Every datagram sent has reached the console, and so the log.
    QTRY_COMPARE(rec.countStartingWith("console2:"), int(sensor.streamed().size()));
    w.startDataLogging(false, QString());

    // At most one sample per 50 ms tick, though two arrive per tick.
    QVERIFY2(shownCount <= elapsedMs / 45 + 2,
             qPrintable(QStringLiteral("%1 samples shown in %2 ms").arg(shownCount).arg(elapsedMs)));
    const QList<QByteArray> streamed = sensor.streamed();
    QVERIFY(streamed.size() > shownCount);

    // Every datagram is one lower-case hex line in the log and the console;
    // without an Ethernet protocol to decode it the console's line is empty,
    // while the log still keeps the datagram.
    QFile log(logName);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QByteArray expected;
    QStringList console;
    for (const QByteArray &d : streamed) {
        expected += d.toHex() + "\r\n";
        console << QStringLiteral("console2:")
                       + QString::fromLatin1(payload > int(LastPredefinedProtocol) ? QByteArray() : d.toHex())
                       + QStringLiteral("\r\n");
    }
    QCOMPARE(text, expected);
    QCOMPARE(text, text.toLower());
    QCOMPARE(rec.startingWith("console2:"), console);

    // Each shown sample is the decoding of a datagram that was sent, newer each time.
    int previous = -1;
    for (int i = 0; i < shownCount; ++i) {
        const auto sample = shown.at(i).at(0).value<OutputDataType>();
        const auto record = shown.at(i).at(1).value<OutputProtocolType>();
        QCOMPARE(record.value, uint32_t(payload));
        if (payload > int(LastPredefinedProtocol)) {
            QCOMPARE(sample.data, OutputDataType().data); // nothing decoded
            continue;
        }
        int found = -1;
        for (int n = previous + 1; n < streamed.size() && found < 0; ++n) {
            OutputDataType want;
            uint8_t flags[4] = {};
            // A BinaryData frame's floats follow its marker.
            const QByteArray frame = payload == ProtoBinaryData ? streamed.at(n).mid(10) : streamed.at(n);
            QVERIFY(decodeFrame(uint8_t(payload), frame, payload == 9, want, flags));
            if (want.data == sample.data) {
                found = n;
                QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.dataFlg), 4),
                         QByteArray(reinterpret_cast<const char *>(flags), 4));
            }
        }
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("shown sample %1 was never sent").arg(i)));
        previous = found;
    }
}

void TestEthernetStream::outputDatagramSizes_data()
{
    QTest::addColumn<int>("payload");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("BinaryData (ETH): more than 9 bytes")
        << 0 << QStringList("console2:010aff00000000000000\r\n");
    // A Fansweep frame is 9 bytes long.
    QTest::newRow("Fansweep: 9 bytes too")
        << 21 << QStringList{"console2:010aff000000000000\r\n", "console2:010aff00000000000000\r\n"};
}

void TestEthernetStream::outputDatagramSizes()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(int, payload);
    QFETCH(QStringList, shown);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    sensor.settings().payloadProtocol = quint16(payload);
    START_LINK(parties);

    QUdpSocket source;
    QVERIFY(source.bind(Loopback, 0));
    rec.events.clear();
    source.writeDatagram(QByteArray::fromHex("010aff0000000000"), Loopback, w.localDataPort()); // 8 bytes
    source.writeDatagram(QByteArray::fromHex("010aff000000000000"), Loopback, w.localDataPort()); // 9 bytes
    source.writeDatagram(QByteArray::fromHex("010aff00000000000000"), Loopback, w.localDataPort()); // 10 bytes
    QTRY_COMPARE_WITH_TIMEOUT(rec.countStartingWith("console2:"), shown.size(), 5000);
    QTest::qWait(100);
    QCOMPARE(rec.startingWith("console2:"), shown);
}

// Junk from the sensor reaches the console and the data log but never the
// sample; a frame from another sensor streaming to the same port reaches
// none of them, and the console says once that it was not taken.
void TestEthernetStream::onlyTheSensorsFramesDecoded_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("decoded");

    std::array<float, 18> values{};
    values.fill(1.5f);
    const QByteArray frame = standin::buildBinaryDataFrame(values);
    const QByteArray junk = noiseBytes(1400);
    QByteArray badCheck = frame;
    badCheck[82] = char(badCheck.at(82) ^ 0x40);
    QTest::newRow("a frame from the sensor") << "127.0.0.1" << frame << true;
    QTest::newRow("a frame from another address") << "127.0.0.2" << frame << false;
    QTest::newRow("1400 bytes of junk from the sensor") << "127.0.0.1" << junk << false;
    QTest::newRow("82 bytes of junk from the sensor") << "127.0.0.1" << junk.left(82) << false;
    QTest::newRow("a frame with a wrong check byte") << "127.0.0.1" << badCheck << false;
    QTest::newRow("a frame and junk behind it") << "127.0.0.1" << frame + junk.left(100) << false;
}

void TestEthernetStream::onlyTheSensorsFramesDecoded()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(QString, from);
    QFETCH(QByteArray, datagram);
    QFETCH(bool, decoded);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);
    QCOMPARE(w.ethPayloadProtocol(), uint16_t(0));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logName = dir.filePath(QStringLiteral("eth.txt"));
    w.startDataLogging(true, logName);
    QSignalSpy shown(&w, &Worker::signalDispalyOutputData);
    const OutputDataType before = w.currentSample();

    QUdpSocket source;
    QVERIFY(source.bind(QHostAddress(from), 0));
    rec.events.clear();
    QCOMPARE(source.writeDatagram(datagram, Loopback, w.localDataPort()), qint64(datagram.size()));
    QFile log(logName);
    if (QHostAddress(from) != Loopback) {
        // Another device: not shown, not logged, no sample, not even the last one again.
        QTRY_COMPARE_WITH_TIMEOUT(rec.startingWith("console0:"),
                                  QStringList("console0:UDP : 1 datagram from " + from
                                              + " not taken, not the connected sensor\r\n"),
                                  5000);
        QTest::qWait(300); // six ticks, each of which could show a sample
        w.startDataLogging(false, QString());
        QCOMPARE(rec.countStartingWith("console2:"), 0);
        QVERIFY(shown.isEmpty());
        QCOMPARE(w.currentSample().data, before.data);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(rec.countStartingWith("console2:"), 1, 5000);
    if (decoded)
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 5000);
    else
        QTest::qWait(300); // six ticks, each of which could show a sample
    w.startDataLogging(false, QString());

    // The sensor's datagrams are shown and logged as ever, whatever they are.
    QCOMPARE(rec.startingWith("console2:"), QStringList("console2:" + QString::fromLatin1(datagram.toHex()) + "\r\n"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), datagram.toHex() + "\r\n");

    if (decoded) {
        const OutputDataType sample = shown.last().at(0).value<OutputDataType>();
        QCOMPARE(sample[OutputDataType::Roll], QStringLiteral("+01.50"));
        QCOMPARE(sample[OutputDataType::AccZ], QStringLiteral("+1.5000"));
    } else {
        // Nothing decoded, no sample: the last one shown again would draw a
        // flat line on the charts and keep the instruments looking live.
        QVERIFY(shown.isEmpty());
        QCOMPARE(w.currentSample().data, before.data);
    }
}

// The sensor's datagrams arrive but decode to nothing: the status and the
// event log say so, not "no data", and the read-outs hold old values until
// its frames decode again.
void TestEthernetStream::undecodedDataToldAsSuch()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);
    QCOMPARE(w.ethPayloadProtocol(), uint16_t(0));
    rec.events.clear();

    QUdpSocket source;
    QVERIFY(source.bind(Loopback, 0));
    const auto sendEvery50Ms = [&](const QByteArray &datagram, const std::function<bool()> &until) {
        for (int i = 0; i < 200 && !until(); ++i) {
            source.writeDatagram(datagram, Loopback, w.localDataPort());
            QTest::qWait(50);
        }
        return until();
    };
    const QString notFrames = QStringLiteral("Data from the sensor at 127.0.0.1 are not BinaryData (ETH) frames");
    QVERIFY(sendEvery50Ms(noiseBytes(82), [&] { return rec.events.contains("eth:" + notFrames); }));
    QCOMPARE(rec.startingWith("stale:"), QStringList("stale:1"));
    QVERIFY(rec.events.contains("log:msg Error : Worker : UDP stream : " + notFrames));
    for (const QString &e : rec.startingWith("eth:"))
        QVERIFY2(!e.contains(QStringLiteral("No data")), qPrintable(e));

    // Its frames decode again: fresh read-outs, and it is said once.
    std::array<float, 18> values{};
    values.fill(1.5f);
    QVERIFY(sendEvery50Ms(standin::buildBinaryDataFrame(values),
                          [&] { return rec.startingWith("eth:").last() == QStringLiteral("eth:Connected"); }));
    QCOMPARE(rec.startingWith("stale:"), QStringList({"stale:1", "stale:0"}));
    QCOMPARE(rec.startingWith("log:msg Info : Worker : UDP stream : data from"),
             QStringList("log:msg Info : Worker : UDP stream : data from the sensor at 127.0.0.1 again"));
}

// A sensor that streams to another machine: the status says where, the
// event log says it once, the link stays (no scan after scan), and an Apply
// points the stream back.
void TestEthernetStream::streamToAnotherMachine()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 20);
    sensor.settings().destinationIp = {10, 9, 9, 9}; // held by nothing here: the stand-in refuses to send there
    START_LINK(parties);
    const QString elsewhere = QStringLiteral("eth:Sensor streams to 10.9.9.9:8080, which is not this machine");
    LINK_TRY_COMPARE(w, rec.startingWith("eth:").last(), elsewhere, 5000);

    // Well past the watchdog's 100 ticks of the stream it would be waiting for.
    sensor.startStream(50);
    const qint64 from = w.clock()->elapsedMs();
    LINK_TRY_VERIFY(w, w.clock()->elapsedMs() - from >= 8000 && sensor.refusedSends() >= 100, 30000);
    sensor.stopStream();
    QVERIFY(!w.isScanning());
    QCOMPARE(rec.count("eth:Reset Conecction"), 1); // the rebind after the first answer only
    QVERIFY(rec.events.lastIndexOf("eth:Scaning For IMU") < rec.events.indexOf("eth:Reset Conecction"));
    QCOMPARE(rec.startingWith("eth:").last(), elsewhere);
    QCOMPARE(rec.startingWith("log:msg Error"),
             QStringList("log:msg Error : Worker : UDP stream : the sensor streams to 10.9.9.9:8080, which is not this "
                         "machine"));

    standin::EthSettings back = sensor.settings();
    back.destinationIp = {127, 0, 0, 1};
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), standin::buildSettingsDatagram(back, 9), 0);
    LINK_TRY_COMPARE(w, rec.startingWith("eth:").last(), QStringLiteral("eth:Connected; Ethernet settings applied"),
                     5000);
    sensor.startStream(50);
    LINK_TRY_VERIFY(w, rec.countStartingWith("console2:") >= 5, 5000);
    sensor.stopStream();
}

void TestEthernetStream::dataSocketBoundWhenScanningEnds()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);

    // The link falls back to scanning, and an Interface Apply without an
    // address or port change ends it before the next discovery round.
    QObject context;
    connect(&w, &Worker::showEthernetStatusMessage, &context, [&w](const QString &text) {
        if (text.startsWith(QLatin1String("Waiting for the sensor")) && w.isScanning())
            w.scanVexloIMUSlot(false);
    });
    sensor.clearReceived();
    rec.events.clear();
    w.scanVexloIMUSlot(true);
    QTRY_VERIFY_WITH_TIMEOUT(rec.countStartingWith("eth:Waiting for the sensor at 127.0.0.1") > 0, 5000);
    QVERIFY(!w.isScanning());

    // The stream reaches the console again.
    sensor.startStream(50);
    QTRY_VERIFY_WITH_TIMEOUT(rec.countStartingWith("console2:") >= 5, 10000);
    sensor.stopStream();
    QVERIFY(sensor.received(Kind::Discovery).isEmpty());
}

// The data log records every datagram of the linked sensor through an
// Apply and the search after it, whichever of our sockets it arrives on:
// a port the sensor is told to stream to is listened on before it is told,
// the old one is read until the data arrive on the new one, and a stream
// to a port of its own is read while the link searches. An Apply that is
// answered leaves no error in the event log.
void TestEthernetStream::dataLogKeepsEveryDatagram_data()
{
    QTest::addColumn<quint16>("streamPort"); // the port the Apply points the stream to
    QTest::addColumn<bool>("searchAnswered"); // the search after the Apply finds the sensor
    QTest::newRow("Apply that changes nothing") << quint16(8080) << true;
    QTest::newRow("Apply that moves the stream to another port") << quint16(8095) << true;
    QTest::newRow("stream on another port, search goes on") << quint16(8095) << false;
}

void TestEthernetStream::dataLogKeepsEveryDatagram()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(quint16, streamPort);
    QFETCH(bool, searchAnswered);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 5);
    START_LINK(parties);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logName = dir.filePath(QStringLiteral("eth.txt"));
    w.startDataLogging(true, logName);
    rec.events.clear();

    sensor.startStream(500);
    LINK_TRY_VERIFY(w, sensor.streamed().size() >= 100, 5000);
    // What the window sends on an Interface Apply.
    standin::EthSettings wanted = sensor.settings();
    wanted.destinationPort = streamPort;
    if (!searchAnswered)
        sensor.setAnswerRequests(false);
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), standin::buildSettingsDatagram(wanted, 0x77), 0);
    if (streamPort != w.localDataPort())
        w.resetUdpSocketSlot(streamPort);
    w.scanVexloIMUSlot(true);
    LINK_TRY_COMPARE(w, sensor.settings().destinationPort, streamPort, 5000);
    if (searchAnswered) {
        LINK_TRY_VERIFY(w, !w.isScanning() && !w.isSetPending(), 5000);
    } else {
        QVERIFY(w.isScanning());
    }
    const qsizetype sent = sensor.streamed().size();
    LINK_TRY_VERIFY(w, sensor.streamed().size() >= sent + 300, 15000);
    QCOMPARE(w.isScanning(), !searchAnswered);
    sensor.stopStream();
    // No read was refused on the way: the link read the sensor only once it had it.
    QCOMPARE(rec.startingWith("log:msg Error : Worker : UDP sendGetCmdDatagram"), QStringList());
    if (searchAnswered)
        QCOMPARE(rec.startingWith("log:msg Error"), QStringList());

    verifyDataLog(w, logName, sensor.streamed());
}

// The sensor comes back within a second at another address and streams to
// us from there: it is asked at once who it is, the link follows it, and the
// data log misses none of its datagrams.
void TestEthernetStream::sensorBackAtNewAddressAskedAtOnce()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 5);
    START_LINK(parties);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logName = dir.filePath(QStringLiteral("eth.txt"));
    w.startDataLogging(true, logName);

    sensor.startStream(500);
    LINK_TRY_VERIFY(w, sensor.streamed().size() >= 100, 5000);
    rec.events.clear();
    sensor.stop();
    const qint64 stopped = w.clock()->elapsedMs();
    const QHostAddress moved(QStringLiteral("127.0.0.2"));
    StandinUdpSensor back;
    back.settings() = sensor.settings();
    back.settings().ip = {127, 0, 0, 2};
    QVERIFY(back.start(moved));
    back.startStream(500);
    LINK_TRY_COMPARE(w, w.linkSource(), moved, 5000);
    // Well before the watchdog would have missed the sensor.
    const qint64 followed = w.clock()->elapsedMs() - stopped;
    QVERIFY2(followed < 3000, qPrintable(QString::number(followed)));
    QVERIFY(!w.isScanning());
    LINK_TRY_VERIFY(w, back.streamed().size() >= 500, 15000);
    back.stopStream();
    QVERIFY(rec.events.contains("log:msg Info : Worker : UDP scan : the sensor at 127.0.0.1 (serial number "
                                "312401154711) answers again, now at 127.0.0.2"));
    QCOMPARE(rec.startingWith("searching:"), QStringList());
    LINK_TRY_VERIFY(w, rec.countStartingWith("console2:") > 0, 5000);

    verifyDataLog(w, logName, sensor.streamed() + back.streamed());
}

// A sensor that restarts with other settings (another rate, another
// protocol) is read again as soon as its stream shows it, and the event log
// says why.
void TestEthernetStream::streamUnlikeTheSettingsShownIsReadAgain_data()
{
    QTest::addColumn<int>("rateHz");
    QTest::addColumn<int>("payload");
    QTest::addColumn<QString>("why");
    QTest::newRow("100 Hz where 10 are shown")
        << 100 << 0 << "datagrams a second, the output frequency shown is 10 Hz"; // "about N": as measured
    QTest::newRow("another protocol") << 10 << 3 << "its datagrams are no frames of the Ethernet protocol shown (device value 0)";
}

void TestEthernetStream::streamUnlikeTheSettingsShownIsReadAgain()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(int, rateHz);
    QFETCH(int, payload);
    QFETCH(QString, why);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    sensor.settings().frequency = 10;
    sensor.settings().flags = 0x04; // invert yaw
    START_LINK(parties);
    QTRY_COMPARE(UserSettings.outputFrequency.load(), 10u);
    sensor.startStream(10);
    QTest::qWait(2500);
    QCOMPARE(rec.countStartingWith("log:msg Info : Worker : UDP stream : the stream does not match"), 0);

    // Restarted with other settings, without a word.
    sensor.stopStream();
    sensor.clearReceived();
    rec.events.clear();
    sensor.settings().frequency = quint16(rateHz);
    sensor.settings().payloadProtocol = quint16(payload);
    sensor.settings().flags = 0;
    sensor.startStream(rateHz);
    const QString said = "log:msg Info : Worker : UDP stream : the stream does not match the settings shown, ";
    const auto lines = [&] {
        QStringList out;
        for (const QString &e : rec.startingWith(said))
            if (e.endsWith(why + " : reading the settings again"))
                out << e;
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("flags:0"), 5000);
    QVERIFY(!sensor.received(Kind::Read).isEmpty());
    QCOMPARE(UserSettings.outputFrequency.load(), uint32_t(rateHz));
    QTest::qWait(1500);
    sensor.stopStream();
    QCOMPARE(rec.startingWith(said), lines());
    QCOMPARE(lines().size(), 1);
}

QTEST_GUILESS_MAIN(TestEthernetStream)

#include "tst_ethernetstream.moc"
