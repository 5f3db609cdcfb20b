// The Ethernet link among several hosts: a sensor that moves or is lost and
// comes back elsewhere, other hosts, adapters and subnets, several sensors
// and the one the user chooses, Applies and their verdicts, and the stand-in
// program as a person runs it.
//
// The cases run in a network namespace of their own (see ethfixture.h),
// some over a veth pair; where no namespace can be made they are skipped.

#include "ethfixture.h"
#include "standinprogram.h"

class TestEthernetSensors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // A sensor that moves, other hosts, adapters, the stand-in program
    void unaskedMoveWaitsForASecondAnswer_data();
    void unaskedMoveWaitsForASecondAnswer();
    void anotherHostChangesNothing_data();
    void anotherHostChangesNothing();
    void lostSensorBackAtAnotherAddress();
    void linkFollowsNewSensorAddress();
    void discoveryFallsBackToBroadcast();
    void adapterAndSubnetOnInterfaces();
    void subnetCheckOfTheSensorFound_data();
    void subnetCheckOfTheSensorFound();
    void standinOnAdapterStaysOnThisMachine();
    void standinMutedOnBothSides();

    // Several sensors on one network, over a veth pair
    void twoSensorsTheUserChooses();
    void applyByBroadcastRefusedWhileAnotherSensorIsSeen();
    void readNothingAnswersIsSaid();
    void twoStandinProgramsAreTwoSensors();
};

void TestEthernetSensors::initTestCase()
{
    qRegisterMetaType<FactorySettingsT>();
    qRegisterMetaType<OutputDataType>();
    qRegisterMetaType<OutputProtocolType>();
    if (!g_isolated)
        qWarning("No network namespace: the end-to-end cases are skipped");
}

// An answer from the sensor's address that names another device port and
// stream target than the sensor's last answer, with no set command of ours
// asking for it, moves nothing until the next answer, asked for at once,
// says the same. Requests keep going where the sensor's datagrams come from.
void TestEthernetSensors::unaskedMoveWaitsForASecondAnswer_data()
{
    QTest::addColumn<bool>("sensorMoves"); // else one stray answer names the move
    QTest::newRow("one stray answer") << false;
    QTest::newRow("the sensor moved") << true;
}

void TestEthernetSensors::unaskedMoveWaitsForASecondAnswer()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(bool, sensorMoves);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);
    // Where the stray answer would send the link's requests.
    QUdpSocket elsewhere;
    QVERIFY(elsewhere.bind(QHostAddress(QStringLiteral("127.0.0.9")), 8099));
    QSignalSpy shown(&w, &Worker::signalDispalyOutputData);
    sensor.startStream(50);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 3, 5000);
    sensor.clearReceived();
    rec.events.clear();

    const QString held = "log:msg Info : Worker : processUdpCmdDatagrams : the sensor reports device port %1 and its "
                         "stream to %2:%3, taken once its next answer agrees";
    if (sensorMoves) {
        sensor.settings().destinationPort = 8097;
        w.readUserSettings();
        QTRY_COMPARE_WITH_TIMEOUT(w.localDataPort(), quint16(8097), 5000);
        // Two reads: the one asked for, and the one that confirmed the move.
        QCOMPARE(sensor.received(Kind::Read).size(), 2);
        QCOMPARE(rec.startingWith(held.left(60)), QStringList(held.arg(8088).arg("127.0.0.1").arg(8097)));
        // The stream is read on its new port.
        const qsizetype before = shown.count();
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= before + 5, 5000);
        QVERIFY(rec.countStartingWith("console2:") >= 5);
    } else {
        standin::EthSettings stray = sensor.settings();
        stray.ip = {127, 0, 0, 9};
        stray.destinationIp = {127, 0, 0, 9};
        stray.devicePort = 8099;
        stray.destinationPort = 9118;
        QUdpSocket sameAddress;
        QVERIFY(sameAddress.bind(Loopback, 0));
        const QByteArray answer = standin::buildSettingsAnswer(stray);
        QCOMPARE(sameAddress.writeDatagram(answer, Loopback, w.localDataPort()), qint64(answer.size()));
        // Asked again at once, at the sensor's own address; its answer says
        // nothing moved.
        QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Read).size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rec.countStartingWith("console1:"), 2, 5000);
        QCOMPARE(rec.startingWith(held.left(60)), QStringList(held.arg(8099).arg("127.0.0.9").arg(9118)));
        const qsizetype before = shown.count();
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= before + 10, 5000);
        QCOMPARE(w.localDataPort(), quint16(8080));
        QCOMPARE(w.devicePort(), quint16(8088));
        QVERIFY(!rec.events.contains("eth:Reset Conecction"));
        for (const QString &port : rec.startingWith("localPort:"))
            QCOMPARE(port, QStringLiteral("localPort:8080"));
        // The next read, too, goes to the sensor.
        w.readUserSettings();
        QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Read).size(), 2, 5000);
        QCOMPARE(w.sensorAddress(), Loopback);
        QVERIFY(!elsewhere.hasPendingDatagrams());
    }
    sensor.stopStream();
}

