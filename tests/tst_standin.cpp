// The stand-in sensor itself: its answers over a real pseudo-terminal, the
// settings that set commands change, its speed filter and delivery modes, the
// exact bytes of its output frames, and its UDP side as the same device.
#include "ethframes.h"
#include "frames.h"
#include "standinprogram.h"
#include "standinsensor.h"
#include "standinudp.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include <cstring>
#include <functional>

using standin::Protocol;

namespace {

// Every command sent and every answer line ends in these two bytes; the tests wait for rx to end
// with them and chop exactly two bytes to get the bare line.
const QByteArray CrLf("\r\n");

// A stand-in with the program's kind of port opened on its slave side.
struct Link
{
    StandinSensor sensor;
    QSerialPort port;
    // Everything the program's port has read so far. It grows only while an event loop runs, which
    // happens inside the QTRY_ macros, qWait and qWaitFor. Tests clear it between phases.
    QByteArray rx;

    bool open(int baud = 115200)
    {
        if (!sensor.start())
            return false;
        port.setPortName(sensor.portName());
        port.setBaudRate(baud);
        if (!port.open(QIODevice::ReadWrite))
            return false;
        // The port is the context object, so the connection ends with the port; every readyRead
        // appends to rx rather than replacing it.
        QObject::connect(&port, &QSerialPort::readyRead, &port, [this] { rx += port.readAll(); });
        return true;
    }
    // Only queues the bytes; they leave when the event loop runs or when waitForBytesWritten is
    // called.
    void send(const QByteArray& bytes) { port.write(bytes); }
};

// Sets only the three angles; every other field keeps the value a default-built Sample gives it.
standin::Sample sampleOf(double roll, double pitch, double yaw)
{
    standin::Sample s;
    s.roll = roll;
    s.pitch = pitch;
    s.yaw = yaw;
    return s;
}

// The settings answer of the UDP side on 127.0.0.1 when it is one device with
// a serial side just started: that side's identity, settings and protocol words.
standin::EthSettings oneDevice()
{
    standin::EthSettings s;
    s.ip = {127, 0, 0, 1};
    s.destinationIp = s.ip;
    s.hardwareId = 31;
    s.productionDate = 261118;
    s.serial = 42;
    s.partNumber = standin::partNumber("XJV", 1, "MRU100", 2, "ETH");
    s.firmware = "Nov 18 2026 10:11:12";
    s.application = "2.4.1";
    s.flags = 33;
    // The header field is a fixed eight bytes padded with NULs; the hdr row of
    // serialChangeReadOverUdp_data pads the same way.
    s.customHeader = QByteArray("MRU").leftJustified(8, '\0');
    // One protocol word per output port, indexed as $getprt# numbers them: "prt port 2" changes
    // index 2, and $getprt#3 reads index 3.
    s.protocolWords = {QByteArray::fromHex("00000012"), QByteArray::fromHex("00000003"),
                       QByteArray::fromHex("0000000d"), QByteArray::fromHex("0000000f")};
    return s;
}

using ChangeOf = std::function<void(standin::EthSettings&)>;

// oneDevice() with a change made to it.
standin::EthSettings changed(const ChangeOf& change)
{
    // Each data row starts from the as-started settings and applies only its own change, so the
    // expected answer differs from oneDevice() in that field alone.
    standin::EthSettings s = oneDevice();
    change(s);
    return s;
}

// A serial link to a stand-in whose UDP side, on 127.0.0.1, is the same
// device, and the program's UDP socket beside it.
struct BothSides : Link
{
    // The UDP side; it takes its settings from the serial side handed to it in open().
    StandinUdpSensor udp;
    // Stands for the program's socket; answers from the UDP side arrive here.
    QUdpSocket program;

    bool open()
    {
        // Must come before udp.start, so the UDP side already answers with this serial side's
        // settings once it listens.
        udp.setSerialSide(&sensor);
        // Port 0 lets the system pick free ports for both sockets, so the tests read
        // udp.localPort() instead of assuming a number. Short-circuiting stops at the first
        // failure.
        return Link::open() && udp.start(QHostAddress(QHostAddress::LocalHost), 0)
               && program.bind(QHostAddress(QHostAddress::LocalHost), 0);
    }
    // The datagram's answer, or nothing when none comes.
    QByteArray ask(const QByteArray& datagram)
    {
        // Sent to wherever the UDP side is bound at this moment; after a move, serialMoveOfUdpSide
        // addresses the new place itself.
        program.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), udp.localPort());
        // An answer may already be waiting; otherwise qWaitFor spins the event loop until its
        // default timeout. An empty result means no answer came.
        if (!program.hasPendingDatagrams() && !QTest::qWaitFor([this] { return program.hasPendingDatagrams(); }))
            return {};
        // Only the first pending datagram is taken; any later ones stay queued.
        return program.receiveDatagram().data();
    }
    // The serial side's answer line to a command, without CR LF.
    QByteArray serialAnswer(const QByteArray& command)
    {
        // rx is cleared so the result holds this answer only; no stream runs in BothSides, so
        // nothing else lands in rx.
        rx.clear();
        send(command + CrLf);
        // Returns after the first CR LF; a second line would also end the wait, so it suits
        // commands with one answer line.
        if (!QTest::qWaitFor([this] { return rx.endsWith(CrLf); }))
            return {};
        return rx.chopped(2);
    }
};

// The spaces are part of the datagram and must stay. The UDP side answers it with the settings
// answer built by buildSettingsAnswer.
const QByteArray Discovery("READ$TALVEN#0000   scan for IMU   ");

