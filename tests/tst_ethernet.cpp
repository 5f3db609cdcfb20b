// The Ethernet link: request datagrams, the settings-answer parser, the
// subnet check, and the link itself end to end against the UDP stand-in
// sensor: discovery, the settings read and set, the watchdog, relinks.
//
// The end-to-end cases run in a network namespace of their own (see
// ethfixture.h); where no namespace can be made they are skipped.

#include "ethfixture.h"

class TestEthernet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Datagrams and the parser, without sockets
    void requestDatagrams_data();
    void requestDatagrams();
    void setDatagramDescription_data();
    void setDatagramDescription();
    void answerLayout_data();
    void answerLayout();
    void cutAnswersAreDropped();
    void answerChecks_data();
    void answerChecks();
    void eventLogLinesSayWhatTheyAreAbout();
    void offsets_data();
    void offsets();
    void answerIntoWorker();
    void connectDropsLastIdentity();
    void answerWithPortZero_data();
    void answerWithPortZero();
    void answerFloodBoundedPerTick();
    void signatureWhilePending();
    void subnetCheck_data();
    void subnetCheck();
    void adapterChoice_data();
    void adapterChoice();
    void payloadFrames_data();
    void payloadFrames();
    void streamDestination_data();
    void streamDestination();
    void settingsHeldByAnswer_data();
    void settingsHeldByAnswer();
    void serialNumberForm_data();
    void serialNumberForm();
    void sensorRoster();
    void streamCheck_data();
    void streamCheck();

    // The link end to end over 127.0.0.1
    void connectDiscoverAndRead();
    void setCommandAnswered();
    void setCommandResentAndGivenUp_data();
    void setCommandResentAndGivenUp();
    void commandAddressFollowsIpText_data();
    void commandAddressFollowsIpText();
    void failedWriteIsLoggedAsError();
    void malformedAnswerFromTheSensor_data();
    void malformedAnswerFromTheSensor();
    void noSensorFound();
    void watchdogReturnsToScanning();
    void watchdogCountsOnlyTheSensor();
    void linkWaitsForTheLostSensor();
    void sensorWithoutStreamKeepsItsLink();
    void devicePortChangeKeepsSensor();
    void rebinds();
    void portHeldSaidOnEachLink();
    void bindFailureAndDisconnect();
    void serialSideEndsTheLink_data();
    void serialSideEndsTheLink();
};

void TestEthernet::initTestCase()
{
    qRegisterMetaType<FactorySettingsT>();
    qRegisterMetaType<OutputDataType>();
    qRegisterMetaType<OutputProtocolType>();
    if (!g_isolated)
        qWarning("No network namespace: the end-to-end cases are skipped");
}

void TestEthernet::requestDatagrams_data()
{
    QTest::addColumn<int>("msgNr");
    QTest::addColumn<QByteArray>("discovery");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("next");
    QTest::newRow("0") << 0 << QByteArray("READ$TALVEN#0000   scan for IMU   ")
                       << QByteArray("READ$TALVEN#0000   Read IMU Settings  00   read from IMU    ") << 1;
    QTest::newRow("171") << 171 << QByteArray("READ$TALVEN#00ab   scan for IMU   ")
                         << QByteArray("READ$TALVEN#00ab   Read IMU Settings  ab   read from IMU    ") << 172;
    QTest::newRow("255 wraps") << 255 << QByteArray("READ$TALVEN#00ff   scan for IMU   ")
                               << QByteArray("READ$TALVEN#00ff   Read IMU Settings  ff   read from IMU    ") << 0;
}

void TestEthernet::requestDatagrams()
{
    QFETCH(int, msgNr);
    QFETCH(QByteArray, discovery);
    QFETCH(QByteArray, read);
    QFETCH(int, next);

    QCOMPARE(udp::buildDiscoveryDatagram(msgNr), discovery);
    QCOMPARE(discovery.size(), udp::DiscoveryDatagramSize);
    const QByteArray head = udp::buildReadRequestHead(msgNr);
    QCOMPARE(head.size(), udp::ReadRequestHeadSize);
    QCOMPARE(udp::completeReadRequest(head, msgNr), read);
    QCOMPARE(read.size(), udp::ReadRequestSize);
    QCOMPARE(udp::completeSetDatagram("$TALVEN#abc", msgNr), QByteArray("$TALVEN#abc") + read.mid(38, 2));
    QCOMPARE(udp::nextMsgNr(msgNr), next);
}

void TestEthernet::setDatagramDescription_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("description");

    standin::EthSettings s;
    s.devicePort = 8089;
    s.destinationIp = {192, 168, 0, 5};
    s.flags = 0x21;
    s.payloadProtocol = 0x15;
    s.baudCodes = {5, 4, 3, 0};
    s.frequency = 25;
    s.offsetsHundredths = {150, -1, 0};
    s.customHeader = QByteArray("HDR\0\0\0\0\0", 8);
    QTest::newRow("settings datagram")
        << standin::buildSettingsDatagram(s, 0x0102)
        << QByteArray("device 127.0.0.1:8089, destination 192.168.0.5:8080, flags 0x21, "
                      "port protocols 00000012 00000003 00000009 00000015, Ethernet protocol 21, transporter 0, "
                      "baud codes 5 4 3 0, frequency 25 Hz, offsets 1.50 -0.01 0.00, header \"HDR\"");
    QTest::newRow("not a settings datagram") << QByteArray("$TALVEN#abc") << QByteArray("11 bytes, no settings datagram");
}

void TestEthernet::setDatagramDescription()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, description);
    QCOMPARE(udp::describeSettingsDatagram(datagram), description);
}

void TestEthernet::answerLayout_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("partNr");
    QTest::addColumn<QString>("fwv");
    QTest::addColumn<QString>("appv");
    QTest::addColumn<QByteArray>("trailer");

    standin::EthSettings s = bareSettings();
    QTest::newRow("shortest") << standin::buildSettingsAnswer(s) << udp::MinimalAnswerSize << QString() << ""
                              << QString() << QByteArray();

    s.partNumber = standin::partNumber("VIV", 5, "AB12EF", 17, "XYZ");
    QTest::newRow("part number") << standin::buildSettingsAnswer(s) << udp::MinimalAnswerWithPartNumberSize
                                 << "VIV5AB12EF17XYZ" << "" << QString() << QByteArray();

    s.partNumber = standin::partNumber("XJV", 0, "000001", 255, "A1B");
    s.firmware = "Jan 15 2024 10:20:30";
    s.applicationBlock = true;
    s.application = "2.4.1";
    QTest::newRow("all texts, signature") << standin::buildSettingsAnswer(s, "\x12\x34\xab\xcd") << 95 + 20 + 7 + 5 + 4
                                          << "XJV0000001255A1B" << "Jan 15 2024 10:20:30" << "2.4.1"
                                          << QByteArray("\x12\x34\xab\xcd");

    s = bareSettings();
    s.firmware = "1.0";
    s.applicationBlock = true;
    s.applicationLength = qint8(-123); // 0x85: no text follows
    QTest::newRow("negative application length") << standin::buildSettingsAnswer(s, "sig") << 81 + 3 + 7 + 3 << QString()
                                                 << "1.0" << QString() << QByteArray("sig");
    s.applicationLength = qint8(0);
    QTest::newRow("empty application block") << standin::buildSettingsAnswer(s) << 81 + 3 + 7 << QString() << "1.0"
                                             << QString() << QByteArray();

    // Six bytes that are not "APPVER" belong to the trailer.
    s = bareSettings();
    s.firmware = "7";
    QTest::newRow("no application block") << standin::buildSettingsAnswer(s, "APPVEX") << 81 + 1 + 6 << QString()
                                          << "7" << QString() << QByteArray("APPVEX");
}

void TestEthernet::answerLayout()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, size);
    QFETCH(QString, partNr);
    QFETCH(QString, fwv);
    QFETCH(QString, appv);
    QFETCH(QByteArray, trailer);

    QCOMPARE(answer.size(), size);
    const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(answer);
    QVERIFY(a);
    QCOMPARE(a->partNr.has_value(), !partNr.isNull());
    if (a->partNr)
        QCOMPARE(*a->partNr, partNr);
    QCOMPARE(a->firmwareVersion, fwv);
    QCOMPARE(a->applicationVersion.has_value(), !appv.isNull());
    if (a->applicationVersion)
        QCOMPARE(*a->applicationVersion, appv);
    QCOMPARE(a->trailer, trailer);
}

void TestEthernet::cutAnswersAreDropped()
{
    standin::EthSettings withApp = bareSettings();
    withApp.partNumber = standin::partNumber("XJV", 1, "ABCDEF", 2, "GHI");
    withApp.firmware = "fw";
    withApp.applicationBlock = true;
    withApp.application = "app";
    standin::EthSettings noPart = withApp;
    noPart.partNumber.clear();
    standin::EthSettings bare = bareSettings();

    for (const standin::EthSettings &s : {withApp, noPart, bare}) {
        const QByteArray answer = standin::buildSettingsAnswer(s);
        QVERIFY(udp::parseSettingsAnswer(answer));
        const int firmwareEnd = 79 + int(s.partNumber.size()) + 1 + int(s.firmware.size());
        const int lengthByte = s.applicationBlock ? firmwareEnd + 7 + int(s.application.size()) : firmwareEnd;
        for (int n = 0; n < answer.size(); ++n) {
            // A copy of exactly n bytes, so that a read past it is a read past the buffer.
            const QByteArray cut(answer.constData(), n);
            const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(cut);
            const QString where = QStringLiteral("%1 of %2").arg(n).arg(answer.size());
            if (n > firmwareEnd && n < firmwareEnd + 6) {
                // Part of "APPVER" is no application block: its first byte
                // is then the data-length byte of an answer without one.
                QVERIFY2(a && !a->applicationVersion, qPrintable(where));
            } else {
                QVERIFY2(!a, qPrintable(where));
            }
        }
        QCOMPARE(lengthByte, int(answer.size()) - 1);
    }
    // "GYR" is no part number: its "G" reads as a firmware length of 71, more than there is.
    standin::EthSettings foreignPrefix = noPart;
    foreignPrefix.partNumber = standin::partNumber("GYR", 1, "ABCDEF", 2, "GHI");
    QVERIFY(!udp::parseSettingsAnswer(standin::buildSettingsAnswer(foreignPrefix)));

    // The worker takes nothing of a cut answer and says why in the event log.
    Worker w;
    EthRecorder rec(&w);
    const QByteArray answer = standin::buildSettingsAnswer(withApp);
    QCOMPARE(w.processUdpCmdDatagrams(answer.left(answer.size() - 1), true), QString());
    QCOMPARE(w.processUdpCmdDatagrams(answer, false), QString());
    QCOMPARE(rec.events, QStringList(QStringLiteral("log:msg Error : Worker : processUdpCmdDatagrams : settings "
                                                    "answer of %1 bytes dropped, has no data-length byte")
                                         .arg(answer.size() - 1)));
    QVERIFY(w.sensorAddress().isNull());
}