// The link belongs to the sensor whose answer ended the scan: a settings
// answer from any other host (a second sensor answering the discovery late,
// anything sent to our data port) is shown and logged, and changes nothing.
void TestEthernetSensors::anotherHostChangesNothing_data()
{
    QTest::addColumn<QByteArray>("ip");
    QTest::addColumn<int>("devicePort");
    QTest::addColumn<int>("destinationPort");
    QTest::newRow("a second sensor") << QByteArray("127.0.0.2") << 8088 << 8080;
    QTest::newRow("another host moving the data port") << QByteArray("127.0.0.2") << 8088 << 8099;
    QTest::newRow("another host naming the sensor's address") << QByteArray("127.0.0.1") << 8090 << 8099;
}

void TestEthernetSensors::anotherHostChangesNothing()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(QByteArray, ip);
    QFETCH(int, devicePort);
    QFETCH(int, destinationPort);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);
    QSignalSpy shown(&w, &Worker::signalDispalyOutputData);
    sensor.startStream(50);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 3, 5000);

    standin::EthSettings other = sensor.settings();
    const QList<QByteArray> octets = ip.split('.');
    for (size_t i = 0; i < 4; ++i)
        other.ip[i] = quint8(octets.at(qsizetype(i)).toUInt());
    other.devicePort = quint16(devicePort);
    other.destinationPort = quint16(destinationPort);
    other.serial = 999;
    QUdpSocket otherHost;
    QVERIFY(otherHost.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    rec.events.clear();
    QCOMPARE(otherHost.writeDatagram(standin::buildSettingsAnswer(other), Loopback, w.localDataPort()),
             qint64(standin::buildSettingsAnswer(other).size()));

    const QString consoleLine = QStringLiteral("console1:$TALVEN#ANS#%1 @ %2 -> %3 from 127.0.0.2, not the connected sensor\r\n")
                                    .arg(QString::fromLatin1(ip))
                                    .arg(devicePort)
                                    .arg(destinationPort);
    QTRY_COMPARE_WITH_TIMEOUT(rec.countStartingWith("console1:"), 1, 5000);
    // Ticks go by with the sensor's samples still shown: nothing was rebound.
    const qsizetype before = shown.count();
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= before + 10, 5000);
    sensor.stopStream();
    QCOMPARE(w.sensorAddress(), Loopback);
    QCOMPARE(w.devicePort(), quint16(8088));
    QCOMPARE(w.localDataPort(), quint16(8080));
    QCOMPARE(w.factorySettings().serialId, QStringLiteral("4711"));
    for (const char *prefix : {"imuPort:", "localPort:", "imuIp:", "identity:", "eth:"})
        QCOMPARE(rec.startingWith(QString::fromLatin1(prefix)), QStringList());
    QCOMPARE(rec.startingWith("console1:"), QStringList(consoleLine));
    QVERIFY(rec.events.contains(
        "log:msg Info : Worker : UDP settings answer not taken : from 127.0.0.2, the link is to 127.0.0.1"));

    // Applies still go to the sensor, and nothing to the other host.
    sensor.clearReceived();
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), standin::buildSettingsDatagram(sensor.settings(), 7), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSetPending(), 5000);
    QCOMPARE(sensor.received(Kind::Settings).size(), 1);
    QVERIFY(!otherHost.hasPendingDatagrams());
}