// Opens the program's terminal as the tool would; what it writes gathers in rx.
bool openTerminal(QSerialPort &port, const QString &path, QByteArray &rx)
{
    port.setPortName(path);
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // Captures pointers, not references, to the caller's port and buffer. The port is the context,
    // so nothing is written to rx after the port is destroyed.
    QObject::connect(&port, &QSerialPort::readyRead, &port, [terminal = &port, out = &rx] { *out += terminal->readAll(); });
    return true;
}

} // namespace

// Needed before EthSettings can be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(standin::EthSettings)

class TstStandin : public QObject
{
    Q_OBJECT

private slots:
    void getCommandAnswers_data();
    void getCommandAnswers();
    void commandLinesAcrossReads();
    void setThenGet_data();
    void setThenGet();
    void ignoredSilentAndUnknown();
    void answerBaudFilter_data();
    void answerBaudFilter();
    void deliveryModes_data();
    void deliveryModes();
    void chunksArriveInSeparateReads();
    void frameBuilders_data();
    void frameBuilders();
    void binaryDataFrame();
    void streamFollowsMotionModel_data();
    void streamFollowsMotionModel();
    void streamFollowsProtocolWord();
    void closeMasterFailsThePort();
    void programOptions_data();
    void programOptions();
    void programTypedLines();
    void serialChangeReadOverUdp_data();
    void serialChangeReadOverUdp();
    void udpChangeReadOverSerial_data();
    void udpChangeReadOverSerial();
    void serialMoveOfUdpSide_data();
    void serialMoveOfUdpSide();
};

void TstStandin::getCommandAnswers_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("pattern");

    // Building blocks reused below. number accepts an optional minus and an optional fraction,
    // such as -1.25 or 100.
    const QString ip = R"(\d+\.\d+\.\d+\.\d+)";
    const QString number = R"(-?\d+(\.\d+)?)";
    // The test anchors each pattern, so it must match the whole line. Here that means the fixed
    // XJV31 start and exactly ten more digits.
    QTest::newRow("srn") << QByteArray("$getsrn#") << R"(\$srn#XJV31\d{10})";
    QTest::newRow("pelmo") << QByteArray("$getpelmo#") << R"(\$pelmo#.+)";
    QTest::newRow("prn") << QByteArray("$getprn#") << R"(\$prn#XJV.{5,})";
    QTest::newRow("fwv") << QByteArray("$getfwv#")
                         << R"(\$fwv#(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{1,2} \d{4} \d\d:\d\d:\d\d)";
    QTest::newRow("frq") << QByteArray("$getfrq#") << R"(\$frq#100)";
    QTest::newRow("pid") << QByteArray("$getpid#") << R"(\$pid#0)";
    QTest::newRow("bd1") << QByteArray("$getbd1#") << R"(\$bd1#115200)";
    QTest::newRow("bd2") << QByteArray("$getbd2#") << R"(\$bd2#115200)";
    QTest::newRow("bd3") << QByteArray("$getbd3#") << R"(\$bd3#115200)";
    QTest::newRow("bd4") << QByteArray("$getbd4#") << R"(\$bd4#4800)";
    QTest::newRow("prt") << QByteArray("$getprt#") << R"(\$prt#0\.0\.0\.18:0)";
    // Adds rows prt1 to prt3. Each asks with the port number after the hash and expects that
    // number after the colon, such as "$prt#<ip>:2" for "$getprt#2".
    for (int port = 1; port <= 3; ++port) {
        QTest::addRow("prt%d", port) << "$getprt#" + QByteArray::number(port)
                                     << QString(R"(\$prt#%1:%2)").arg(ip).arg(port);
    }
    QTest::newRow("eth") << QByteArray("$geteth#") << R"(\$eth#\d+,\d+)";
    QTest::newRow("flg") << QByteArray("$getflg#") << R"(\$flg#0\.0\.0\.33)";
    QTest::newRow("hvon") << QByteArray("$gethvon#") << R"(\$hvon#.*)";
    QTest::newRow("rof") << QByteArray("$getrof#") << R"(\$rof#)" + number;
    QTest::newRow("pof") << QByteArray("$getpof#") << R"(\$pof#)" + number;
    QTest::newRow("yof") << QByteArray("$getyof#") << R"(\$yof#)" + number;
    QTest::newRow("ethstatus") << QByteArray("$getethstatus#") << R"(\$ethstatus#[01])";
    QTest::newRow("srp") << QByteArray("$getsrp#") << R"(\$srp#8088)";
    QTest::newRow("dsp") << QByteArray("$getdsp#") << R"(\$dsp#8080)";
    QTest::newRow("sip") << QByteArray("$getsip#") << R"(\$sip#)" + ip;
    QTest::newRow("dip") << QByteArray("$getdip#") << R"(\$dip#)" + ip;
    QTest::newRow("temp") << QByteArray("$gettemp#") << R"(\$temp#)" + number;
    QTest::newRow("appv") << QByteArray("$getappv#") << R"(\$appv#.+)";
}

// Every command of the read-all pass gets one answer line whose first "#"
// lies where the program looks for it.
void TstStandin::getCommandAnswers()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, pattern);

    Link link;
    QVERIFY(link.open());
    link.send(command + CrLf);
    QTRY_VERIFY(link.rx.endsWith(CrLf));

    const QByteArray line = link.rx.chopped(2);
    // The answer must be one line: an embedded LF would mean an extra line before the final CR LF.
    QVERIFY2(!line.contains('\n'), link.rx.constData());
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(QString::fromLatin1(line)).hasMatch(),
             line.constData());
    // The tag length fixes where the hash falls. "$srn#" puts it at index 4, and "$ethstatus#",
    // the longest tag listed, at index 10.
    const int hash = line.indexOf('#');
    QVERIFY(hash >= 4 && hash <= 10);
    QCOMPARE(link.sensor.receivedLines(), QList<QByteArray>{command});
}