// Before anything of an answer is taken, its texts must be text and its baud
// codes indexes into the baud list; what is dropped says why.
void TestEthernet::answerChecks_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("fault"); // empty: taken

    standin::EthSettings full;
    full.partNumber = standin::partNumber("XJV", 1, "ABCDEF", 2, "GHI");
    const auto row = [&full](const char *name, const std::function<void(standin::EthSettings &)> &change,
                             const QByteArray &fault) {
        standin::EthSettings s = full;
        change(s);
        QTest::newRow(name) << standin::buildSettingsAnswer(s, "\x12\x34\xab\xcd") << fault;
    };
    row("every field", [](standin::EthSettings &) {}, {});
    row("a header padded after its text", [](standin::EthSettings &s) { s.customHeader = QByteArray("HDR\0\x9f\x01\xff\0", 8); },
        {});
    row("a firmware text beyond ASCII", [](standin::EthSettings &s) { s.firmware = "V2 \xc2\xb0"; }, {});
    // A code that names no rate (a port the device lacks) is the device's to report.
    row("baud code 8 on port 2", [](standin::EthSettings &s) { s.baudCodes[2] = 8; }, {});
    row("baud code 255 on port 0", [](standin::EthSettings &s) { s.baudCodes[0] = 255; }, {});
    row("a control byte in the firmware text", [](standin::EthSettings &s) { s.firmware = "Jan\x05 15"; },
        "its firmware text is no text");
    row("a firmware text that is no UTF-8", [](standin::EthSettings &s) { s.firmware = "V2 \xc3\x28"; },
        "its firmware text is no text");
    row("a line break in the part number", [](standin::EthSettings &s) {
        s.partNumber = standin::partNumber("VIV", 1, "AB\nDEF", 2, "GHI");
    }, "its part number is no text");
    row("DEL in the application text", [](standin::EthSettings &s) { s.application = "2.\x7f"; },
        "its application text is no text");
    row("a control byte in the header", [](standin::EthSettings &s) { s.customHeader = QByteArray("H\x01\0\0\0\0\0\0", 8); },
        "its Custom header is no text");

    standin::EthSettings bare = bareSettings();
    bare.firmware = "fw";
    const QByteArray shortest = standin::buildSettingsAnswer(bare); // 79 + 1 + 2 + 1 bytes
    QTest::newRow("without its data-length byte") << shortest.left(82) << QByteArray("has no data-length byte");
    QTest::newRow("cut in the firmware text") << shortest.left(81) << QByteArray("its firmware text runs past its end");
    QTest::newRow("cut in the fixed fields") << shortest.left(78) << QByteArray("ends inside its fixed fields");
    QTest::newRow("no answer keyword") << QByteArray("$TALVEN#ANX#") + shortest.mid(12) << QByteArray("no answer keyword");
    QTest::newRow("146 bytes: the keyword and noise")
        << QByteArray(udp::AnswerKeyword) + noiseBytes(134) << QByteArray("its Custom header is no text");
}

void TestEthernet::answerChecks()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, fault);
    const udp::CheckedAnswer checked = udp::checkSettingsAnswer(answer);
    QCOMPARE(checked.fault, fault);
    QCOMPARE(checked.answer.has_value(), fault.isEmpty());
    // What is taken is what the layout says.
    if (checked.answer)
        QCOMPARE(checked.answer->trailer, udp::parseSettingsAnswer(answer)->trailer);
}

// Event-log lines say what they are about: no line ends at its colon.
void TestEthernet::eventLogLinesSayWhatTheyAreAbout()
{
    Worker w;
    EthRecorder rec(&w);
    // No sensor linked: the read is refused.
    w.sendGetCmdDatagram(udp::buildReadRequestHead(0));
    QVERIFY(!w.processUdpCmdDatagrams(standin::buildSettingsAnswer(standin::EthSettings()), true).isEmpty());
    QVERIFY(!w.processUdpCmdDatagrams(standin::buildSettingsAnswer(standin::EthSettings(), "\x01\x02\x03\x04"), true)
                 .isEmpty());
    QCOMPARE(rec.startingWith("log:"),
             QStringList({"log:msg Error : Worker : UDP sendGetCmdDatagram : "
                              + QString::fromLatin1(udp::buildReadRequestHead(0)) + " : not sent, no sensor linked",
                          "log:msg Info : Worker : processUdpCmdDatagrams : settings answer 127.0.0.1 @ 8088 -> 8080",
                          "log:msg Info : Worker : processUdpCmdDatagrams : 01020304"}));
}

void TestEthernet::offsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("value");
    QTest::newRow("FF 38") << QByteArray::fromHex("ff38") << 0 << -2.0f;
    QTest::newRow("00 96") << QByteArray::fromHex("0096") << 0 << 1.5f;
    QTest::newRow("80 00") << QByteArray::fromHex("8000") << 0 << -327.68f;
    QTest::newRow("7F FF at 1") << QByteArray::fromHex("007fff") << 1 << 327.67f;
    QTest::newRow("last byte only") << QByteArray::fromHex("0096") << 1 << 0.0f;
    QTest::newRow("negative index") << QByteArray::fromHex("0096") << -1 << 0.0f;
}

void TestEthernet::offsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, index);
    QFETCH(float, value);
    Worker w;
    QCOMPARE(w.getParameterValue16(bytes, index), value);
}

void TestEthernet::answerIntoWorker()
{
    standin::EthSettings s;
    s.ip = {192, 168, 0, 100};
    s.destinationIp = {192, 168, 0, 5};
    s.hardwareId = 31;
    s.productionDate = 240115;
    s.serial = 4711;
    s.flags = 0x21;
    s.customHeader = QByteArray("HDR\0\0\0\0\0", 8);
    s.protocolWords = {QByteArray::fromHex("e0f80000"), QByteArray::fromHex("00000012"),
                       QByteArray::fromHex("00000009"), QByteArray::fromHex("00000000")};
    s.transport = 1;
    s.payloadProtocol = 0x0012;
    s.baudCodes = {5, 4, 3, 0};
    s.frequency = 50;
    s.offsetsHundredths = {-200, 150, -32768};
    s.partNumber = standin::partNumber("VIV", 5, "AB12EF", 17, "XYZ");
    s.firmware = "Jan 15 2024 10:20:30";
    s.application = "2.4.1";

    const bool brand = s_deployForPelmoMarine;
    s_deployForPelmoMarine = true;
    const auto restore = qScopeGuard([brand] { s_deployForPelmoMarine = brand; });

    Worker w;
    EthRecorder rec(&w);
    QCOMPARE(w.processUdpCmdDatagrams(standin::buildSettingsAnswer(s, " sig \r\n"), true),
             QStringLiteral("192.168.0.100 @ 8088 -> 8080"));

    const QStringList expected = {
        "imuPort:8088",
        "localPort:8080",
        "imuIp:192.168.0.100",
        "dstIp:192.168.0.5",
        "flags:33",
        "header:HEADER,HDR",
        QStringLiteral("prt0:%1,1").arg(0xE0F80000u),
        "prt1:18,1",
        "prt2:9,1",
        "prt3:0,0",
        "ethPrt:18,1",
        "baud:4,5",
        "freq:50",
        "offset:3,-2",
        "identity:VIV5AB12EF17XYZ|312401154711|24-01-Rondix-4711|Jan 15 2024 10:20:30|2.4.1",
        "log:msg Info : Worker : processUdpCmdDatagrams : 20736967200d0a",
    };
    QCOMPARE(rec.events, expected);

    QCOMPARE(w.sensorAddress(), QHostAddress("192.168.0.100"));
    QCOMPARE(w.protocolRecord(0).header, QString::fromUtf8("HDR\0\0\0\0\0", 8));
    QCOMPARE(w.protocolRecord(1).value, 18u);
    QCOMPARE(w.protocolRecord(Worker::EthernetRecord).value, 18u);
    QCOMPARE(w.ethPayloadProtocol(), uint16_t(18));
    QCOMPARE(w.ethTransport(), uint16_t(1));
    QCOMPARE(UserSettings.imuFlags.load(), 0x21u);
    QCOMPARE(UserSettings.baudCode[1].load(), 4u);
    QCOMPARE(UserSettings.outputFrequency.load(), 50u);
    QCOMPARE(UserSettings.rollOffset.load(), double(-2.0f));
    QCOMPARE(UserSettings.pitchOffset.load(), double(1.5f));
    QCOMPARE(UserSettings.yawOffset.load(), double(-327.68f));
    const FactorySettingsT &id = w.factorySettings();
    QCOMPARE(id.serialDate, QStringLiteral("240115"));
    QCOMPARE(id.hardwareId, QStringLiteral("31"));
    QCOMPARE(id.serialId, QStringLiteral("4711"));

    // An answer without part number and application block keeps the texts it
    // does not carry; the same ports again are still shown.
    rec.events.clear();
    standin::EthSettings bare = bareSettings();
    bare.productionDate = 5; // a date of one digit, shown with its leading zeros as on the serial link
    QCOMPARE(w.processUdpCmdDatagrams(standin::buildSettingsAnswer(bare), true),
             QStringLiteral("127.0.0.1 @ 8088 -> 8080"));
    QCOMPARE(rec.events.mid(0, 2), QStringList({"imuPort:8088", "localPort:8080"}));
    QCOMPARE(w.factorySettings().partNr, QStringLiteral("VIV5AB12EF17XYZ"));
    QCOMPARE(w.factorySettings().appv, QStringLiteral("2.4.1"));
    QCOMPARE(w.factorySettings().fwv, QString());
    QCOMPARE(w.factorySettings().serialNr, QStringLiteral("310000054711"));
    QCOMPARE(w.factorySettings().oemSerial, QStringLiteral("00-00-Rondix-4711"));
}