// The lost sensor, known by its serial number, answers from another
// address: the link follows it, and the event log says where it is now.
void TestEthernetSensors::lostSensorBackAtAnotherAddress()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 20);
    START_LINK(parties);
    const QString awaited = QStringLiteral("the sensor at 127.0.0.1 (serial number 312401154711)");

    sensor.stop(); // switched off
    LINK_TRY_VERIFY(w, w.isScanning(), 15000);
    rec.events.clear();
    // Back with the same identity at another address.
    const QHostAddress moved(QStringLiteral("127.0.0.2"));
    StandinUdpSensor back;
    back.settings() = sensor.settings();
    back.settings().ip = {127, 0, 0, 2};
    QVERIFY(back.start(moved));
    QUdpSocket answers;
    QVERIFY(answers.bind(moved, 0));
    QTimer answering;
    connect(&answering, &QTimer::timeout, &answers,
            [&] { answers.writeDatagram(standin::buildSettingsAnswer(back.settings()), Loopback, 8080); });
    answering.start(250);
    LINK_TRY_VERIFY(w, !w.isScanning(), 5000);
    answering.stop();
    QCOMPARE(w.linkSource(), moved);
    QCOMPARE(rec.startingWith("log:msg Info : Worker : UDP scan"),
             QStringList("log:msg Info : Worker : UDP scan : " + awaited + " answers again, now at 127.0.0.2"));
}

// A new fixed address applied to the sensor: the link follows it there,
// with its answers and samples, without a scan.
void TestEthernetSensors::linkFollowsNewSensorAddress()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 20);
    START_LINK(parties);

    standin::EthSettings moved = sensor.settings();
    moved.ip = {127, 0, 0, 3};
    rec.events.clear();
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.3"), standin::buildSettingsDatagram(moved, 5), 0);
    LINK_TRY_VERIFY(w, !w.isSetPending(), 5000);
    QCOMPARE(sensor.localAddress(), QHostAddress(QStringLiteral("127.0.0.3")));
    QCOMPARE(w.sensorAddress(), QHostAddress(QStringLiteral("127.0.0.3")));
    QCOMPARE(w.linkSource(), QHostAddress(QStringLiteral("127.0.0.3")));

    // Longer than the watchdog's 100 ticks of its samples, from the new address.
    QSignalSpy shown(&w, &Worker::signalDispalyOutputData);
    const OutputDataType before = w.currentSample();
    sensor.startStream(50);
    const qint64 from = w.clock()->elapsedMs();
    LINK_TRY_VERIFY(w, w.clock()->elapsedMs() - from >= 7000 && rec.countStartingWith("console2:") >= 100, 30000);
    sensor.stopStream();
    QVERIFY(!w.isScanning());
    QVERIFY(!rec.events.contains("eth:Reset Conecction"));
    QVERIFY(shown.last().at(0).value<OutputDataType>().data != before.data);
}

void TestEthernetSensors::discoveryFallsBackToBroadcast()
{
    REQUIRE_ISOLATED_NETWORK();
    // Only this namespace's loopback carries the broadcast; a listener on any
    // address hears it.
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress(QHostAddress::AnyIPv4), 8088, QAbstractSocket::ShareAddress));
    Worker w;

    // An IPv6 target cannot be reached from an IPv4 socket: the write fails.
    w.EthernetConnectTriggered(true, Loopback, QHostAddress(QHostAddress::LocalHostIPv6));
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), 5000);
    const QNetworkDatagram d = listener.receiveDatagram();
    QCOMPARE(d.data(), udp::buildDiscoveryDatagram(0));
    QCOMPARE(d.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
    w.EthernetConnectTriggered(false, QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::Broadcast));
}