void TstStandin::commandLinesAcrossReads()
{
    Link link;
    QVERIFY(link.open());
    // Counts lineReceived emissions, one per complete line.
    QSignalSpy spy(&link.sensor, &StandinSensor::lineReceived);

    // A command fragment with no line end, which must not yet count as a line.
    link.send("$get");
    QVERIFY(link.port.waitForBytesWritten(1000));
    // Without the wait, the fragment and the rest could be read together, and the split would go
    // untested.
    QTest::qWait(20); // give the stand-in a chance to read the fragment on its own
    QVERIFY(link.sensor.receivedLines().isEmpty());
    // Completes the first command and sends two more. The last ends with CR only, so its CR LF is
    // split across writes.
    link.send("srn#\r\n$getfrq#\r\n$getpid#\r");
    QVERIFY(link.port.waitForBytesWritten(1000));
    QTest::qWait(20);
    // The LF that completes the pid line.
    link.send("\n");

    // The serial answer is derived from the device's identity, so the expected text takes it from
    // answer("srn") rather than spelling it out.
    const QByteArray expected = "$srn#" + link.sensor.answer("srn") + "\r\n$frq#100\r\n$pid#0\r\n";
    QTRY_COMPARE(link.rx, expected);
    const QList<QByteArray> lines{"$getsrn#", "$getfrq#", "$getpid#"};
    QCOMPARE(link.sensor.receivedLines(), lines);
    QCOMPARE(spy.count(), 3);
    // The last emission carries the pid line, so the lines came out in the order they were sent.
    QCOMPARE(spy.at(2).at(0).toByteArray(), QByteArray("$getpid#"));

    // clearReceived empties the log of received lines.
    link.sensor.clearReceived();
    QVERIFY(link.sensor.receivedLines().isEmpty());
}

void TstStandin::setThenGet_data()
{
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QByteArray>("get");
    QTest::addColumn<QByteArray>("expected");

    // A set is answered with the new value under the read tag, as "$setfrq#50" gives "$frq#50".
    // The get that follows then reports the same value.
    QTest::newRow("frq") << QByteArray("$setfrq#50") << QByteArray("$getfrq#") << QByteArray("$frq#50\r\n$frq#50\r\n");
    QTest::newRow("bd1") << QByteArray("$setbd1#9600") << QByteArray("$getbd1#")
                         << QByteArray("$bd1#9600\r\n$bd1#9600\r\n");
    QTest::newRow("prt port 2") << QByteArray("$setprt#224.248.0.0:2") << QByteArray("$getprt#2")
                                << QByteArray("$prt#224.248.0.0:2\r\n$prt#224.248.0.0:2\r\n");
    // Setting port 3 leaves port 0 alone, and the bare get reads port 0.
    QTest::newRow("prt other port kept") << QByteArray("$setprt#0.0.0.9:3") << QByteArray("$getprt#")
                                         << QByteArray("$prt#0.0.0.9:3\r\n$prt#0.0.0.18:0\r\n");
    QTest::newRow("flg") << QByteArray("$setflg#0.0.0.1") << QByteArray("$getflg#")
                         << QByteArray("$flg#0.0.0.1\r\n$flg#0.0.0.1\r\n");
    QTest::newRow("rof") << QByteArray("$setrof#-1.25") << QByteArray("$getrof#")
                         << QByteArray("$rof#-1.25\r\n$rof#-1.25\r\n");
    QTest::newRow("sip") << QByteArray("$setsip#10.1.2.3") << QByteArray("$getsip#")
                         << QByteArray("$sip#10.1.2.3\r\n$sip#10.1.2.3\r\n");
    QTest::newRow("eth") << QByteArray("$seteth#1,21") << QByteArray("$geteth#")
                         << QByteArray("$eth#1,21\r\n$eth#1,21\r\n");
    // A set with no value changes nothing and answers with the current serial number.
    QTest::newRow("srn without value") << QByteArray("$setsrn#") << QByteArray("$getsrn#")
                                       << QByteArray("$srn#XJV312611180042\r\n$srn#XJV312611180042\r\n");
    // Header and compass values have no read command.
    QTest::newRow("hdr") << QByteArray("$sethdr#HDR") << QByteArray("$gethdr#")
                         << "$hdr#HDR\r\n" + StandinSensor::DeviceErrorLine + CrLf;
}

void TstStandin::setThenGet()
{
    QFETCH(QByteArray, set);
    QFETCH(QByteArray, get);
    QFETCH(QByteArray, expected);

    Link link;
    QVERIFY(link.open());
    // Set and get go in one write, so the get is read after the set has been handled.
    link.send(set + CrLf + get + CrLf);
    QTRY_COMPARE(link.rx, expected);
}