// A new Ethernet link may lead to another sensor, or to none: the last
// one's identity is gone until the new link's answer tells its own.
void TestEthernet::connectDropsLastIdentity()
{
    REQUIRE_ISOLATED_NETWORK();
    Worker w;
    QVERIFY(!w.processUdpCmdDatagrams(standin::buildSettingsAnswer(standin::EthSettings()), true).isEmpty());
    QVERIFY(!w.factorySettings().serialNr.isEmpty());
    w.EthernetConnectTriggered(true, Loopback, Loopback);
    const FactorySettingsT &id = w.factorySettings();
    for (const QString &field : {id.partNr, id.serialNr, id.serialId, id.hardwareId, id.fwv, id.appv})
        QVERIFY(field.isEmpty());
    w.EthernetConnectTriggered(false, Loopback, Loopback);
}

// Port 0 is no port a sensor can listen on or stream to: an answer naming
// it moves nothing, or every answer would rebind the data socket and re-read.
void TestEthernet::answerWithPortZero_data()
{
    QTest::addColumn<int>("devicePort");
    QTest::addColumn<int>("destinationPort");
    QTest::addColumn<QString>("summary");
    QTest::newRow("both ports 0") << 0 << 0 << "127.0.0.1 @ 8088 -> 8080";
    QTest::newRow("destination port 0") << 8089 << 0 << "127.0.0.1 @ 8089 -> 8080";
    QTest::newRow("device port 0") << 0 << 8081 << "127.0.0.1 @ 8088 -> 8081";
}

void TestEthernet::answerWithPortZero()
{
    QFETCH(int, devicePort);
    QFETCH(int, destinationPort);
    QFETCH(QString, summary);
    Worker w;
    EthRecorder rec(&w);
    standin::EthSettings s;
    s.devicePort = quint16(devicePort);
    s.destinationPort = quint16(destinationPort);
    QCOMPARE(w.processUdpCmdDatagrams(standin::buildSettingsAnswer(s), true), summary);
    // The edits show the ports in use, which a later Apply sends back.
    QCOMPARE(rec.events.mid(0, 2), QStringList({QStringLiteral("imuPort:%1").arg(w.devicePort()),
                                                QStringLiteral("localPort:%1").arg(w.localDataPort())}));
    QVERIFY(w.devicePort() != 0);
    QVERIFY(w.localDataPort() != 0);
}

// Settings answers faster than the tick: the window gets a bounded number of
// signals and then the newest values, not one set per answer.
void TestEthernet::answerFloodBoundedPerTick()
{
    Worker w;
    EthRecorder rec(&w);
    standin::EthSettings s;
    const int answers = 500;
    for (int i = 1; i <= answers; ++i) {
        s.frequency = quint16(i);
        QVERIFY(!w.processUdpCmdDatagrams(standin::buildSettingsAnswer(s, "sig"), true).isEmpty());
    }
    const auto count = [&rec](const char *prefix) {
        return int(std::count_if(rec.events.cbegin(), rec.events.cend(),
                                 [prefix](const QString &e) { return e.startsWith(QLatin1String(prefix)); }));
    };
    QCOMPARE(count("log:"), Worker::ReceivedLogLinesPerSecond);
    QVERIFY(rec.events.size() - count("log:") <= Worker::AnswerSignalsPerTick);

    // The tick hands over the newest of each value, once.
    const qsizetype before = rec.events.size();
    w.flushHandOver();
    const QStringList held = rec.events.mid(before);
    QCOMPARE(held.size(), 15);
    QVERIFY(held.contains(QStringLiteral("freq:%1").arg(answers)));
    QCOMPARE(held.filter(QStringLiteral("identity:")).size(), 1);
    QCOMPARE(w.protocolRecord(0).value, 18u);

    // A second's ticks: one line counts the answers' lines the event log was spared.
    for (int tick = 1; tick < Worker::TicksPerSecond; ++tick)
        w.flushHandOver();
    QCOMPARE(rec.startingWith("log:").last(), QStringLiteral("log:msg Info : Worker : UDP : %1 more received lines not "
                                                             "logged in the last second")
                                                  .arg(answers - Worker::ReceivedLogLinesPerSecond));
}

void TestEthernet::signatureWhilePending()
{
    Worker w;
    EthRecorder rec(&w);
    const QByteArray datagram = standin::buildSettingsDatagram(standin::EthSettings(), 7);

    // Type 1 is no set command.
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), datagram, 1);
    QVERIFY(!w.isSetPending());
    QVERIFY(rec.events.isEmpty());

    // No sensor known: refused (nothing is written) but waiting for its answer.
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), datagram, 0);
    QCOMPARE(rec.events, QStringList({"buttons:0", "log:msg Error : Worker : UDP sendSetCmdDatagram : "
                                                       + QString::fromLatin1(datagram.toHex())}));
    QVERIFY(w.isSetPending());
    QCOMPARE(w.idleCount(), 12u);

    rec.events.clear();
    standin::EthSettings s;
    s.ip = {10, 1, 2, 3};
    QCOMPARE(w.processUdpCmdDatagrams(standin::buildSettingsAnswer(s, "XXXX"), true), QString());
    QVERIFY(rec.events.isEmpty());
    QVERIFY(w.isSetPending());
    QVERIFY(w.isEthernetReadDue());
    QVERIFY(w.sensorAddress().isNull());

    QCOMPARE(w.processUdpCmdDatagrams(standin::buildSettingsAnswer(s, standin::settingsDatagramId(datagram)), true),
             QStringLiteral("10.1.2.3 @ 8088 -> 8080"));
    QCOMPARE(rec.events.mid(0, 2), QStringList({"readDone", "buttons:1"}));
    QVERIFY(!w.isSetPending());
    QVERIFY(!w.isEthernetReadDue());
    QCOMPARE(w.idleCount(), 0u);
}

void TestEthernet::subnetCheck_data()
{
    QTest::addColumn<QString>("sensor");
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<bool>("mismatch");
    QTest::newRow("other /24") << "192.168.1.20" << "192.168.0.10" << "255.255.255.0" << true;
    QTest::newRow("same /24") << "192.168.0.20" << "192.168.0.10" << "255.255.255.0" << false;
    QTest::newRow("same /16") << "192.168.1.20" << "192.168.0.10" << "255.255.0.0" << false;
    QTest::newRow("empty mask") << "10.0.0.1" << "192.168.0.10" << "0.0.0.0" << false;
    QTest::newRow("host mask") << "192.168.0.11" << "192.168.0.10" << "255.255.255.255" << true;
    QTest::newRow("/30 edge") << "192.168.0.12" << "192.168.0.10" << "255.255.255.252" << true;
}

void TestEthernet::subnetCheck()
{
    QFETCH(QString, sensor);
    QFETCH(QString, adapter);
    QFETCH(QString, netmask);
    QFETCH(bool, mismatch);
    QCOMPARE(udp::subnetMismatch(QHostAddress(sensor).toIPv4Address(), QHostAddress(adapter).toIPv4Address(),
                                 QHostAddress(netmask).toIPv4Address()),
             mismatch);
}

void TestEthernet::adapterChoice_data()
{
    auto entry = [](const char *address, const char *mask) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QString::fromLatin1(address)));
        e.setNetmask(QHostAddress(QString::fromLatin1(mask)));
        return e;
    };
    udp::AdapterCandidate lo{true, true, {entry("127.0.0.1", "255.0.0.0")}};
    udp::AdapterCandidate down{false, false, {entry("10.0.0.1", "255.0.0.0")}};
    udp::AdapterCandidate v6Only{true, false, {entry("fe80::1", "ffff:ffff:ffff:ffff::")}};
    udp::AdapterCandidate first{true, false, {entry("fe80::2", "ffff::"), entry("192.168.0.10", "255.255.255.0")}};
    udp::AdapterCandidate second{true, false, {entry("172.16.0.5", "255.255.0.0"), entry("172.17.0.5", "255.255.0.0")}};
    const QList<udp::AdapterCandidate> all{lo, down, v6Only, first, second};

    QTest::addColumn<QList<udp::AdapterCandidate>>("interfaces");
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("chosen"); // empty: none
    QTest::newRow("any address: first IPv4 of the first up non-loopback") << all << "0.0.0.0" << "192.168.0.10";
    QTest::newRow("bind address held") << all << "172.17.0.5" << "172.17.0.5";
    QTest::newRow("bind address nobody holds") << all << "192.168.9.9" << "192.168.0.10";
    QTest::newRow("down interface does not count") << all << "10.0.0.1" << "192.168.0.10";
    QTest::newRow("only loopback and down") << QList<udp::AdapterCandidate>{lo, down, v6Only} << "0.0.0.0" << "";
}