void TestEthernetSensors::adapterAndSubnetOnInterfaces()
{
    REQUIRE_ISOLATED_NETWORK();
    REQUIRE_IP_TOOL();
    // A veth pair inside this namespace: an adapter that is up and not loopback.
    const net::Adapter adapter(QStringLiteral("192.168.0.10/24"));
    QVERIFY(adapter.made());

    Worker w;
    EthRecorder rec(&w);

    // Before anything is known: no check, no broadcast.
    QVERIFY(!w.detectSubnetMismatch(w.sensorAddress()));
    // Bound to any address: the first IPv4 entry of an interface that is up.
    w.refreshLocalAdapterInfo();
    QCOMPARE(w.adapterAddress(), QHostAddress(QStringLiteral("192.168.0.10")));
    QCOMPARE(w.adapterNetmask(), QHostAddress(QStringLiteral("255.255.255.0")));

    standin::EthSettings s;
    s.ip = {192, 168, 1, 20};
    QVERIFY(!w.processUdpCmdDatagrams(standin::buildSettingsAnswer(s), true).isEmpty());
    QCOMPARE(w.getCommandDestination(), QHostAddress(QStringLiteral("192.168.1.20")));

    rec.events.clear();
    QVERIFY(w.detectSubnetMismatch(w.sensorAddress()));
    QCOMPARE(rec.events, QStringList({"subnet:192.168.1.20,192.168.0.10,255.255.255.0"}));
    QCOMPARE(w.getCommandDestination(), QHostAddress(QHostAddress::Broadcast));
    QVERIFY(w.detectSubnetMismatch(w.sensorAddress()));
    QCOMPARE(rec.countStartingWith("subnet:"), 1); // reported once
    QVERIFY(!w.detectSubnetMismatch(QHostAddress(QStringLiteral("192.168.0.20"))));
    QCOMPARE(rec.countStartingWith("subnet:"), 1);
    QCOMPARE(w.getCommandDestination(), QHostAddress(QStringLiteral("192.168.1.20")));

    // Bound to the adapter's address; when it moves to another address the
    // bind address is held by nobody and the first IPv4 entry is taken.
    StandinUdpSensor sensor;
    QVERIFY(sensor.start());
    w.EthernetConnectTriggered(true, QHostAddress(QStringLiteral("192.168.0.10")), Loopback);
    QVERIFY(w.isUdpBound());
    w.EthernetConnectTriggered(false, QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::Broadcast));
    QVERIFY(ip({"addr", "del", "192.168.0.10/24", "dev", "trlvx0"}));
    QVERIFY(ip({"addr", "add", "10.20.30.40/8", "dev", "trlvx0"}));
    w.refreshLocalAdapterInfo();
    QCOMPARE(w.adapterAddress(), QHostAddress(QStringLiteral("10.20.30.40")));
    QCOMPARE(w.adapterNetmask(), QHostAddress(QStringLiteral("255.0.0.0")));
}

// Connecting checks the subnet of the sensor this link finds, never of an
// address left from the serial link or from the sensor of an earlier link; a
// sensor found outside the subnet is reported, whatever was reported before.
void TestEthernetSensors::subnetCheckOfTheSensorFound_data()
{
    QTest::addColumn<bool>("leftBySerial"); // else by an earlier Ethernet link
    QTest::addColumn<QString>("leftAddress");
    QTest::addColumn<QString>("sensorAt");
    QTest::addColumn<QStringList>("reported");

    const QStringList none;
    const QStringList outside{"subnet:10.72.0.1,192.168.0.10,255.255.255.0"};
    QTest::newRow("serial address outside, sensor inside") << true << "192.168.1.20" << "192.168.0.10" << none;
    QTest::newRow("serial address outside, sensor outside") << true << "192.168.1.20" << "10.72.0.1" << outside;
    QTest::newRow("earlier sensor outside, sensor inside") << false << "10.72.0.1" << "192.168.0.10" << none;
    QTest::newRow("earlier sensor outside, sensor outside") << false << "10.72.0.1" << "10.72.0.1" << outside;
}