void TstStandin::ignoredSilentAndUnknown()
{
    Link link;
    QVERIFY(link.open());

    // Unknown commands and stray text get a device error line, which has no
    // "#" and contains "error".
    QVERIFY(StandinSensor::DeviceErrorLine.contains("error"));
    QVERIFY(!StandinSensor::DeviceErrorLine.contains('#'));
    // Three lines give three error lines: an unknown get, text that is no command, and a set of
    // pid.
    link.send("$getxyz#\r\nhello\r\n$setpid#2\r\n");
    const QByteArray error = StandinSensor::DeviceErrorLine + CrLf;
    QTRY_COMPARE(link.rx, error + error + error);

    // An ignored get is never answered, not even among others; an ignored set
    // name covers every value and leaves the setting alone.
    link.rx.clear();
    // Matching is by the command up to the hash: the setfrq entry covers the "$setfrq#5" below.
    link.sensor.setIgnored("$getsrn#");
    link.sensor.setIgnored("$setfrq#");
    link.send("$getsrn#\r\n$setfrq#5\r\n$getfrq#\r\n");
    // Only the frq answer arrives, and it still says 100. The srn get got no answer, and the
    // ignored set was neither answered nor applied.
    QTRY_COMPARE(link.rx, QByteArray("$frq#100\r\n"));
    // Only the get is un-ignored; "$setfrq#" stays ignored for the rest of this test.
    link.sensor.setIgnored("$getsrn#", false);

    // Silent: the line is received, nothing is answered or changed; the next
    // answer after leaving silence is the only one.
    link.rx.clear();
    link.sensor.clearReceived();
    link.sensor.setSilent(true);
    link.send("$setbd4#9600\r\n");
    // The line is logged even though silence holds back its answer.
    QTRY_COMPARE(link.sensor.receivedLines().size(), 1);
    link.sensor.setSilent(false);
    link.send("$getbd4#\r\n");
    // bd4 still reads 4800, and rx holds one line only. The set made while silent was not applied,
    // and it was not answered later either.
    QTRY_COMPARE(link.rx, QByteArray("$bd4#4800\r\n"));
}

void TstStandin::answerBaudFilter_data()
{
    QTest::addColumn<int>("baud");
    QTest::newRow("9600") << 9600;
    QTest::newRow("38400") << 38400;
    QTest::newRow("128000") << 128000; // no B constant: read back through termios2
    QTest::newRow("230400") << 230400;
}

// The stand-in reads the program's port speed off the pseudo-terminal and
// answers only at its own speed.
void TstStandin::answerBaudFilter()
{
    QFETCH(int, baud);

    Link link;
    QVERIFY(link.open(4800));
    link.sensor.setAnswerBaud(baud);
    // lineSpeed reports the speed the program set on the terminal, not the answer speed.
    QCOMPARE(link.sensor.lineSpeed(), 4800);

    link.send("$getsrn#\r\n");
    // The command is logged though it went out at the wrong speed; the later rx check shows it was
    // never answered.
    QTRY_COMPARE(link.sensor.receivedLines().size(), 1);

    // Once the program's speed equals the answer speed, the next command is answered.
    QVERIFY(link.port.setBaudRate(baud));
    QCOMPARE(link.sensor.lineSpeed(), baud);
    link.send("$getfrq#\r\n");
    QTRY_COMPARE(link.rx, QByteArray("$frq#100\r\n"));
}

void TstStandin::deliveryModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QByteArray>>("interleaved");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray answers = "$srn#XJV312611180042\r\n$frq#100\r\n$pid#0\r\n";
    const QList<QByteArray> none;
    const QList<QByteArray> mixed{"Command error: unknown", "HD12.00,PI1.00,RO2.00"};
    // The interleaved lines go in turn before each answer and start over when used up. With two
    // lines and three answers, the third answer is preceded by the first line again.
    const QByteArray mixedExpected = "Command error: unknown\r\n$srn#XJV312611180042\r\n"
                                     "HD12.00,PI1.00,RO2.00\r\n$frq#100\r\n"
                                     "Command error: unknown\r\n$pid#0\r\n";
    QTest::newRow("whole") << int(StandinSensor::AnswerMode::Whole) << none << answers;
    QTest::newRow("split") << int(StandinSensor::AnswerMode::Split) << none << answers;
    QTest::newRow("batched") << int(StandinSensor::AnswerMode::Batched) << none << answers;
    QTest::newRow("whole interleaved") << int(StandinSensor::AnswerMode::Whole) << mixed << mixedExpected;
    QTest::newRow("split interleaved") << int(StandinSensor::AnswerMode::Split) << mixed << mixedExpected;
    QTest::newRow("batched interleaved") << int(StandinSensor::AnswerMode::Batched) << mixed << mixedExpected;
}

// Every delivery mode keeps the bytes and their order.
void TstStandin::deliveryModes()
{
    QFETCH(int, mode);
    QFETCH(QList<QByteArray>, interleaved);
    QFETCH(QByteArray, expected);

    Link link;
    QVERIFY(link.open());
    // The mode travels through the table as an int and is cast back here.
    link.sensor.setAnswerMode(StandinSensor::AnswerMode(mode));
    link.sensor.setInterleavedLines(interleaved);
    link.send("$getsrn#\r\n$getfrq#\r\n$getpid#\r\n");
    QTRY_COMPARE(link.rx, expected);
}

// Split answers and chunks are separate writes with a gap: the reader first
// sees only the front part. (The stand-in's timers run only when this test's
// event loop runs, so the gap cannot pass unseen.)
void TstStandin::chunksArriveInSeparateReads()
{
    Link link;
    QVERIFY(link.open());
    // Three chunks written with 300 ms between them. The gap is longer than the QTRY poll
    // interval, so the first read sees the first chunk alone.
    link.sensor.sendChunks({"$fwv#", "Nov 18 2026 ", "10:11:12\r\n"}, 300);
    QTRY_VERIFY(!link.rx.isEmpty());
    // Only the first chunk has arrived at this point.
    QCOMPARE(link.rx, QByteArray("$fwv#"));
    QTRY_COMPARE(link.rx, QByteArray("$fwv#Nov 18 2026 10:11:12\r\n"));

    link.rx.clear();
    // Split mode cuts an answer after its tag, as the "$frq#" check below shows, and sends the
    // rest after the split gap.
    link.sensor.setAnswerMode(StandinSensor::AnswerMode::Split);
    link.sensor.setSplitGap(300);
    link.send("$getfrq#\r\n");
    QTRY_VERIFY(!link.rx.isEmpty());
    QCOMPARE(link.rx, QByteArray("$frq#"));
    QTRY_COMPARE(link.rx, QByteArray("$frq#100\r\n"));
}