void TestEthernet::adapterChoice()
{
    QFETCH(QList<udp::AdapterCandidate>, interfaces);
    QFETCH(QString, bind);
    QFETCH(QString, chosen);
    const QHostAddress bindAddress =
        bind == QLatin1String("0.0.0.0") ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(bind);
    const std::optional<QNetworkAddressEntry> e = udp::chooseAdapter(interfaces, bindAddress);
    QCOMPARE(e ? e->ip().toString() : QString(), chosen);
}

// Which output datagrams are frames of the payload protocol, and the bytes
// its decoder then takes.
void TestEthernet::payloadFrames_data()
{
    QTest::addColumn<int>("payload");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("frame"); // empty: not decoded

    std::array<float, 18> values{};
    values.fill(1.5f);
    const QByteArray binary = standin::buildBinaryDataFrame(values); // marker, floats, check byte
    QByteArray badCheck = binary;
    badCheck[82] = char(badCheck.at(82) ^ 1);
    QByteArray noMarker = binary;
    noMarker[0] = 'X';
    QByteArray junk(83, Qt::Uninitialized);
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131 + 7) & 0xFF);
    QTest::newRow("BinaryData (ETH) with check byte") << 0 << binary << binary;
    QTest::newRow("BinaryData (ETH) without check byte") << 0 << binary.left(82) << binary.left(82);
    QTest::newRow("BinaryData (ETH), check byte wrong") << 0 << badCheck << QByteArray();
    QTest::newRow("BinaryData (ETH) without marker") << 0 << noMarker << QByteArray();
    QTest::newRow("BinaryData (ETH) one byte short") << 0 << binary.left(81) << QByteArray();
    QTest::newRow("BinaryData (ETH) one byte over") << 0 << binary + 'x' << QByteArray();
    QTest::newRow("BinaryData (ETH), junk of a frame's size") << 0 << junk << QByteArray();
    QTest::newRow("BinaryData (ETH), junk after a marker")
        << 0 << binary.left(10) + QByteArray(1390, '\xA5') << QByteArray();
    QTest::newRow("BinaryData: the floats after the marker") << 18 << binary << binary.mid(10);
    QTest::newRow("BinaryData, check byte wrong") << 18 << badCheck << QByteArray();
    QTest::newRow("BinaryData without check byte") << 18 << binary.left(82) << QByteArray();

    const QByteArray euler = standin::buildEulerFrame(true, 1.5f, -1.5f, 90.0f);
    QTest::newRow("EulerB") << 9 << euler << euler;
    QTest::newRow("EulerB with a byte more") << 9 << euler + 'x' << QByteArray();
    const QByteArray em = standin::buildEmFrame(false, 1.5, -1.5, 0.12, 90.0);
    QTest::newRow("EM1000") << 13 << em << em;
    QTest::newRow("EM1000, header of EM3000") << 13 << standin::buildEmFrame(true, 1.5, -1.5, 0.12, 90.0)
                                              << QByteArray();
    QTest::newRow("EM1000 with a byte more") << 13 << em + 'x' << QByteArray();
    const QByteArray fansweep = standin::buildFansweepFrame(1.5, -1.5, 0.12);
    QByteArray fansweepNoEnd = fansweep;
    fansweepNoEnd[8] = 0x11;
    QTest::newRow("Fansweep") << 21 << fansweep << fansweep;
    QTest::newRow("Fansweep without end mark") << 21 << fansweepNoEnd << QByteArray();

    const QByteArray tss = standin::buildTssLine(false, 0, -12, -0.12, -1.5, 0.25);
    QTest::newRow("TSS1 line") << 3 << tss << tss;
    QTest::newRow("TSS1 line with binary bytes") << 3 << tss + QByteArray("\x00\x90", 2) << QByteArray();
    QTest::newRow("TOG, junk") << 6 << junk << QByteArray();
    QTest::newRow("2 names no protocol") << 2 << binary << QByteArray();
    QTest::newRow("22 names no protocol") << 22 << binary << QByteArray();
}

void TestEthernet::payloadFrames()
{
    QFETCH(int, payload);
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, frame);
    const std::optional<QByteArray> taken = udp::payloadFrame(datagram, uint16_t(payload));
    QCOMPARE(taken.value_or(QByteArray()), frame);
}

void TestEthernet::streamDestination_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("reaches");
    QTest::newRow("the adapter's address") << "192.168.0.10" << true;
    QTest::newRow("the adapter's subnet broadcast") << "192.168.0.255" << true;
    QTest::newRow("the limited broadcast") << "255.255.255.255" << true;
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("unspecified") << "0.0.0.0" << true;
    QTest::newRow("multicast") << "239.1.2.3" << true;
    QTest::newRow("another host in the subnet") << "192.168.0.20" << false;
    QTest::newRow("a host elsewhere") << "10.9.9.9" << false;
}

void TestEthernet::streamDestination()
{
    QFETCH(QString, destination);
    QFETCH(bool, reaches);
    QNetworkAddressEntry adapter;
    adapter.setIp(QHostAddress(QStringLiteral("192.168.0.10")));
    adapter.setNetmask(QHostAddress(QStringLiteral("255.255.255.0")));
    adapter.setBroadcast(QHostAddress(QStringLiteral("192.168.0.255")));
    QCOMPARE(udp::streamReachesHost(QHostAddress(destination), {adapter}), reaches);
}

// Whether an answer shows the settings a set command sent.
void TestEthernet::settingsHeldByAnswer_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("held");

    standin::EthSettings s = bareSettings();
    s.offsetsHundredths = {1, -150, -1};
    s.customHeader = QByteArray("HDR").leftJustified(8, '\0');
    const QByteArray sent = standin::buildSettingsDatagram(s, 7);
    QTest::newRow("the same settings") << sent << standin::buildSettingsAnswer(s, "XXXX") << true;

    const auto answerWith = [&s](auto change) {
        standin::EthSettings other = s;
        change(other);
        return standin::buildSettingsAnswer(other);
    };
    QTest::newRow("another frequency") << sent << answerWith([](standin::EthSettings &o) { o.frequency = 25; }) << false;
    QTest::newRow("another roll offset")
        << sent << answerWith([](standin::EthSettings &o) { o.offsetsHundredths[0] = 2; }) << false;
    QTest::newRow("another header")
        << sent << answerWith([](standin::EthSettings &o) { o.customHeader = QByteArray(8, '\0'); }) << false;
    QTest::newRow("another destination port")
        << sent << answerWith([](standin::EthSettings &o) { o.destinationPort = 8081; }) << false;
    QTest::newRow("another baud code")
        << sent << answerWith([](standin::EthSettings &o) { o.baudCodes[3] = 1; }) << false;
    QTest::newRow("another fixed address")
        << sent << answerWith([](standin::EthSettings &o) { o.ip = {127, 0, 0, 9}; }) << false;

    standin::EthSettings dynamic = s;
    dynamic.flags = 0x10;
    dynamic.ip = {0, 0, 0, 0};
    standin::EthSettings assigned = dynamic;
    assigned.ip = {192, 168, 0, 77};
    QTest::newRow("an address of the sensor's own choice")
        << standin::buildSettingsDatagram(dynamic, 8) << standin::buildSettingsAnswer(assigned) << true;
    QTest::newRow("no settings datagram") << sent.left(60) << standin::buildSettingsAnswer(s) << false;
}

void TestEthernet::settingsHeldByAnswer()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(bool, held);
    const std::optional<udp::SettingsAnswer> parsed = udp::parseSettingsAnswer(answer);
    QVERIFY(parsed);
    QCOMPARE(udp::settingsHeld(sent, *parsed), held);
}

// One sensor, one number: the serial link's form, leading zeros and all.
void TestEthernet::serialNumberForm_data()
{
    QTest::addColumn<int>("hardwareId");
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("number");
    QTest::newRow("serial below 1000") << 31 << 240315 << 42 << "312403150042";
    QTest::newRow("four digits") << 31 << 240115 << 4711 << "312401154711";
    QTest::newRow("five digits") << 40 << 261118 << 65535 << "402611186553" "5";
    QTest::newRow("a short date, a small id") << 5 << 5 << 0 << "050000050000";
}

void TestEthernet::serialNumberForm()
{
    QFETCH(int, hardwareId);
    QFETCH(int, date);
    QFETCH(int, serial);
    QFETCH(QString, number);
    standin::EthSettings s;
    s.hardwareId = quint8(hardwareId);
    s.productionDate = quint32(date);
    s.serial = quint16(serial);
    const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(standin::buildSettingsAnswer(s));
    QVERIFY(a);
    QCOMPARE(udp::serialNumberOf(*a), number);
    Worker w;
    QVERIFY(!w.processUdpCmdDatagrams(standin::buildSettingsAnswer(s), true).isEmpty());
    QCOMPARE(w.factorySettings().serialNr, number);
    QCOMPARE(w.factorySettings().hardwareId + w.factorySettings().serialDate + w.factorySettings().serialId, number);
}