void TestEthernetSensors::subnetCheckOfTheSensorFound()
{
    QFETCH(bool, leftBySerial);
    QFETCH(QString, leftAddress);
    QFETCH(QString, sensorAt);
    QFETCH(QStringList, reported);

    REQUIRE_ISOLATED_NETWORK();
    REQUIRE_IP_TOOL();
    // One adapter holding the program's address and, in another subnet, the sensor's.
    const net::Adapter adapter(QStringLiteral("192.168.0.10/24"));
    QVERIFY(adapter.made());
    QVERIFY(ip({"addr", "add", "10.72.0.1/16", "dev", "trlvx0"}));
    const QHostAddress programAt(QStringLiteral("192.168.0.10"));

    Worker w;
    EthRecorder rec(&w);
    if (leftBySerial) {
        w.receiveSerialBytes("$sip#" + leftAddress.toLatin1() + "\r\n");
    } else {
        standin::EthSettings earlier;
        earlier.ip = {10, 72, 0, 1};
        QVERIFY(!w.processUdpCmdDatagrams(standin::buildSettingsAnswer(earlier), true).isEmpty());
        w.refreshLocalAdapterInfo();
        QVERIFY(w.detectSubnetMismatch(w.sensorAddress()));
    }
    QTRY_COMPARE(w.sensorAddress(), QHostAddress(leftAddress));
    rec.events.clear();

    StandinUdpSensor sensor;
    QVERIFY(sensor.startOnAdapter(QHostAddress(sensorAt)));
    w.EthernetConnectTriggered(true, programAt, programAt);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isScanning() && w.sensorAddress() == QHostAddress(sensorAt), 10000);
    QCOMPARE(rec.startingWith("subnet:"), reported);
    QCOMPARE(w.isForceBroadcast(), !reported.isEmpty());
    w.EthernetConnectTriggered(false, QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::Broadcast));
}

// The stand-in on a network adapter: it keeps the address it is reached at
// and sends to this machine's addresses only, whatever a settings datagram
// names.
void TestEthernetSensors::standinOnAdapterStaysOnThisMachine()
{
    REQUIRE_ISOLATED_NETWORK();
    REQUIRE_IP_TOOL();
    const net::Adapter adapter(QStringLiteral("192.168.0.10/24"));
    QVERIFY(adapter.made());
    const QHostAddress own(QStringLiteral("192.168.0.10"));
    QCOMPARE(StandinUdpSensor::adapterAddress(), own);

    StandinUdpSensor sensor;
    QVERIFY(!sensor.startOnAdapter(QHostAddress(QStringLiteral("192.168.0.20")))); // not this machine's
    QVERIFY(sensor.startOnAdapter(own));
    QCOMPARE(sensor.settings().ip, (std::array<quint8, 4>{192, 168, 0, 10}));
    QCOMPARE(sensor.settings().destinationIp, sensor.settings().ip);

    QUdpSocket program;
    QVERIFY(program.bind(own, 8080));
    sensor.startStream(50);
    QTRY_VERIFY(program.hasPendingDatagrams());

    // Every datagram of the stream is taken before the answer is looked for.
    sensor.stopStream();
    const qsizetype streamed = sensor.streamed().size();
    qsizetype drained = 0;
    const auto drain = [&] {
        while (program.hasPendingDatagrams()) {
            program.receiveDatagram();
            ++drained;
        }
        return drained;
    };
    QTRY_COMPARE(drain(), streamed);

    // Another device address, and a stream destination that is no address here.
    standin::EthSettings wanted = sensor.settings();
    wanted.ip = {10, 1, 2, 3};
    wanted.destinationIp = {192, 168, 0, 20};
    program.writeDatagram(standin::buildSettingsDatagram(wanted, 1), own, 8088);
    QTRY_VERIFY(program.hasPendingDatagrams());
    const QByteArray answer = program.receiveDatagram().data();
    QVERIFY(answer.startsWith("$TALVEN#ANS#"));
    // The answer still names the address it is reached at.
    QCOMPARE(answer.mid(12, 4), QByteArray::fromHex("c0a8000a"));
    QCOMPARE(sensor.settings().destinationIp, wanted.destinationIp);

    sensor.startStream(50);
    QTRY_VERIFY(sensor.refusedSends() >= 5);
    QVERIFY(sensor.streamed().isEmpty());
}