void TstStandin::frameBuilders_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    // Each row compares a builder's output with fixed bytes, so any change to field order, scaling
    // or rounding shows up as differing bytes.
    QTest::newRow("EM1000") << standin::buildEmFrame(false, 1.5, -1.5, 0.12, 90.0)
                            << QByteArray::fromHex("0090 9600 6AFF 0C00 2823");
    QTest::newRow("EM3000") << standin::buildEmFrame(true, -0.01, 0.0, -0.12, 359.99)
                            << QByteArray::fromHex("9090 FFFF 0000 F4FF 9F8C");
    // EulerB and EulerL take the same values. Each four-byte float is reversed between them:
    // 3FC00000 in the B row is 0000C03F in the L row.
    QTest::newRow("EulerB") << standin::buildEulerFrame(true, 1.5f, -1.5f, 90.0f)
                            << QByteArray::fromHex("FAFF320C 3FC00000 BFC00000 42B40000 4F");
    QTest::newRow("EulerL") << standin::buildEulerFrame(false, 1.5f, -1.5f, 90.0f)
                            << QByteArray::fromHex("FAFF320C 0000C03F 0000C0BF 0000B442 4F");
    QTest::newRow("Fansweep") << standin::buildFansweepFrame(180.0, -1.5, 0.12)
                              << QByteArray::fromHex("10 8000 FEEF 0078 00 10");
    QTest::newRow("Fansweep negative heave") << standin::buildFansweepFrame(0.0, 90.0, -0.5)
                                             << QByteArray::fromHex("10 0000 4000 FE0C 00 10");
    // The fourth value is printed as four hex digits after the two-digit second argument:
    // qint16(0xFFE3) gives ":00FFE3".
    QTest::newRow("TSS1") << standin::buildTssLine(false, 0x00, qint16(0xFFE3), -0.12, -1.5, 0.25)
                          << QByteArray(":00FFE3 -0012U-0150 0025\r\n");
    QTest::newRow("TSS3") << standin::buildTssLine(true, 0x12, 0x34, 0.5, 2.0, -0.3)
                          << QByteArray(":120034 0050H0200 -0030\r\n");
    QTest::newRow("TOG") << standin::buildTogLine(123.4, -1.5, 2.25) << QByteArray("HD123.40,PI-1.50,RO2.25\r\n");
    QTest::newRow("ISH") << standin::buildIshLine(123.4, -1.5, 2.25)
                         << QByteArray("$ISH,123.40,-1.50,2.25*48\r\n");
    QTest::newRow("PRDID") << standin::buildPrdidLine(-1.5, 2.25, 123.4)
                           << QByteArray("$PRDID,-1.50,2.25,123.40*51\r\n");

    standin::Sample s = sampleOf(1.0, 2.0, 3.0);
    s.rollRate = 0.5;
    s.pitchRate = -0.25;
    s.yawRate = 3.0;
    s.heave = 0.12;
    s.heaveVelocity = -0.05;
    s.accX = 0.5;
    s.accY = -0.25;
    s.accZ = -9.81;
    // The counter 7 and the time 0.5 are the first two fields after RAWDATA, then the heave
    // values, then the sample's angles, rates and accelerations.
    QTest::newRow("RawData") << standin::buildRawDataLine(7, 0.5, s)
                             << QByteArray("RAWDATA,7,0.500,0.120,-0.050,23.5,0,1.00,2.00,3.00,0.50,-0.25,3.00,"
                                           "0.5000,-0.2500,-9.8100\r\n");
    // The four-byte layout word picks which values follow the header. Each value is printed with
    // an explicit sign, and the fields are separated by commas.
    QTest::newRow("Custom roll pitch") << standin::buildCustomLine(QByteArray::fromHex("C0000000"), "HDR",
                                                                   sampleOf(1.23, -4.56, 0.0), 0)
                                       << QByteArray("HDR+1.23,-4.56\r\n");
    QTest::newRow("Custom all kinds") << standin::buildCustomLine(QByteArray::fromHex("E0F80000"), "HDR", s, 7)
                                      << QByteArray("HDR+1.00,+2.00,+3.00,+0.5000,-0.2500,-9.8100,+7,+64\r\n");
    // An empty header leaves the line starting with the first value.
    QTest::newRow("Custom heave no header") << standin::buildCustomLine(QByteArray::fromHex("03000000"), "", s, 0)
                                            << QByteArray("+0.120,-0.050\r\n");
}

void TstStandin::frameBuilders()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    // Comparing hex strings with spaces makes a failure show which byte differs.
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

void TstStandin::binaryDataFrame()
{
    std::array<float, 18> values{};
    // The value at index i is 0.25·i − 1, so index 3 holds −0.25. The first three are then
    // overwritten.
    for (int i = 0; i < 18; ++i)
        values[i] = 0.25f * float(i) - 1.0f;
    values[0] = 1.5f;
    values[1] = -1.5f;
    values[2] = 359.94f;

    const QByteArray frame = standin::buildBinaryDataFrame(values);
    // 83 bytes: the ten-byte "$TALVENOR#" tag, 18 four-byte floats (72 bytes) and one check byte.
    QCOMPARE(frame.size(), 83);
    QVERIFY(frame.startsWith("$TALVENOR#"));
    // The first three floats are big-endian IEEE 754 values; 1.5 is 3fc00000 and −1.5 is bfc00000.
    QCOMPARE(frame.mid(10, 12).toHex(), QByteArray("3fc00000bfc0000043b3f852"));
    for (int i = 0; i < 18; ++i) {
        // Each value is read back big-endian and copied bit for bit into a float with memcpy. That
        // checks every one of the 18 fields exactly, not by rounding.
        const quint32 bits = qFromBigEndian<quint32>(frame.constData() + 10 + 4 * i);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        QCOMPARE(v, values[i]);
    }
    // The check byte is the XOR of the 72 payload bytes, positions 10 to 81; the tag is not
    // included.
    quint8 check = 0;
    for (int i = 10; i < 82; ++i)
        check ^= quint8(frame.at(i));
    QCOMPARE(quint8(frame.at(82)), check);
}