// The roster knows a sensor by its serial number wherever it answers from,
// gives a host first seen by its datagrams the identity it answers with,
// and names every sensor but the linked one.
void TestEthernet::sensorRoster()
{
    const auto answerOf = [](quint16 serial, const QByteArray &firmware) {
        standin::EthSettings s;
        s.serial = serial;
        s.firmware = firmware;
        s.partNumber = standin::partNumber("XJV", 1, "ABCDEF", 2, "GHI");
        return standin::buildSettingsAnswer(s);
    };
    const QHostAddress a(QStringLiteral("10.99.0.2")), b(QStringLiteral("10.99.0.3")), c(QStringLiteral("10.99.0.4"));
    SensorRoster roster;
    const QByteArray first = answerOf(42, "fw A");
    QVERIFY(roster.noteAnswer(a, first, *udp::parseSettingsAnswer(first)));
    QVERIFY(roster.noteDatagram(b));
    QVERIFY(!roster.noteDatagram(a));
    QVERIFY(!roster.noteDatagram(QHostAddress(QStringLiteral("::ffff:10.99.0.3"))));
    QCOMPARE(roster.answered().size(), 1);
    // The streaming host answers: the same entry, now with its identity.
    const QByteArray second = answerOf(815, "fw B");
    QVERIFY(!roster.noteAnswer(b, second, *udp::parseSettingsAnswer(second)));
    // The first sensor moves to another address: still one sensor.
    const QByteArray moved = answerOf(42, "fw A2");
    QVERIFY(!roster.noteAnswer(c, moved, *udp::parseSettingsAnswer(moved)));
    QCOMPARE(roster.sensors().size(), 2);
    const SensorSeen *one = roster.bySerial(QStringLiteral("312401150042"));
    QVERIFY(one);
    QCOMPARE(one->address, c);
    QCOMPARE(one->firmware, QStringLiteral("fw A2"));
    QCOMPARE(one->partNumber, QStringLiteral("XJV1ABCDEF2GHI"));
    QCOMPARE(one->answer, moved);
    QCOMPARE(SensorRoster::describe(*roster.bySerial(QStringLiteral("312401150815"))),
             QStringLiteral("312401150815 at 10.99.0.3"));

    const auto names = [](const QList<SensorSeen> &list) {
        QStringList out;
        for (const SensorSeen &s : list)
            out << SensorRoster::describe(s);
        return out;
    };
    QCOMPARE(names(roster.others(c, QStringLiteral("312401150042"))), QStringList("312401150815 at 10.99.0.3"));
    // Linked by an address only (no identity yet): the others are by address.
    QCOMPARE(names(roster.others(b, QString())), QStringList("312401150042 at 10.99.0.4"));
    QVERIFY(roster.noteDatagram(a));
    QCOMPARE(names(roster.others(c, QStringLiteral("312401150042"))),
             (QStringList{"312401150815 at 10.99.0.3", "10.99.0.2"}));

    // Connect gathers for a few ticks after the first answer, then links
    // one sensor or asks between several.
    SensorChoice choice;
    SensorRoster one1;
    QCOMPARE(choice.tick(one1), SensorChoice::Step::None);
    QVERIFY(one1.noteAnswer(a, first, *udp::parseSettingsAnswer(first)));
    choice.answered();
    for (int i = 1; i < SensorChoice::GatherTicks; ++i)
        QCOMPARE(choice.tick(one1), SensorChoice::Step::None);
    QCOMPARE(choice.tick(one1), SensorChoice::Step::Link);
    choice.answered();
    for (int i = 1; i < SensorChoice::GatherTicks; ++i)
        QCOMPARE(choice.tick(roster), SensorChoice::Step::None);
    QCOMPARE(choice.tick(roster), SensorChoice::Step::Ask);
    QVERIFY(choice.asking());
    choice.answered(); // later rounds' answers do not ask again
    QCOMPARE(choice.tick(roster), SensorChoice::Step::None);
}

// The stream against the settings shown: datagrams of another protocol, or
// a rate far from the output frequency, ask for a read once.
void TestEthernet::streamCheck_data()
{
    QTest::addColumn<int>("rateHz");
    QTest::addColumn<bool>("frames");
    QTest::addColumn<int>("shownHz");
    QTest::addColumn<QByteArray>("why");
    QTest::newRow("as shown") << 100 << true << 100 << QByteArray();
    QTest::newRow("a little slower") << 80 << true << 100 << QByteArray();
    QTest::newRow("restarted at 500 Hz")
        << 500 << true << 100 << QByteArray("it sends about 500 datagrams a second, the output frequency shown is 100 Hz");
    QTest::newRow("slowed to 10 Hz")
        << 10 << true << 100 << QByteArray("it sends about 10 datagrams a second, the output frequency shown is 100 Hz");
    QTest::newRow("another protocol")
        << 100 << false << 100 << QByteArray("its datagrams are no frames of the Ethernet protocol shown (device value 0)");
}

void TestEthernet::streamCheck()
{
    QFETCH(int, rateHz);
    QFETCH(bool, frames);
    QFETCH(int, shownHz);
    QFETCH(QByteArray, why);
    StreamCheck check;
    QByteArrayList said;
    // Three seconds of the stream.
    for (int n = 0; n <= 3 * rateHz; ++n) {
        const QByteArray w = check.datagram(qint64(n) * 1000 / rateHz, frames, shownHz, 0);
        if (!w.isEmpty())
            said << w;
    }
    QCOMPARE(said, why.isEmpty() ? QByteArrayList() : QByteArrayList{why});
    // Once the settings shown change (the read's answer), it is judged anew.
    check.restart();
    said.clear();
    for (int n = 0; n <= 3 * rateHz; ++n) {
        const QByteArray w = check.datagram(qint64(n) * 1000 / rateHz, true, rateHz, 0);
        if (!w.isEmpty())
            said << w;
    }
    QCOMPARE(said, QByteArrayList());
}

void TestEthernet::connectDiscoverAndRead()
{
    REQUIRE_ISOLATED_NETWORK();
    StandinUdpSensor sensor;
    QVERIFY(sensor.start());
    Worker w;
    EthRecorder rec(&w);

    w.EthernetConnectTriggered(true, Loopback, Loopback);
    QCOMPARE(w.linkMode(), 1u);
    QVERIFY(rec.events.contains("eth:Connected"));
    // Only loopback here: no adapter to compare with, so commands are never broadcast.
    QVERIFY(!w.isForceBroadcast());

    // The first scanning tick already sends a round, to the discovery target.
    QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Discovery).size(), 1, 5000);
    QCOMPARE(sensor.received(Kind::Discovery).first(), udp::buildDiscoveryDatagram(0));
    QCOMPARE(sensor.received().first().fromPort, quint16(8080));

    // The answer comes back to the scan socket; the next tick rebinds the
    // data socket and reads the settings with the next message number.
    QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Read).size(), 1, 5000);
    QCOMPARE(sensor.received(Kind::Read).first(), udp::completeReadRequest(udp::buildReadRequestHead(1), 1));
    QCOMPARE(sensor.received().last().fromPort, quint16(8080)); // the data socket shares the scan socket's port
    QTRY_COMPARE_WITH_TIMEOUT(rec.countStartingWith("console1:"), 2, 5000);
    QCOMPARE(rec.startingWith("console1:"),
             QStringList(2, QStringLiteral("console1:$TALVEN#ANS#127.0.0.1 @ 8088 -> 8080\r\n")));

    const QStringList eth = rec.startingWith("eth:");
    const int firstAnswer = rec.events.indexOf(rec.startingWith("console1:").first());
    const int rebind = rec.events.indexOf("eth:Reset Conecction", firstAnswer);
    QVERIFY(rebind > firstAnswer);
    QCOMPARE(rec.events.at(rebind + 1), QStringLiteral("eth:Connected"));
    QCOMPARE(rec.events.at(rebind + 2), QStringLiteral("buttons:1"));
    QVERIFY(eth.contains("eth:Scaning For IMU"));
    QVERIFY(rec.events.contains("log:msg Info : Worker : UDP sendGetCmdDatagram : "
                                + QString::fromLatin1(sensor.received(Kind::Read).first())));
    QCOMPARE(sensor.received(Kind::Discovery).size(), 1);
    QCOMPARE(sensor.refusedSends(), 0);
}

void TestEthernet::setCommandAnswered()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);

    standin::EthSettings wanted = sensor.settings();
    wanted.frequency = 25;
    wanted.offsetsHundredths = {150, -150, 1};
    const QByteArray datagram = standin::buildSettingsDatagram(wanted, 0x1234);
    sensor.clearReceived();
    rec.events.clear();

    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), datagram, 0);
    QVERIFY(w.isSetPending());
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSetPending(), 5000);

    const QList<QByteArray> sets = sensor.received(Kind::Settings);
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets.first().left(76), datagram);
    QCOMPARE(sets.first().size(), 78);
    // The datagram's binary bytes (zeros, a 0A) would break the text log's lines: it goes there in hex.
    QVERIFY(rec.events.contains("log:msg Info : Worker : UDP sendSetCmdDatagram : "
                                + QString::fromLatin1(sets.first().toHex())));
    const int done = rec.events.indexOf("readDone");
    QVERIFY(done >= 0);
    QCOMPARE(rec.events.at(done + 1), QStringLiteral("buttons:1"));
    QCOMPARE(UserSettings.outputFrequency.load(), 25u);
    QCOMPARE(UserSettings.rollOffset.load(), double(1.5f));
    QCOMPARE(UserSettings.pitchOffset.load(), double(-1.5f));
    QCOMPARE(sensor.settings().frequency, quint16(25));
}

// Resent ten times, then given up; a read then tells whether the sensor
// holds the settings (their answers were lost) or not, and the Ethernet
// status says which until the next Apply that is answered.
void TestEthernet::setCommandResentAndGivenUp_data()
{
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("answersReads");
    QTest::addColumn<QString>("result");
    QTest::newRow("settings taken, their answers wrong") << true << true << "Ethernet settings applied";
    QTest::newRow("settings not taken") << false << true << "Ethernet settings not applied";
    QTest::newRow("nothing answered") << true << false << "Ethernet settings not applied";
    QTest::newRow("nothing answered, not taken") << false << false << "Ethernet settings not applied";
}