// The stand-in program as a person runs it: "mute" typed on its terminal
// silences its Ethernet side too, so that an unanswered Apply can be tried.
void TestEthernetSensors::standinMutedOnBothSides()
{
    REQUIRE_ISOLATED_NETWORK();
    StandinProgram program;
    QVERIFY(program.start({"--udp-address", "127.0.0.1", "--protocol", "none"}));
    QUdpSocket socket;
    QVERIFY(socket.bind(Loopback, 0));
    int msgNr = 0;
    const auto answered = [&] {
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();
        ++msgNr;
        socket.writeDatagram(udp::completeReadRequest(udp::buildReadRequestHead(msgNr), msgNr), Loopback, 8088);
        return socket.waitForReadyRead(1000) && udp::isSettingsAnswer(socket.receiveDatagram().data());
    };
    QVERIFY(answered());
    program.type("mute");
    QTest::qWait(300);
    QVERIFY(!answered());
    program.type("unmute");
    QTRY_VERIFY(answered());
}

// Two sensors answer Connect's discovery: neither is linked until the user
// chooses; the choice links that one, and every one is on the roster. A
// Connect again asks again.
void TestEthernetSensors::twoSensorsTheUserChooses()
{
    REQUIRE_ISOLATED_NETWORK();
    REQUIRE_IP_TOOL();
    const net::Adapter adapter(QStringLiteral("10.99.0.1/24"));
    QVERIFY(adapter.made());
    const auto first = sensorAt(QStringLiteral("10.99.0.2"), 42);
    const auto second = sensorAt(QStringLiteral("10.99.0.3"), 815);
    QVERIFY(first && second);

    Worker w;
    EthRecorder rec(&w);
    QSignalSpy choice(&w, &Worker::signalSensorChoice);
    for (int round = 0; round < 2; ++round) {
        w.EthernetConnectTriggered(true, ProgramAt, SubnetBroadcast);
        QTRY_COMPARE_WITH_TIMEOUT(choice.count(), round + 1, 5000);
        const QList<SensorSeen> offered = choice.last().at(0).value<QList<SensorSeen>>();
        QStringList serials;
        for (const SensorSeen &s : offered)
            serials << s.serialNumber + QLatin1Char('@') + s.address.toString();
        serials.sort();
        QCOMPARE(serials, (QStringList{"312401150042@10.99.0.2", "312401150815@10.99.0.3"}));
        // Nothing is linked while the user chooses; discovery goes on.
        QTest::qWait(800);
        QVERIFY(w.isScanning());
        QVERIFY(w.linkSource().isNull());
        QCOMPARE(first->received(Kind::Read).size(), 0);
        QCOMPARE(second->received(Kind::Read).size(), 0);
        QCOMPARE(rec.countStartingWith("identity:"), 0);

        w.chooseSensor(QStringLiteral("312401150815"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isScanning(), 5000);
        QCOMPARE(w.linkSource(), QHostAddress(QStringLiteral("10.99.0.3")));
        QCOMPARE(w.factorySettings().serialNr, QStringLiteral("312401150815"));
        QTRY_COMPARE_WITH_TIMEOUT(second->received(Kind::Read).size(), 1, 5000);
        QCOMPARE(first->received(Kind::Read).size(), 0);
        QVERIFY(rec.events.contains("log:msg Info : Worker : UDP scan : 2 sensors answer, the user chooses : "
                                    "312401150042 at 10.99.0.2, 312401150815 at 10.99.0.3")
                || rec.events.contains("log:msg Info : Worker : UDP scan : 2 sensors answer, the user chooses : "
                                       "312401150815 at 10.99.0.3, 312401150042 at 10.99.0.2"));
        QCOMPARE(w.sensorRoster().answered().size(), 2);
        second->clearReceived();
        rec.events.clear();
    }
    // A single sensor links as before, without a question.
    second->stop();
    w.EthernetConnectTriggered(true, ProgramAt, SubnetBroadcast);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isScanning(), 5000);
    QCOMPARE(w.linkSource(), QHostAddress(QStringLiteral("10.99.0.2")));
    QCOMPARE(choice.count(), 2);
    w.EthernetConnectTriggered(false, QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::Broadcast));
}