void TstStandin::streamFollowsMotionModel_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("word");
    // The word is the prt answer for port 0 once that protocol streams; it is what the stream test
    // expects answer("prt") to return.
    QTest::newRow("BinaryData") << int(Protocol::BinaryData) << QByteArray("0.0.0.18:0");
    QTest::newRow("EulerB") << int(Protocol::EulerB) << QByteArray("0.0.0.9:0");
    QTest::newRow("EM3000") << int(Protocol::EM3000) << QByteArray("0.0.0.14:0");
    QTest::newRow("TSS1") << int(Protocol::TSS1) << QByteArray("0.0.0.3:0");
    QTest::newRow("RawData") << int(Protocol::RawData) << QByteArray("0.0.0.16:0");
    QTest::newRow("Custom") << int(Protocol::Custom) << QByteArray("192.16.0.0:0");
}

// Sample n of a stream is the motion at n / rate, and the device's protocol
// and frequency answers describe what it streams.
void TstStandin::streamFollowsMotionModel()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, word);
    const auto p = Protocol(protocol);
    const int rate = 50;

    Link link;
    QVERIFY(link.open());
    // The same layout and header are passed below to build the expected frames, so every row
    // matches its own layout.
    link.sensor.setCustomLayout(QByteArray::fromHex("C0100000"), "ATT");
    link.sensor.startStream(p, rate);
    QVERIFY(link.sensor.isStreaming());
    // Starting a stream changes the device's own answers: prt names the streamed protocol, and frq
    // names the rate.
    QCOMPARE(link.sensor.answer("prt"), word);
    QCOMPARE(link.sensor.answer("frq"), QByteArray::number(rate));

    QByteArray expected;
    // Frames 0, 1 and 2 at t = 0, 0.02 and 0.04 s for a rate of 50.
    for (quint32 n = 0; n < 3; ++n) {
        const double t = double(n) / rate;
        expected += standin::buildSampleFrame(p, StandinSensor::motionAt(t), n, t,
                                              QByteArray::fromHex("C0100000"), "ATT");
    }
    QTRY_VERIFY(link.rx.size() >= expected.size());
    // No command is sent, so rx starts with the stream. Only the first three frames are compared,
    // since more may have arrived.
    QCOMPARE(link.rx.left(expected.size()).toHex(' '), expected.toHex(' '));

    link.sensor.stopStream();
    QVERIFY(!link.sensor.isStreaming());
}

// The serial link carries the active port's output: when the program sets
// that port's protocol, the stream changes with it.
void TstStandin::streamFollowsProtocolWord()
{
    Link link;
    QVERIFY(link.open());
    // A 20 Hz stream of 83-byte frames; the wait below holds until at least one full frame has
    // arrived.
    link.sensor.startStream(Protocol::BinaryData, 20);
    QTRY_VERIFY(link.rx.size() >= 83);

    // Changes port 0's protocol word, the active port's output on this link.
    link.send("$setprt#0.0.0.13:0\r\n");
    const QByteArray answer = "$prt#0.0.0.13:0\r\n";
    QTRY_VERIFY(link.rx.contains(answer));
    // The first byte after the answer line; the frames of the new protocol start here.
    const int after = link.rx.indexOf(answer) + answer.size();
    QTRY_VERIFY(link.rx.size() >= after + 20);
    // Two frames in a row starting 0090, ten bytes apart. This is the same start and length as the
    // EM1000 frame in frameBuilders_data.
    QCOMPARE(link.rx.mid(after, 2).toHex(), QByteArray("0090"));
    QCOMPARE(link.rx.mid(after + 10, 2).toHex(), QByteArray("0090"));
}

// Closing the master hangs the slave up: the program's reads fail at once,
// and its next write fails with the error of a vanished device.
void TstStandin::closeMasterFailsThePort()
{
    Link link;
    QVERIFY(link.open());
    QSignalSpy errors(&link.port, &QSerialPort::errorOccurred);
    link.sensor.closeMaster();
    QVERIFY(!link.sensor.isRunning());
    QTRY_VERIFY(!errors.isEmpty());
    // The first error may be any kind except NoError.
    QVERIFY(errors.first().at(0).value<QSerialPort::SerialPortError>() != QSerialPort::NoError);

    // Searches every error reported so far, because the resource error may come after other
    // errors.
    const auto sawResourceError = [&errors] {
        for (const QList<QVariant>& args : errors) {
            if (args.at(0).value<QSerialPort::SerialPortError>() == QSerialPort::ResourceError)
                return true;
        }
        return false;
    };
    // A write after the hang-up should lead to a ResourceError.
    link.port.write("$getsrn#\r\n");
    QTRY_VERIFY(sawResourceError());
    link.port.close();
}