void TestEthernet::setCommandResentAndGivenUp()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(bool, taken);
    QFETCH(bool, answersReads);
    QFETCH(QString, result);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 8);
    START_LINK(parties);

    // Every answer to it carries the wrong signature: each is dropped.
    sensor.setSettingsTrailerOverride("XXXX");
    sensor.setAnswerRequests(answersReads);
    standin::EthSettings wanted = sensor.settings();
    wanted.frequency = 25;
    QByteArray datagram = standin::buildSettingsDatagram(wanted, 1);
    if (!taken)
        datagram[72] = char(datagram.at(72) ^ 0x5A); // a wrong CRC: the sensor neither takes nor answers it
    sensor.clearReceived();
    rec.events.clear();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logName = dir.filePath(QStringLiteral("eth.txt"));
    w.startDataLogging(true, logName);
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), datagram, 0);

    // While it waits, the output stream is not shown, but the data log keeps
    // every datagram of it.
    sensor.startStream(100);
    LINK_TRY_VERIFY(w, sensor.received(Kind::Settings).size() >= 3 && sensor.streamed().size() > 50, 10000);
    QVERIFY(w.isSetPending());
    QCOMPARE(rec.countStartingWith("console2:"), 0);
    // The answers that are not the Apply's say what they are.
    if (answersReads || taken) {
        const QStringList answers = rec.startingWith("console1:");
        QVERIFY(!answers.isEmpty());
        for (const QString &a : answers)
            QCOMPARE(a, QStringLiteral("console1:$TALVEN#ANS#127.0.0.1 @ 8088 -> 8080 : not the answer to the Apply "
                                       "that waits, not taken\r\n"));
    }
    sensor.stopStream();
    QByteArray expected;
    for (const QByteArray &d : sensor.streamed())
        expected += d.toHex() + "\r\n";
    QFile log(logName);
    LINK_TRY_COMPARE(w, log.size(), qint64(expected.size()), 5000); // the datagrams still on their way
    QVERIFY(w.isSetPending());
    w.startDataLogging(false, QString());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), expected);
    sensor.startStream(100);

    // Sent once, then at resend counts 10 to 100; given up at 101.
    LINK_TRY_VERIFY(w, !w.isSetPending(), 30000);
    const QList<QByteArray> sets = sensor.received(Kind::Settings);
    QCOMPARE(sets.size(), 11);
    QSet<QByteArray> counters;
    for (const QByteArray &sent : sets) {
        QCOMPARE(sent.left(76), datagram);
        counters.insert(sent.mid(76));
    }
    QCOMPARE(counters.size(), 11); // each send with the counter current then
    QVERIFY(rec.events.contains("readDone"));

    // The user is told, once: in the Ethernet status and by an event-log line naming the settings.
    const QString status = QStringLiteral("eth:Connected; ") + result;
    LINK_TRY_VERIFY(w, rec.events.contains(status), 5000);
    // No wrong-signature answer was taken, only the answer that told.
    const QStringList identities = rec.startingWith("identity:");
    QVERIFY(identities.isEmpty() || rec.events.indexOf(identities.first()) > rec.events.indexOf(status));
    QCOMPARE(rec.count(status), 1);
    QCOMPARE(rec.startingWith("status:"), QStringList());
    const QString settings = QString::fromUtf8(udp::describeSettingsDatagram(datagram));
    const QString line = result == QLatin1String("Ethernet settings applied")
        ? "log:msg Info : Worker : UDP set command unanswered, the sensor holds the settings sent : " + settings
        : "log:msg Error : Worker : UDP set command given up, not applied : " + settings;
    QVERIFY(rec.events.contains(line));
    QCOMPARE(rec.countStartingWith("log:msg Error"), line.startsWith("log:msg Error") ? 1 : 0);
    // With every resend a read goes out too, besides the one after the first
    // wait, and one after the give-up.
    QCOMPARE(sensor.received(Kind::Read).size(), 12);

    if (!answersReads) {
        // Its answers are lost, but its data arrive: the sensor is there. The
        // link keeps it, shows its data and says nothing of stale values.
        QVERIFY(!w.isScanning());
        const int shownBefore = rec.countStartingWith("console2:");
        LINK_TRY_VERIFY(w, rec.countStartingWith("console2:") >= shownBefore + 20, 5000);
        QVERIFY(!w.isScanning());
        QCOMPARE(rec.startingWith("stale:"), QStringList());

        // Its data stop too: the watchdog asks, nobody answers, and the link
        // waits for it. The read-outs are stale since its last datagram, not
        // since the moment the link noticed.
        QSignalSpy stale(&w, &Worker::signalOutputStale);
        sensor.stopStream();
        const QDateTime lastData = w.clock()->now().toLocalTime();
        LINK_TRY_VERIFY(w, w.isScanning(), 15000);
        QCOMPARE(stale.size(), 1);
        QCOMPARE(stale.first().at(0).toBool(), true);
        const QTime since = QTime::fromString(stale.first().at(1).toString(), QStringLiteral("HH:mm:ss"));
        QVERIFY2(qAbs(since.secsTo(lastData.time())) <= 2,
                 qPrintable(stale.first().at(1).toString() + " against " + lastData.time().toString()));
        QVERIFY(w.clock()->now().toSecsSinceEpoch() - lastData.toSecsSinceEpoch() >= 4);

        sensor.setAnswerRequests(true);
        LINK_TRY_VERIFY(w, !sensor.received(Kind::Discovery).isEmpty(), 5000);
        LINK_TRY_VERIFY(w, !w.isScanning(), 5000);
        // Found again, the sensor's answer shows what it holds after all.
        const QString held = QStringLiteral("eth:Connected; Ethernet settings applied");
        if (taken) {
            LINK_TRY_VERIFY(w, rec.events.contains(held), 5000);
            QVERIFY(rec.events.contains(
                "log:msg Info : Worker : UDP set command unanswered, the sensor holds the settings sent : " + settings));
        } else {
            LINK_TRY_VERIFY(w, sensor.received(Kind::Read).size() > 13, 5000);
            w.advanceClock(500);
            QVERIFY(!rec.events.contains(held));
        }
        QCOMPARE(rec.countStartingWith("log:msg Error"), 2); // the give-up, and the watchdog's search
        QCOMPARE(rec.startingWith("eth:").constLast(), taken ? held : status);
        return;
    }
    sensor.stopStream();
    QVERIFY(!w.isScanning());

    // The next Apply replaces the text at once, and then says what became of it.
    sensor.setSettingsTrailerOverride({});
    rec.events.clear();
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), standin::buildSettingsDatagram(wanted, 2), 0);
    QCOMPARE(rec.startingWith("eth:"), QStringList("eth:Connected; applying Ethernet settings"));
    LINK_TRY_VERIFY(w, !w.isSetPending(), 5000);
    LINK_TRY_COMPARE(w, rec.startingWith("eth:").value(1), QStringLiteral("eth:Connected; Ethernet settings applied"),
                     5000);
    QCOMPARE(sensor.settings().frequency, quint16(25));
}

void TestEthernet::commandAddressFollowsIpText_data()
{
    QTest::addColumn<QString>("ipText");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("movesToSecond");
    QTest::newRow("fixed address") << "127.0.0.2" << 0u << true;
    QTest::newRow("dynamic address") << "127.0.0.2" << 0x10u << false;
    QTest::newRow("text that is no address") << "no address" << 0u << false;
}

void TestEthernet::commandAddressFollowsIpText()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(QString, ipText);
    QFETCH(quint32, flags);
    QFETCH(bool, movesToSecond);

    StandinUdpSensor sensor, second;
    QVERIFY(sensor.start());
    QVERIFY(second.start(QHostAddress(QStringLiteral("127.0.0.2"))));
    sensor.settings().flags = flags; // the worker takes the flag word from the answers
    sensor.setAnswerSettings(false);
    Worker w;
    EthRecorder rec(&w);
    linkUp(w, sensor, rec);
    if (QTest::currentTestFailed())
        return;
    sensor.clearReceived();

    w.sendUdpCmdDatagram(ipText, standin::buildSettingsDatagram(sensor.settings(), 2), 0);
    // The command itself goes to the address known so far ...
    QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Settings).size(), 1, 5000);
    // ... the read after the wait to the new one.
    StandinUdpSensor &next = movesToSecond ? second : sensor;
    QTRY_COMPARE_WITH_TIMEOUT(next.received(Kind::Read).size(), 1, 5000);
    QCOMPARE(w.sensorAddress(), movesToSecond ? QHostAddress(ipText) : Loopback);
    QCOMPARE((movesToSecond ? sensor : second).received(Kind::Read).size(), 0);
}

void TestEthernet::failedWriteIsLoggedAsError()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);

    // Larger than any UDP datagram: the socket refuses it.
    const QByteArray huge(70000, 'x');
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), huge, 0);
    QCOMPARE(rec.countStartingWith("log:msg Info : Worker : UDP sendSetCmdDatagram"), 0);
    QCOMPARE(rec.countStartingWith("log:msg Error : Worker : UDP sendSetCmdDatagram : 78787878"), 1);
}

// One malformed answer from the sensor's own address is dropped with a line
// in the event log: nothing of it reaches the window or the link, whose
// samples go on.
void TestEthernet::malformedAnswerFromTheSensor_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("fault");

    QTest::newRow("the keyword and noise") << QByteArray(udp::AnswerKeyword) + noiseBytes(134)
                                           << QStringLiteral("its Custom header is no text");
    standin::EthSettings s;
    s.ip = {127, 0, 0, 9};
    s.destinationIp = {127, 0, 0, 9};
    s.devicePort = 43327;
    s.destinationPort = 9118;
    s.serial = 999;
    s.firmware = "V1\x02";
    QTest::newRow("a control byte in the firmware text") << standin::buildSettingsAnswer(s)
                                                         << QStringLiteral("its firmware text is no text");
}