// The linked sensor outside the adapter's subnet takes commands only by
// broadcast, which every sensor on the network takes: while another sensor
// is seen, an Apply is refused with a message that names it and says how
// to reach the linked one; nothing reaches either sensor.
void TestEthernetSensors::applyByBroadcastRefusedWhileAnotherSensorIsSeen()
{
    REQUIRE_ISOLATED_NETWORK();
    REQUIRE_IP_TOOL();
    const net::Adapter adapter(QStringLiteral("10.99.0.1/24"));
    QVERIFY(adapter.made());
    QVERIFY(ip({"addr", "add", "192.168.5.5/24", "dev", "trlvx0"}));
    auto linked = std::make_unique<StandinUdpSensor>();
    linked->settings().serial = 42;
    QVERIFY(linked->startOnAdapter(QHostAddress(QStringLiteral("192.168.5.5"))));
    const auto other = sensorAt(QStringLiteral("10.99.0.3"), 815);
    QVERIFY(other);

    Worker w;
    EthRecorder rec(&w);
    QSignalSpy choice(&w, &Worker::signalSensorChoice);
    QSignalSpy boxes(&w, &Worker::showMessageBox);
    w.EthernetConnectTriggered(true, ProgramAt, SubnetBroadcast);
    QTRY_COMPARE_WITH_TIMEOUT(choice.count(), 1, 5000);
    w.chooseSensor(QStringLiteral("312401150042"));
    QTRY_COMPARE_WITH_TIMEOUT(linked->received(Kind::Read).size(), 1, 5000);
    QVERIFY(w.isForceBroadcast());
    QVERIFY(rec.events.contains("subnet:192.168.5.5,10.99.0.1,255.255.255.0"));

    linked->clearReceived();
    other->clearReceived();
    rec.events.clear();
    standin::EthSettings wanted = linked->settings();
    wanted.frequency = 25;
    w.sendUdpCmdDatagram(QStringLiteral("192.168.5.5"), standin::buildSettingsDatagram(wanted, 3), 0);
    QVERIFY(!w.isSetPending());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.first().at(0).toString(), QStringLiteral("Apply refused"));
    const QString text = boxes.first().at(1).toString();
    QVERIFY2(text.contains(QLatin1String("312401150815 at 10.99.0.3")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("give this computer's adapter an address in the sensor's subnet")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("set the sensor's address back over the serial link")), qPrintable(text));
    QCOMPARE(rec.startingWith("eth:"), QStringList("eth:Connected; Ethernet settings not applied"));
    QVERIFY(rec.events.contains("log:msg Error : Worker : UDP sendSetCmdDatagram : not sent, it would go by broadcast "
                                "and reach the other sensors seen on this network too : 312401150815 at 10.99.0.3"));
    QTest::qWait(1500);
    QCOMPARE(linked->received(Kind::Settings).size(), 0);
    QCOMPARE(other->received(Kind::Settings).size(), 0);
    QCOMPARE(other->settings().frequency, quint16(100));

    // With no other sensor seen the Apply goes, by broadcast, as before.
    other->stop();
    w.EthernetConnectTriggered(true, ProgramAt, SubnetBroadcast);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isScanning() && w.isForceBroadcast(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(linked->received(Kind::Read).size(), 1, 5000);
    boxes.clear();
    w.sendUdpCmdDatagram(QStringLiteral("192.168.5.5"), standin::buildSettingsDatagram(wanted, 4), 0);
    QTRY_COMPARE_WITH_TIMEOUT(linked->received(Kind::Settings).size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSetPending(), 5000);
    QCOMPARE(linked->settings().frequency, quint16(25));
    QCOMPARE(boxes.count(), 0);
    w.EthernetConnectTriggered(false, QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::Broadcast));
}