// The program a person starts: without options it streams like a sensor just
// powered on; its options pick another protocol and rate, or no stream.
void TstStandin::programOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("announced");
    QTest::addColumn<QByteArray>("frequencyAnswer");
    QTest::addColumn<QByteArray>("frameStart"); // empty: nothing may be streamed

    QTest::newRow("no options: BinaryData at the default frequency")
        << QStringList{} << QByteArray("Streaming BinaryData at 100 Hz") << QByteArray("$frq#100")
        << QByteArray("$TALVENOR#");
    QTest::newRow("TSS1 at 20 Hz") << QStringList{"--protocol", "tss1", "--rate", "20"}
                                   << QByteArray("Streaming TSS1 at 20 Hz") << QByteArray("$frq#20")
                                   << QByteArray(":");
    QTest::newRow("none: answers only") << QStringList{"--protocol", "none"}
                                        << QByteArray("Not streaming; answering commands only")
                                        << QByteArray("$frq#100") << QByteArray();
}

void TstStandin::programOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, announced);
    QFETCH(QByteArray, frequencyAnswer);
    QFETCH(QByteArray, frameStart);

    StandinProgram program;
    // start runs the program with the options; output() gives what it has printed, and the
    // announcement must be a whole line.
    QVERIFY(program.start(options));
    QVERIFY2(program.output().contains(announced + '\n'), program.output().constData());

    QSerialPort port;
    QByteArray rx;
    // The program's own terminal path, opened as the tool would open it.
    QVERIFY2(openTerminal(port, program.path(), rx), qPrintable(port.errorString()));

    // Three frame starts show a running stream. The long timeout allows for a separately started
    // process.
    if (!frameStart.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(rx.count(frameStart) >= 3, 15000);
    port.write("$getfrq#\r\n");
    // The frequency answer also arrives when the protocol is none, so commands are answered in
    // every row.
    QTRY_VERIFY_WITH_TIMEOUT(rx.contains(frequencyAnswer + CrLf), 10000);
    if (frameStart.isEmpty()) {
        // Streaming since its start would have filled the terminal by now.
        QTest::qWait(300);
        QCOMPARE(rx, frequencyAnswer + CrLf);
    }
    port.close();
}

// Lines typed into the program: send writes any line at once, escaped bytes
// included; answer makes a get command answer a value verbatim.
void TstStandin::programTypedLines()
{
    StandinProgram program;
    QVERIFY(program.start({QStringLiteral("--protocol"), QStringLiteral("none")}));
    QSerialPort port;
    QByteArray rx;
    QVERIFY2(openTerminal(port, program.path(), rx), qPrintable(port.errorString()));

    // A line is written as typed, with CR LF added, and no checksum is computed: *00 stays as
    // typed.
    program.type("send $PRDID,11.11,22.22,333.33*00");
    QTRY_COMPARE_WITH_TIMEOUT(rx, QByteArray("$PRDID,11.11,22.22,333.33*00\r\n"), 10000);
    rx.clear();
    // \x00 and \xfF become single bytes, so the hex digits are case-insensitive. \xZ1 has no valid
    // hex digit and is written as the four characters.
    program.type("send A\\x00\\xfFb\\xZ1");
    // The explicit length 10 is needed because of the embedded NUL: A, 0x00, 0xFF, b, backslash,
    // x, Z, 1, CR, LF.
    QTRY_COMPARE_WITH_TIMEOUT(rx, QByteArray("A\0\xFF" "b\\xZ1\r\n", 10), 10000);
    rx.clear();
    // The value replaces the answer verbatim, even one outside the usual frequencies.
    program.type("answer frq 99999");
    // The value is everything after the first space after the name, so the extra space gives
    // "$pid# 2".
    program.type("answer pid  2");
    // Typed lines are taken in order: the answers stand before the commands go.
    program.type("send ready");
    QTRY_COMPARE_WITH_TIMEOUT(rx, QByteArray("ready\r\n"), 10000);
    rx.clear();
    port.write("$getfrq#\r\n$getpid#\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(rx, QByteArray("$frq#99999\r\n$pid# 2\r\n"), 10000);
    port.close();
}

// One device behind both sides: the UDP side's settings answer carries the
// serial side's identity, settings and protocol words and the address the UDP
// side runs on, and follows what a set command changed.
void TstStandin::serialChangeReadOverUdp_data()
{
    QTest::addColumn<QByteArray>("set"); // empty: none
    QTest::addColumn<standin::EthSettings>("expected");

    // Adds one row: the set command and the as-started settings with its change applied.
    const auto row = [](const char* name, const QByteArray& set, const ChangeOf& change) {
        QTest::newRow(name) << set << changed(change);
    };
    row("as started", {}, [](standin::EthSettings&) {});
    row("frq", "$setfrq#25", [](standin::EthSettings& s) { s.frequency = 25; });
    row("prt port 2", "$setprt#0.0.0.3:2",
        [](standin::EthSettings& s) { s.protocolWords[2] = QByteArray::fromHex("00000003"); });
    row("eth", "$seteth#1,21", [](standin::EthSettings& s) {
        s.transport = 1;
        s.payloadProtocol = 21;
    });
    // bd2 is index 1 of the baud codes; 9600 is code 1 here and in the bd1 row of
    // udpChangeReadOverSerial_data.
    row("bd2", "$setbd2#9600", [](standin::EthSettings& s) { s.baudCodes[1] = 1; });
    // Offsets travel in hundredths: −1.25 becomes −125.
    row("rof", "$setrof#-1.25", [](standin::EthSettings& s) { s.offsetsHundredths[0] = -125; });
    row("hdr", "$sethdr#HDR",
        [](standin::EthSettings& s) { s.customHeader = QByteArray("HDR").leftJustified(8, '\0'); });
    row("dip", "$setdip#127.0.0.9", [](standin::EthSettings& s) { s.destinationIp = {127, 0, 0, 9}; });
    row("dsp", "$setdsp#8090", [](standin::EthSettings& s) { s.destinationPort = 8090; });
    row("flg", "$setflg#0.0.0.16", [](standin::EthSettings& s) { s.flags = 16; });
}

void TstStandin::serialChangeReadOverUdp()
{
    QFETCH(QByteArray, set);
    QFETCH(standin::EthSettings, expected);

    BothSides device;
    QVERIFY(device.open());
    if (!set.isEmpty())
        QVERIFY(!device.serialAnswer(set).isEmpty());
    // The UDP side was bound to a port the system chose, so the expected answer takes that port.
    expected.devicePort = device.udp.localPort();
    QCOMPARE(device.ask(Discovery), standin::buildSettingsAnswer(expected));
}

// A settings datagram changes what the serial side answers; that side also
// names the address the UDP side runs on.
void TstStandin::udpChangeReadOverSerial_data()
{
    QTest::addColumn<standin::EthSettings>("sent");
    QTest::addColumn<QByteArray>("get");
    QTest::addColumn<QByteArray>("expected");

    const auto row = [](const char* name, const ChangeOf& change, const QByteArray& get, const QByteArray& expected) {
        QTest::newRow(name) << changed(change) << get << expected;
    };
    const auto unchanged = [](standin::EthSettings&) {};
    row("address it runs on", unchanged, "$getsip#", "$sip#127.0.0.1");
    row("destination", unchanged, "$getdip#", "$dip#127.0.0.1");
    row("frequency", [](standin::EthSettings& s) { s.frequency = 50; }, "$getfrq#", "$frq#50");
    row("protocol word of port 3",
        [](standin::EthSettings& s) { s.protocolWords[3] = QByteArray::fromHex("00000003"); }, "$getprt#3",
        "$prt#0.0.0.3:3");
    row("baud code of port 0", [](standin::EthSettings& s) { s.baudCodes[0] = 1; }, "$getbd1#", "$bd1#9600");
    // −250 hundredths of pitch offset reads back as "$pof#-2.50".
    row("pitch offset", [](standin::EthSettings& s) { s.offsetsHundredths[1] = -250; }, "$getpof#", "$pof#-2.50");
    row("payload and transport",
        [](standin::EthSettings& s) {
            s.transport = 1;
            s.payloadProtocol = 21;
        },
        "$geteth#", "$eth#1,21");
    row("new destination", [](standin::EthSettings& s) { s.destinationIp = {127, 0, 0, 9}; }, "$getdip#",
        "$dip#127.0.0.9");
    row("destination port", [](standin::EthSettings& s) { s.destinationPort = 8090; }, "$getdsp#", "$dsp#8090");
    row("flags", [](standin::EthSettings& s) { s.flags = 16; }, "$getflg#", "$flg#0.0.0.16");
}

void TstStandin::udpChangeReadOverSerial()
{
    QFETCH(standin::EthSettings, sent);
    QFETCH(QByteArray, get);
    QFETCH(QByteArray, expected);

    BothSides device;
    QVERIFY(device.open());
    // The port it listens on stays: another would be taken on this machine's loopback.
    sent.devicePort = device.udp.localPort();
    const QByteArray datagram = standin::buildSettingsDatagram(sent, 7);
    // The reply ends with the id taken from the sent datagram, which shows this datagram was
    // accepted before the serial side is asked.
    QVERIFY(device.ask(datagram).endsWith(standin::settingsDatagramId(datagram)));
    // The serial side already reflects the datagram's change.
    QCOMPARE(device.serialAnswer(get), expected);
}

// The serial side's "$setsrp#" and "$setsip#" move the UDP side's socket,
// as they move the one device's: it answers where it says it is.
void TstStandin::serialMoveOfUdpSide_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::newRow("device port") << QByteArray("srp");
    QTest::newRow("device address") << QByteArray("sip");
}