void TestEthernet::malformedAnswerFromTheSensor()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(QByteArray, answer);
    QFETCH(QString, fault);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);
    QSignalSpy shown(&w, &Worker::signalDispalyOutputData);
    sensor.startStream(50);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 3, 5000);

    QUdpSocket sameAddress;
    QVERIFY(sameAddress.bind(Loopback, 0));
    rec.events.clear();
    QCOMPARE(sameAddress.writeDatagram(answer, Loopback, w.localDataPort()), qint64(answer.size()));
    const QString dropped = QStringLiteral("log:msg Error : Worker : processUdpCmdDatagrams : settings answer of %1 "
                                           "bytes dropped, %2")
                                .arg(answer.size())
                                .arg(fault);
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains(dropped), 5000);
    const qsizetype before = shown.count();
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= before + 10, 5000);
    sensor.stopStream();

    QCOMPARE(w.sensorAddress(), Loopback);
    QCOMPARE(w.devicePort(), quint16(8088));
    QCOMPARE(w.localDataPort(), quint16(8080));
    QCOMPARE(w.factorySettings().serialId, QStringLiteral("4711"));
    for (const char *prefix : {"imuPort:", "localPort:", "imuIp:", "dstIp:", "identity:", "baud:", "eth:"})
        QCOMPARE(rec.startingWith(QString::fromLatin1(prefix)), QStringList());
}

// With no sensor on the network the scan goes on, and after about 10 s the
// status says so, with one line in the event log; an answer then ends it.
void TestEthernet::noSensorFound()
{
    REQUIRE_ISOLATED_NETWORK();
    Worker w;
    EthRecorder rec(&w);
    driveClock(w, 2);
    const qint64 start = w.clock()->elapsedMs();
    w.EthernetConnectTriggered(true, Loopback, Loopback);
    QVERIFY(w.isUdpBound());

    LINK_TRY_VERIFY(w, rec.events.contains("eth:No sensor found"), 30000);
    const qint64 elapsed = w.clock()->elapsedMs() - start;
    QVERIFY2(elapsed >= 9500, qPrintable(QString::number(elapsed)));
    // Scanning said so until then, every tick.
    const int found = rec.events.indexOf("eth:No sensor found");
    QCOMPARE(rec.events.mid(0, found).count("eth:Scaning For IMU"), 199);
    QCOMPARE(rec.startingWith("log:"), QStringList("log:msg Error : Worker : UDP scan : No sensor found at 127.0.0.1:8088"));

    // It stays the status while the scan goes on; the log has one line only.
    const int rounds = rec.count("buttons:0");
    LINK_TRY_VERIFY(w, rec.count("buttons:0") >= rounds + 2, 5000);
    QVERIFY(w.isScanning());
    QCOMPARE(rec.countStartingWith("log:"), 1);
    for (const QString &e : rec.events.mid(found)) {
        if (e.startsWith(QLatin1String("eth:")))
            QVERIFY2(e == QLatin1String("eth:No sensor found") || e == QLatin1String("eth:Reset Conecction"),
                     qPrintable(e));
    }

    StandinUdpSensor sensor;
    QVERIFY(sensor.start());
    LINK_TRY_VERIFY(w, !w.isScanning(), 5000);
    LINK_TRY_COMPARE(w, rec.startingWith("eth:").last(), QStringLiteral("eth:Connected"), 5000);
    QCOMPARE(rec.countStartingWith("log:msg Error"), 1);
}

void TestEthernet::watchdogReturnsToScanning()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 2);
    START_LINK(parties);
    sensor.clearReceived();
    rec.events.clear();

    // Silence on both sockets for 100 ticks, and the read that asks the
    // sensor goes unanswered: back to scanning, a round 10 ticks later.
    sensor.setAnswerRequests(false);
    LINK_TRY_VERIFY(w, w.isScanning(), 15000);
    QCOMPARE(sensor.received(Kind::Read).size(), 1);
    const int lost = rec.events.indexOf("eth:Reset Conecction");
    QVERIFY(lost > 0);
    QCOMPARE(rec.startingWith("eth:").first(), QStringLiteral("eth:Reset Conecction"));
    LINK_TRY_COMPARE(w, sensor.received(Kind::Discovery).size(), 1, 5000);
    const int round = rec.events.indexOf("buttons:0", lost);
    QCOMPARE(rec.events.mid(lost, round - lost)
                 .count("eth:Waiting for the sensor at 127.0.0.1 (serial number 312401154711)"),
             10);
    // The sensor answers: the link is back, with a read on the data socket.
    sensor.setAnswerRequests(true);
    LINK_TRY_VERIFY(w, !w.isScanning(), 5000);
    LINK_TRY_COMPARE(w, sensor.received(Kind::Read).size(), 2, 5000);
}

// Another host streaming to our data port does not keep a link alive whose
// sensor has gone quiet: it goes back to scanning and says so.
void TestEthernet::watchdogCountsOnlyTheSensor()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 20);
    START_LINK(parties);

    StandinUdpSensor other;
    other.settings().serial = 815;
    QVERIFY(other.start(QHostAddress(QStringLiteral("127.0.0.2"))));
    other.startStream(50); // to 127.0.0.1:8080, our data socket
    LINK_TRY_VERIFY(w, rec.countStartingWith("console0:UDP : ") >= 1, 5000);
    QVERIFY(!w.isScanning());

    sensor.setAnswerRequests(false);
    LINK_TRY_VERIFY(w, w.isScanning(), 15000);
    // None of its datagrams was shown as data; the console said so now and then.
    QCOMPARE(rec.countStartingWith("console2:"), 0);
    QVERIFY(rec.countStartingWith("console0:UDP : ") * 10 < other.streamed().size());
    QVERIFY(rec.events.contains("eth:Reset Conecction"));
    QVERIFY(rec.events.contains("log:msg Error : Worker : UDP watchdog : nothing from the sensor at 127.0.0.1 "
                                "(serial number 312401154711), waiting for it"));
    other.stopStream();
    // The sensor is found again.
    sensor.setAnswerRequests(true);
    LINK_TRY_VERIFY(w, !w.isScanning(), 5000);
    QCOMPARE(w.linkSource(), Loopback);
}

// After a power cycle the link waits for its own sensor: another one that
// answers meanwhile is named, not linked, and the sensor back on its address
// has the link again. Only Connect links another sensor.
void TestEthernet::linkWaitsForTheLostSensor()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 20);
    START_LINK(parties);
    const QString awaited = QStringLiteral("the sensor at 127.0.0.1 (serial number 312401154711)");

    // A second sensor on the network, streaming to our port and answering
    // every discovery round.
    const QHostAddress secondAddress(QStringLiteral("127.0.0.2"));
    StandinUdpSensor second;
    second.settings().ip = {127, 0, 0, 2};
    second.settings().serial = 815;
    QVERIFY(second.start(secondAddress));
    QUdpSocket secondsAnswers;
    QVERIFY(secondsAnswers.bind(secondAddress, 0));
    QTimer answering;
    connect(&answering, &QTimer::timeout, &secondsAnswers, [&] {
        secondsAnswers.writeDatagram(standin::buildSettingsAnswer(second.settings()), Loopback, 8080);
    });
    const auto quiet = qScopeGuard([&] {
        answering.stop();
        second.stopStream();
    });

    sensor.stop(); // switched off
    rec.events.clear();
    answering.start(250);
    second.startStream(20);
    LINK_TRY_VERIFY(w, w.isScanning(), 15000);
    const QString passedOver = QStringLiteral("console1:$TALVEN#ANS#127.0.0.2 @ 8088 -> 8080 from 127.0.0.2, not the "
                                              "sensor the link waits for\r\n");
    LINK_TRY_VERIFY(w, rec.count(passedOver) >= 4, 5000);
    QVERIFY(w.isScanning());
    QCOMPARE(w.linkSource(), Loopback);
    QCOMPARE(w.sensorAddress(), Loopback);
    QCOMPARE(w.factorySettings().serialId, QStringLiteral("4711"));
    QCOMPARE(rec.countStartingWith("identity:"), 0);
    QVERIFY(rec.events.contains("eth:Waiting for " + awaited));
    QCOMPARE(rec.count("eth:Scaning For IMU"), 0);
    QCOMPARE(rec.startingWith("log:msg Error"),
             QStringList("log:msg Error : Worker : UDP watchdog : nothing from " + awaited + ", waiting for it"));
    QCOMPARE(rec.startingWith("log:msg Info : Worker : UDP scan"),
             QStringList("log:msg Info : Worker : UDP scan : sensor 312401150815 at 127.0.0.2 answers, not linked : "
                         "the link waits for "
                         + awaited + "; Connect Ethernet links another sensor"));

    // Switched on again: the link is its own again.
    QVERIFY(sensor.start());
    LINK_TRY_VERIFY(w, !w.isScanning(), 5000);
    QCOMPARE(w.linkSource(), Loopback);
    QCOMPARE(w.factorySettings().serialId, QStringLiteral("4711"));
    QVERIFY(rec.events.contains("log:msg Info : Worker : UDP scan : " + awaited + " answers again"));
    LINK_TRY_COMPARE(w, rec.startingWith("eth:").last(), QStringLiteral("eth:Connected"), 5000);

    // Connect Ethernet links the sensor that answers.
    sensor.stop();
    w.EthernetConnectTriggered(true, Loopback, Loopback);
    LINK_TRY_VERIFY(w, !w.isScanning(), 5000);
    QCOMPARE(w.linkSource(), secondAddress);
    QCOMPARE(w.factorySettings().serialId, QStringLiteral("0815"));
}