// A Read IMU Settings that nothing answers says so: the status, the event
// log and the window's read-outs; the sensor's next answer ends it.
void TestEthernetSensors::readNothingAnswersIsSaid()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);
    QSignalSpy unanswered(&w, &Worker::signalSettingsUnanswered);
    QTest::qWait(600); // the link's own read is over
    sensor.setAnswerRequests(false);
    sensor.clearReceived();
    rec.events.clear();
    w.readUserSettings();
    QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Read).size(), 1, 5000);
    const QString note = QStringLiteral("No answer from the sensor at 127.0.0.1");
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("eth:" + note), 5000);
    QCOMPARE(unanswered.count(), 1);
    QCOMPARE(unanswered.first().at(0).toString(), note);
    QVERIFY(rec.events.contains("log:msg Error : Worker : UDP read : " + note
                                + ", the settings shown are from its last answer"));
    QVERIFY(!w.isScanning());

    sensor.setAnswerRequests(true);
    w.readUserSettings();
    QTRY_COMPARE_WITH_TIMEOUT(unanswered.count(), 2, 5000);
    QCOMPARE(unanswered.last().at(0).toString(), QString());
    QCOMPARE(rec.startingWith("eth:").last(), QStringLiteral("eth:Connected"));
}

// The stand-in program as the README runs it twice: each at an address of
// its own, with a serial number and a motion of its own; both answer one
// discovery broadcast, each from its own address.
void TestEthernetSensors::twoStandinProgramsAreTwoSensors()
{
    REQUIRE_ISOLATED_NETWORK();
    REQUIRE_IP_TOOL();
    const net::Adapter adapter(QStringLiteral("10.99.0.1/24"));
    QVERIFY(adapter.made());
    for (const char *at : {"10.99.0.2/32", "10.99.0.3/32"})
        QVERIFY(ip({"addr", "add", at, "dev", "lo"}));
    const auto removed = qScopeGuard([] {
        for (const char *at : {"10.99.0.2/32", "10.99.0.3/32"})
            ip({"addr", "del", at, "dev", "lo"});
    });
    StandinProgram first, second;
    QVERIFY(first.start({"--udp-address", "10.99.0.2", "--serial-number", "312401150042", "--protocol", "none"}));
    QVERIFY(second.start({"--udp-address", "10.99.0.3", "--serial-number", "312401150815", "--roll", "25",
                          "--heading", "200", "--protocol", "none"}));
    QVERIFY(first.waitForOutput("Serial number XJV312401150042"));
    QVERIFY(second.waitForOutput("Serial number XJV312401150815"));
    // A third at an address already taken would share what is sent there: it refuses.
    StandinProgram third;
    QVERIFY(!third.start({"--udp-address", "10.99.0.2", "--protocol", "none"}));

    QUdpSocket program;
    QVERIFY(program.bind(ProgramAt, 8080));
    program.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    QVERIFY(program.writeDatagram(udp::buildDiscoveryDatagram(1), SubnetBroadcast, 8088) > 0);
    QStringList answers;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 while (program.hasPendingDatagrams()) {
                                     const QNetworkDatagram d = program.receiveDatagram();
                                     const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(d.data());
                                     if (a)
                                         answers << udp::serialNumberOf(*a) + QLatin1Char('@')
                                                        + QHostAddress(d.senderAddress().toIPv4Address()).toString();
                                 }
                                 return answers.size() >= 2;
                             }()),
                             5000);
    answers.sort();
    QCOMPARE(answers, (QStringList{"312401150042@10.99.0.2", "312401150815@10.99.0.3"}));

    // Their motions differ as their options say.
    standin::Motion own;
    own.rollAmplitude = 25;
    own.yawStart = 200;
    QCOMPARE(standin::motionAt(2.5, own).roll, 25.0);
    QCOMPARE(standin::motionAt(0.0, own).yaw, 200.0);
    QCOMPARE(standin::motionAt(2.5).roll, 10.0);
}

QTEST_GUILESS_MAIN(TestEthernetSensors)

#include "tst_ethernetsensors.moc"