void TstStandin::serialMoveOfUdpSide()
{
    QFETCH(QByteArray, tag);
    BothSides device;
    QVERIFY(device.open());
    QHostAddress address(QHostAddress::LocalHost);
    quint16 port = device.udp.localPort();
    if (tag == "srp") {
        // The probe takes a free port. It is destroyed, and the port released, when this block
        // ends, before the set command asks for it.
        QUdpSocket probe; // a port that is free
        QVERIFY(probe.bind(address, 0));
        port = probe.localPort();
    } else {
        // Another loopback address, so that the move is seen.
        address = QHostAddress(QStringLiteral("127.0.0.5"));
    }
    const QByteArray value = tag == "srp" ? QByteArray::number(port) : address.toString().toLatin1();
    // The set is answered with the value it was given, as other sets are.
    QCOMPARE(device.serialAnswer("$set" + tag + '#' + value), '$' + tag + '#' + value);
    // QTRY because the socket may move only after the answer is sent.
    QTRY_COMPARE(device.udp.localPort(), port);
    QTRY_COMPARE(device.udp.localAddress(), address);

    // Sent to the new place only; an answer proves the UDP side listens there.
    device.program.writeDatagram(Discovery, address, port);
    QTRY_VERIFY(device.program.hasPendingDatagrams());
    const QNetworkDatagram answer = device.program.receiveDatagram();
    QCOMPARE(answer.senderAddress(), address);
    QCOMPARE(answer.senderPort(), int(port));
    const QByteArray bytes = answer.data();
    // The settings answer carries the device port big-endian at bytes 32 and 33.
    QCOMPARE(qFromBigEndian<quint16>(bytes.constData() + 32), port);
    QCOMPARE(bytes.mid(12, 4), QByteArray::fromHex(QByteArray::number(address.toIPv4Address(), 16).rightJustified(8, '0')));
}

QTEST_GUILESS_MAIN(TstStandin)
#include "tst_standin.moc"