// A sensor whose output is off answers the read the watchdog sends before
// it searches: it keeps its link, the status says that no data arrives, and
// the event log says it once.
void TestEthernet::sensorWithoutStreamKeepsItsLink()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    driveClock(w, 5);
    START_LINK(parties);
    rec.events.clear();
    sensor.clearReceived();

    const QString noData = QStringLiteral("eth:Sensor answers, no data arrives");
    LINK_TRY_VERIFY(w, !rec.startingWith("eth:").isEmpty(), 10000);
    QCOMPARE(rec.startingWith("eth:"), QStringList(noData));
    // Twice the watchdog's 100 ticks more: no search, nothing new said.
    w.advanceClock(11000);
    QVERIFY(!w.isScanning());
    QCOMPARE(rec.startingWith("eth:"), QStringList(noData));
    QCOMPARE(rec.startingWith("log:msg Error"),
             QStringList("log:msg Error : Worker : UDP watchdog : the sensor at 127.0.0.1 answers, but sends no data"));
    QVERIFY(sensor.received(Kind::Discovery).isEmpty());
    // The read-outs are told, once, that they hold no current values; no search.
    QCOMPARE(rec.startingWith("stale:"), QStringList("stale:1"));
    QCOMPARE(rec.startingWith("searching:"), QStringList());

    // Its stream comes back: Connected, and it is said once.
    sensor.startStream(50);
    LINK_TRY_COMPARE(w, rec.startingWith("eth:").last(), QStringLiteral("eth:Connected"), 5000);
    LINK_TRY_VERIFY(w, rec.countStartingWith("console2:") >= 5, 5000);
    sensor.stopStream();
    QCOMPARE(rec.startingWith("log:msg Info : Worker : UDP stream"),
             QStringList("log:msg Info : Worker : UDP stream : data from the sensor at 127.0.0.1 again"));
    QCOMPARE(rec.startingWith("stale:"), QStringList({"stale:1", "stale:0"}));

    // Silent again, and then switched off: it is still asked now and then,
    // and searched for once it no longer answers; the window is told.
    LINK_TRY_COMPARE(w, rec.startingWith("eth:").last(), noData, 10000);
    sensor.setAnswerRequests(false);
    LINK_TRY_VERIFY(w, w.isScanning(), 15000);
    LINK_TRY_COMPARE(w, rec.startingWith("searching:"), QStringList("searching:1"), 2000);
    QCOMPARE(rec.startingWith("stale:"), QStringList({"stale:1", "stale:0", "stale:1"}));
    // Found again: searching ends, and the stale read-outs wait for data.
    sensor.setAnswerRequests(true);
    LINK_TRY_VERIFY(w, !w.isScanning(), 5000);
    LINK_TRY_COMPARE(w, rec.startingWith("searching:"), QStringList({"searching:1", "searching:0"}), 2000);
}

void TestEthernet::devicePortChangeKeepsSensor()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);

    // An Interface Apply moves the device to port 8089 and looks for it again.
    standin::EthSettings moved = sensor.settings();
    moved.devicePort = 8089;
    w.sendUdpCmdDatagram(QStringLiteral("127.0.0.1"), standin::buildSettingsDatagram(moved, 3), 0);
    w.scanVexloIMUSlot(true);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.localPort(), quint16(8089), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.devicePort(), quint16(8089), 5000);

    // 8088 is free now: whatever still goes there is heard here.
    QUdpSocket oldPort;
    QVERIFY(oldPort.bind(Loopback, 8088));
    sensor.clearReceived();
    QTRY_VERIFY_WITH_TIMEOUT(!sensor.received(Kind::Discovery).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isScanning(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!sensor.received(Kind::Read).isEmpty(), 5000);

    // Disconnect and Connect find it again as well.
    w.EthernetConnectTriggered(false, QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::Broadcast));
    sensor.clearReceived();
    w.EthernetConnectTriggered(true, Loopback, Loopback);
    QTRY_VERIFY_WITH_TIMEOUT(!sensor.received(Kind::Discovery).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!sensor.received(Kind::Read).isEmpty(), 5000);
    QVERIFY(!w.isScanning());

    // Discovery and read requests went to 8088 too, in case the device went back there.
    QSet<QByteArray> kinds;
    while (oldPort.hasPendingDatagrams()) {
        const QByteArray d = oldPort.receiveDatagram().data();
        kinds.insert(d.mid(16, 6));
    }
    QCOMPARE(kinds, (QSet<QByteArray>{"   sca", "   Rea"}));
}

void TestEthernet::rebinds()
{
    REQUIRE_ISOLATED_NETWORK();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);

    // Port 0: the system's choice is reported and used ...
    rec.events.clear();
    sensor.clearReceived();
    w.resetUdpSocketSlot(0);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Read).size(), 1, 5000);
    const QStringList ports = rec.startingWith("localPort:");
    QVERIFY(!ports.isEmpty());
    const quint16 chosen = ports.first().mid(10).toUShort();
    QVERIFY(chosen != 0 && chosen != 8080);
    QCOMPARE(sensor.received().first().fromPort, chosen);
    // ... until the answer names the sensor's destination port: the data
    // socket moves there and reads again.
    QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Read).size(), 2, 5000);
    QCOMPARE(w.localDataPort(), quint16(8080));
    QCOMPARE(sensor.received().last().fromPort, quint16(8080));

    // A port the data socket cannot have: the asked port is kept, no 0 is reported.
    QUdpSocket blocker;
    QVERIFY(blocker.bind(Loopback, 0, QAbstractSocket::DontShareAddress));
    const quint16 taken = blocker.localPort();
    sensor.settings().destinationPort = taken;
    rec.events.clear();
    sensor.clearReceived();
    w.resetUdpSocketSlot(taken);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.received(Kind::Read).size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(rec.countStartingWith("console1:") >= 1, 5000);
    QVERIFY(rec.events.contains("eth:Reset Conecction"));
    // Only the answers' port texts, never a 0 (a slow machine may see more
    // than one read answered before the test looks).
    const QStringList reported = rec.startingWith("localPort:");
    QVERIFY(!reported.isEmpty());
    for (const QString &port : reported)
        QCOMPARE(port, QStringLiteral("localPort:%1").arg(taken));
    QCOMPARE(w.localDataPort(), taken);
    // The stream to that port cannot reach us: the status says why, the event log once.
    QVERIFY(rec.events.contains(QStringLiteral("eth:Local UDP port %1 is in use by another program").arg(taken)));
    QVERIFY(!rec.events.contains("eth:Connected"));
    QCOMPARE(rec.countStartingWith(QStringLiteral("log:msg Error : Worker : UDP : local port %1 cannot be bound : ").arg(taken)), 1);
}

// The sensor streams to a port another program holds: the event log says
// so once on each link, not once in the program's run.
void TestEthernet::portHeldSaidOnEachLink()
{
    REQUIRE_ISOLATED_NETWORK();
    QUdpSocket blocker;
    QVERIFY(blocker.bind(Loopback, 0, QAbstractSocket::DontShareAddress));
    const quint16 taken = blocker.localPort();
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    sensor.settings().destinationPort = taken;
    const QString held = QStringLiteral("log:msg Error : Worker : UDP : local port %1 cannot be bound : ").arg(taken);
    for (int link = 1; link <= 2; ++link) {
        START_LINK(parties);
        QTRY_COMPARE_WITH_TIMEOUT(rec.countStartingWith(held), 1, 5000);
        w.EthernetConnectTriggered(false, QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::Broadcast));
        sensor.stop();
        sensor.clearReceived();
        rec.events.clear();
    }
}

void TestEthernet::bindFailureAndDisconnect()
{
    REQUIRE_ISOLATED_NETWORK();
    StandinUdpSensor sensor;
    QVERIFY(sensor.start());
    Worker w;
    EthRecorder rec(&w);

    // An address no interface here holds cannot be bound: no status, no round.
    w.EthernetConnectTriggered(true, QHostAddress(QStringLiteral("192.0.2.99")), Loopback);
    QVERIFY(!w.isUdpBound());
    QCOMPARE(w.linkMode(), 0u);
    QTest::qWait(700);
    QCOMPARE(rec.countStartingWith("eth:"), 0);
    QVERIFY(sensor.received().isEmpty());

    linkUp(w, sensor, rec);
    if (QTest::currentTestFailed())
        return;
    rec.events.clear();
    w.EthernetConnectTriggered(false, QHostAddress(QHostAddress::Any), QHostAddress(QHostAddress::Broadcast));
    const int first = rec.events.indexOf("link:0");
    QVERIFY(first >= 0);
    QCOMPARE(rec.events.mid(first),
             QStringList({"link:0", "link:0", "eth:Disconnected", "buttons:0"}));
    QCOMPARE(w.linkMode(), 0u);
    QVERIFY(!w.isUdpBound());
    sensor.clearReceived();
    QTest::qWait(700);
    QVERIFY(sensor.received().isEmpty());
}

// Configure serial port and a serial Connect show the Ethernet link off:
// it ends as its own Disconnect ends it, sockets and all.
void TestEthernet::serialSideEndsTheLink_data()
{
    QTest::addColumn<bool>("configure"); // else a serial Connect
    QTest::newRow("Configure serial port") << true;
    QTest::newRow("serial Connect") << false;
}

void TestEthernet::serialSideEndsTheLink()
{
    REQUIRE_ISOLATED_NETWORK();
    QFETCH(bool, configure);
    EthParties parties;
    auto &[sensor, w, rec] = parties;
    START_LINK(parties);
    rec.events.clear();

    if (configure) {
        w.refreshSerialPort();
    } else {
        UserSettingsType settings;
        settings.portName = QStringLiteral("/nonexistent/ttyTRLVX");
        w.openSerialPort(settings);
    }
    QVERIFY(rec.events.contains("eth:Disconnected"));
    // The event log says why the link ended.
    QVERIFY(rec.events.contains(configure ? "log:msg Info : Worker : Configure serial port : Ethernet link ended"
                                          : "log:msg Info : Worker : openSerialPort : Ethernet link ended"));
    QVERIFY(!w.isUdpBound());
    QCOMPARE(w.linkMode(), 0u);
    // The link's port is free again: nothing here reads the sensor's stream any more.
    QUdpSocket probe;
    QVERIFY(probe.bind(Loopback, 8080, QAbstractSocket::DontShareAddress));
    sensor.startStream(50);
    QTRY_VERIFY_WITH_TIMEOUT(probe.hasPendingDatagrams(), 5000);
    sensor.stopStream();
    QCOMPARE(rec.countStartingWith("console2:"), 0);
}

QTEST_GUILESS_MAIN(TestEthernet)

#include "tst_ethernet.moc"
