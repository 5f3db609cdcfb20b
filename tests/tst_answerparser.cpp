// The answer parser, reached the way the device reaches it: answer lines
// written on a pseudo-terminal and read by the worker's receive path.
#include "standinsensor.h"
#include "worker.h"
#include "workerfixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Joins the octets from an address signal with commas, so {"127","0","0","5"} becomes "127,0,0,5".
// The sip and dip rows state their expectations in this form, whatever separator the answer used.
QString octets(const QList<QByteArray> &parts)
{
    QStringList out;
    for (const QByteArray &p : parts)
        out << QString::fromLatin1(p);
    return out.join(QLatin1Char(','));
}

// Renders a four-byte protocol word as eight lower-case hex digits, first byte first. For example,
// {0,0,0,18} gives "00000012" and {224,248,0,0} gives "e0f80000".
QString hex(const uint8_t (&bytes)[4])
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 4).toHex());
}

// Every signal of the answer parser as one line of text, in emission order.
class ParserRecorder : public QObject
{
public:
    // Every connection uses this recorder as its context, so the connections end when the recorder
    // is destroyed. A recorder on the stack of one test therefore sees only that test's signals.
    // It must exist before the worker reads answers, or early events go unrecorded.
    explicit ParserRecorder(Worker *w)
    {
        // The identity signal carries all eight fields at once. Any identity answer, even one that
        // sets a single field, yields a full line, with the fields not yet known left empty.
        connect(w, &Worker::signalEnableSpecialHardwareFeature, this, [this](const FactorySettingsT &f) {
            add(QStringLiteral("identity:prn=%1|srn=%2|hw=%3|date=%4|id=%5|oem=%6|fwv=%7|appv=%8")
                    .arg(f.partNr, f.serialNr, f.hardwareId, f.serialDate, f.serialId, f.oemSerial, f.fwv, f.appv));
        });
        connect(w, &Worker::m_uiIMUfreqBoxSetIndex, this, [this](const QString &v) { add("freq:" + v); });
        // The port is a zero-based index, so the answer bd1 is recorded as baud:0.
        connect(w, &Worker::m_uiBaudRateBoxSetIndex, this, [this](int port, const QByteArray &v) {
            add(QStringLiteral("baud:%1:%2").arg(port).arg(QString::fromLatin1(v)));
        });
        connect(w, &Worker::signalSetActivePrtId, this, [this](int id) { add(QStringLiteral("pid:%1").arg(id)); });
        connect(w, &Worker::signalProcessProtocolParameters, this, [this](const OutputProtocolType &r, uint8_t port) {
            add(QStringLiteral("prt:%1:%2:%3:%4").arg(port).arg(hex(r.Format)).arg(r.value).arg(hex(r.dataFlg)));
        });
        connect(w, &Worker::signalSetLinkStatus, this, [this](int s) { add(QStringLiteral("link:%1").arg(s)); });
        // The signal gives the payload protocol first, so $eth#1,21 records eth:21,1. The model's
        // eth key reads transport first, as 1,21.
        connect(w, &Worker::signalProcessEthProtocolParameters, this, [this](uint16_t payload, uint16_t transport) {
            add(QStringLiteral("eth:%1,%2").arg(payload).arg(transport));
        });
        // Flags print in hex without padding, so 33 appears as flags:0x21.
        connect(w, &Worker::signalProcessIMUFlags, this,
                [this](uint32_t f) { add(QStringLiteral("flags:0x%1").arg(f, 0, 16)); });
        connect(w, &Worker::m_uiDoubleSpinBoxOffsetSetValue, this,
                [this](int axis, double v) { add(QStringLiteral("offset:%1:%2").arg(axis).arg(v)); });
        connect(w, &Worker::doubleSpinBoxNorthOffsetSetValue, this,
                [this](double v) { add(QStringLiteral("north:%1").arg(v)); });
        connect(w, &Worker::doubleSpinBoxGaussSetValue, this,
                [this](int axis, double v) { add(QStringLiteral("gauss:%1:%2").arg(axis).arg(v)); });
        connect(w, &Worker::m_uiLineEditIMUUdpPortSetText, this, [this](const QString &v) { add("srp:" + v); });
        connect(w, &Worker::m_uiLineEditLocalUdpPortSetText, this, [this](const QString &v) { add("dsp:" + v); });
        connect(w, &Worker::m_uiLineEditIMUIP4SetText, this,
                [this](const QList<QByteArray> &p) { add("sip:" + octets(p)); });
        connect(w, &Worker::m_uiLineEditDstIP4SetText, this,
                [this](const QList<QByteArray> &p) { add("dip:" + octets(p)); });
        // Only refusals from the command processor are kept. The 36 characters of the fixed prefix
        // are cut, so the event reads "error:" followed by the reason and the quoted answer,
        // matching outOfRange in the rows. Other logger lines are ignored so they cannot disturb
        // the comparison.
        connect(w, &Worker::signalErrorLoggerWrite, this, [this](const QByteArray &line) {
            if (line.startsWith("msg Error : Worker : cmdProcessor : "))
                add("error:" + QString::fromLatin1(line.mid(36)));
        });
    }

    // Filled in emission order, which for one row follows the order of its answer lines.
    QStringList events;

private:
    void add(const QString &e) { events << e; }
};

// The parts of the device model that answers change, by name.
QString modelValue(const Worker &w, const QString &key)
{
    // Reads one named part of the worker's state as text, so rows can state expectations as
    // key=value strings. Keys are matched exactly.
    if (key == QLatin1String("activePort"))
        return QString::number(w.activePort());
    if (key.startsWith(QLatin1String("record"))) {
        // The record index is the text after "record", so "record2" reads record 2. The result is
        // Format hex/value/valid/header. A record no answer touched reads ffffffff/0/0/ in the
        // rows.
        const OutputProtocolType &r = w.protocolRecord(key.mid(6).toInt());
        return QStringLiteral("%1/%2/%3/%4").arg(hex(r.Format)).arg(r.value).arg(r.valid).arg(r.header);
    }
    // Transport comes first, then the payload protocol, the reverse of the signal's argument
    // order.
    if (key == QLatin1String("eth"))
        return QStringLiteral("%1,%2").arg(w.ethTransport()).arg(w.ethPayloadProtocol());
    // The flags live in the global UserSettings rather than in the worker, which is why init and
    // cleanup reset them.
    if (key == QLatin1String("flags"))
        return QString::number(UserSettings.imuFlags.load(), 16);
    if (key == QLatin1String("devicePort"))
        return QString::number(w.devicePort());
    if (key == QLatin1String("localDataPort"))
        return QString::number(w.localDataPort());
    if (key == QLatin1String("sensorAddress"))
        return w.sensorAddress().toString();
    // An unparsed or refused build date is an invalid date time, whose ISO text is empty. Rows
    // expect "fwDate=" for that case.
    if (key == QLatin1String("fwDate"))
        return w.firmwareVersion().buildDateTime().toString(Qt::ISODate);
    if (key == QLatin1String("fwText"))
        return w.firmwareVersion().text();
    // An unknown key returns text that no expected value equals, so a misspelt key fails the
    // comparison instead of passing.
    return QStringLiteral("unknown key ") + key;
}

// The end of every row: its event proves the lines before it were read.
const QByteArray kSentinel = "$appv#END\r\n";

} // namespace

class TestAnswerParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void protocolFormat_data();
    void protocolFormat();
    void protocolIdOutOfRange();
    void firmwareVersion_data();
    void firmwareVersion();

private:
    StandinSensor *m_sensor = nullptr;
    Worker *m_worker = nullptr;
};

// The flags and the brand switch are globals shared by every worker. Resetting them here starts
// each row at zero and unbranded, so a value left by one row cannot show in the next.
void TestAnswerParser::init()
{
    UserSettings.imuFlags = 0;
    s_deployForPelmoMarine = false;
    m_sensor = new StandinSensor;
    QVERIFY(m_sensor->start());
    m_sensor->setSilent(true); // the rows' lines are the only answers
    // The worker is created without a port. The answers test opens the serial port itself, while
    // the protocol tests call the worker's setters directly, with no port at all.
    m_worker = new Worker;
}

void TestAnswerParser::cleanup()
{
    // The worker is deleted before the sensor, so its side of the pseudo-terminal closes while the
    // sensor's side still exists.
    delete m_worker;
    m_worker = nullptr;
    delete m_sensor;
    m_sensor = nullptr;
    s_deployForPelmoMarine = false;
    UserSettings.imuFlags = 0;
}

// Each row gives raw answer lines, the brand switch, the events they must cause in order, and
// key=value pairs the model must hold afterwards. An empty model list checks only the events.
void TestAnswerParser::answers_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("pelmoBrand");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("model"); // key=value pairs of the device model afterwards

    // The identity line an answer produces when every field is still empty, as the appv-empty row
    // expects.
    const QString noId = QStringLiteral("identity:prn=|srn=|hw=|date=|id=|oem=|fwv=|appv=");
    // A serial number splits by position into a two-character hardware id, a six-character date
    // and a four-character id. For example, 312611180042 gives hw 31, date 261118 and id 0042.
    // srn31 and srn56 differ only in that hardware id; after 56, the rows expect the Ethernet
    // answers to be ignored without an error line.
    const QString srnId =
        QStringLiteral("identity:prn=|srn=312611180042|hw=31|date=261118|id=0042|oem=|fwv=|appv=");
    const QByteArray srn31 = "$srn#XJV312611180042\r\n";
    const QByteArray srn56 = "$srn#XJV562611180042\r\n";
    const QString srn56Id =
        QStringLiteral("identity:prn=|srn=562611180042|hw=56|date=261118|id=0042|oem=|fwv=|appv=");
    using S = QStringList;

    // Identity
    QTest::newRow("srn with XJV") << srn31 << false << S{srnId} << S{};
    // getsrn is read like srn, and the VIV prefix is stripped like XJV.
    QTest::newRow("srn with VIV") << QByteArray("$getsrn#VIV123456789012\r\n") << false
                                  << S{"identity:prn=|srn=123456789012|hw=12|date=345678|id=9012|oem=|fwv=|appv="}
                                  << S{};
    // Without XJV or VIV the whole text is the serial number, and the same split applies:
    // GYR123456789 gives hw GY, date R12345 and id 6789.
    QTest::newRow("srn other prefix kept") << QByteArray("$srn#GYR123456789\r\n") << false
                                           << S{"identity:prn=|srn=GYR123456789|hw=GY|date=R12345|id=6789|oem=|fwv=|appv="}
                                           << S{};
    // Eight characters still pass. XJV12345 leaves 12345, giving hw 12 and date 345; the id is
    // empty because nothing remains for it.
    QTest::newRow("srn 8 characters") << QByteArray("$srn#XJV12345\r\n") << false
                                      << S{"identity:prn=|srn=12345|hw=12|date=345|id=|oem=|fwv=|appv="} << S{};
    // Seven characters, or none, give no event and no error line.
    QTest::newRow("srn 7 characters") << QByteArray("$srn#1234567\r\n") << false << S{} << S{};
    QTest::newRow("srn empty") << QByteArray("$srn#\r\n") << false << S{} << S{};
    // A tag containing echocmd is dropped even though the text after it is a valid serial number.
    QTest::newRow("echocmd wins over srn") << QByteArray("$echocmd#XJV312611180042\r\n") << false << S{} << S{};
    // With the brand off, pelmo is ignored and only the serial number shows.
    QTest::newRow("pelmo without brand") << QByteArray(srn31 + "$pelmo#PM0042\r\n") << false << S{srnId} << S{};
    // With the brand on, pelmo sets the OEM field without an event of its own. The OEM value then
    // appears in the identity line of the srn that follows.
    QTest::newRow("pelmo with brand") << QByteArray("$pelmo#PM0042\r\n" + srn31) << true
                                      << S{"identity:prn=|srn=312611180042|hw=31|date=261118|id=0042|oem=PM0042|fwv=|appv="}
                                      << S{};
    // A tag containing both pelmo and srn is read as srn: the identity line has the serial number
    // and no OEM.
    QTest::newRow("srn before pelmo") << QByteArray("$pelmosrn#XJV312611180042\r\n") << true << S{srnId} << S{};
    // Part numbers keep their XJV or VIV prefix, unlike serial numbers. A GYR prefix, no prefix,
    // or seven characters are refused silently.
    QTest::newRow("prn XJV") << QByteArray("$prn#XJV-MRU-100\r\n") << false
                             << S{"identity:prn=XJV-MRU-100|srn=|hw=|date=|id=|oem=|fwv=|appv="} << S{};
    QTest::newRow("prn VIV") << QByteArray("$getprn#VIV12345\r\n") << false
                             << S{"identity:prn=VIV12345|srn=|hw=|date=|id=|oem=|fwv=|appv="} << S{};
    QTest::newRow("prn GYR rejected") << QByteArray("$prn#GYR12345\r\n") << false << S{} << S{};
    QTest::newRow("prn without prefix") << QByteArray("$prn#12345678\r\n") << false << S{} << S{};
    QTest::newRow("prn 7 characters") << QByteArray("$prn#XJV1234\r\n") << false << S{} << S{};
    // The fwv text is shown as given and is also parsed as a build date: Nov 18 2026 10:11:12
    // becomes 2026-11-18T10:11:12.
    QTest::newRow("fwv date") << QByteArray("$fwv#Nov 18 2026 10:11:12\r\n") << false
                              << S{"identity:prn=|srn=|hw=|date=|id=|oem=|fwv=Nov 18 2026 10:11:12|appv="}
                              << S{"fwDate=2026-11-18T10:11:12", "fwText=Nov 18 2026 10:11:12"};
    QTest::newRow("fwv padded day") << QByteArray("$fwv#Mar  5 2025 01:02:03\r\n") << false
                                    << S{"identity:prn=|srn=|hw=|date=|id=|oem=|fwv=Mar  5 2025 01:02:03|appv="}
                                    << S{"fwDate=2025-03-05T01:02:03"};
    // Text that is not a date still reaches the identity line, but the build date stays invalid.
    QTest::newRow("fwv not a date") << QByteArray("$fwv#V1.2.3-rc45\r\n") << false
                                    << S{"identity:prn=|srn=|hw=|date=|id=|oem=|fwv=V1.2.3-rc45|appv="}
                                    << S{"fwDate=", "fwText=V1.2.3-rc45"};
    // Four characters are too few: there is no event, and the firmware text stays empty.
    QTest::newRow("fwv too short") << QByteArray("$fwv#V1.2\r\n") << false << S{} << S{"fwText="};
    QTest::newRow("appv empty") << QByteArray("$appv#\r\n") << false << S{noId} << S{};

    // Settings shown in the widgets. A value is read strictly and only
    // within what its setting can hold; any other is said and changes nothing.
    const QString outOfRange = QStringLiteral("error:out of range, nothing changed : ");
    // Frequencies from 1 to 500 pass in these rows, while 0 and 99999 are refused with an error
    // line quoting the answer.
    QTest::newRow("frq") << QByteArray("$frq#100\r\n") << false << S{"freq:100"} << S{};
    // getfrq with no value is refused in the same way as an out-of-range value.
    QTest::newRow("frq empty") << QByteArray("$getfrq#\r\n") << false << S{outOfRange + "$getfrq#"} << S{};
    QTest::newRow("frq bounds") << QByteArray("$frq#1\r\n$frq#500\r\n$frq#99999\r\n$frq#0\r\n") << false
                                << S{"freq:1", "freq:500", outOfRange + "$frq#99999", outOfRange + "$frq#0"} << S{};
    // Only plain digits count: a unit, a leading blank, an exponent or a sign each refuse the
    // value.
    QTest::newRow("frq not only digits") << QByteArray("$frq#50Hz\r\n$frq# 50\r\n$frq#5e1\r\n$frq#+50\r\n") << false
                                         << S{outOfRange + "$frq#50Hz", outOfRange + "$frq# 50",
                                              outOfRange + "$frq#5e1", outOfRange + "$frq#+50"}
                                         << S{};
    // The digit after bd picks the port, so bd1 to bd4 map to indexes 0 to 3.
    QTest::newRow("bd1 to bd4") << QByteArray("$bd1#115200\r\n$bd2#38400\r\n$bd3#230400\r\n$bd4#4800\r\n") << false
                                << S{"baud:0:115200", "baud:1:38400", "baud:2:230400", "baud:3:4800"} << S{};
    // 999 and x are refused, 14400 is refused although numeric, and 09600 is refused for its
    // leading zero.
    QTest::newRow("bd rates the ports lack") << QByteArray("$bd1#999\r\n$bd2#x\r\n$bd3#14400\r\n$bd4#09600\r\n")
                                             << false
                                             << S{outOfRange + "$bd1#999", outOfRange + "$bd2#x",
                                                  outOfRange + "$bd3#14400", outOfRange + "$bd4#09600"}
                                             << S{};
    // The event repeats the number, and the model's activePort takes it.
    QTest::newRow("pid") << QByteArray("$pid#2\r\n") << false << S{"pid:2"} << S{"activePort=2"};
    // A port that does not exist is said and changes nothing.
    QTest::newRow("pid 3") << QByteArray("$pid#3\r\n") << false << S{"pid:3"} << S{"activePort=3"};
    // A refused pid leaves the port accepted before it: after 2 then 9, activePort is still 2.
    QTest::newRow("pid 9") << QByteArray("$pid#2\r\n$pid#9\r\n") << false << S{"pid:2", outOfRange + "$pid#9"}
                           << S{"activePort=2"};
    // A refused pid on its own leaves the default port 0.
    QTest::newRow("pid 4") << QByteArray("$pid#4\r\n") << false << S{outOfRange + "$pid#4"} << S{"activePort=0"};
    QTest::newRow("pid negative") << QByteArray("$pid#2\r\n$pid#-3\r\n") << false
                                  << S{"pid:2", outOfRange + "$pid#-3"} << S{"activePort=2"};
    QTest::newRow("pid not a number") << QByteArray("$pid#2\r\n$pid#abc\r\n") << false
                                      << S{"pid:2", outOfRange + "$pid#abc"} << S{"activePort=2"};
    // A leading blank or a trailing letter refuses the whole value.
    QTest::newRow("pid with a blank") << QByteArray("$pid# 2\r\n$pid#1x\r\n") << false
                                      << S{outOfRange + "$pid# 2", outOfRange + "$pid#1x"} << S{"activePort=0"};
    // 260 is refused rather than wrapped into a byte.
    QTest::newRow("pid above a byte") << QByteArray("$pid#260\r\n") << false << S{outOfRange + "$pid#260"}
                                      << S{"activePort=0"};

    // Protocol words
    QTest::newRow("prt with port") << QByteArray("$prt#0.0.0.18:2\r\n") << false << S{"prt:2:00000012:18:00000000"}
                                   << S{"record2=00000012/18/1/", "record0=ffffffff/0/0/"};
    // Commas may stand in for both the dots and the colon.
    QTest::newRow("prt commas") << QByteArray("$prt#0,0,0,18,2\r\n") << false << S{"prt:2:00000012:18:00000000"}
                                << S{"record2=00000012/18/1/"};
    // Without a port, the word goes to record 0.
    QTest::newRow("prt without port") << QByteArray("$prt#0.0.0.18\r\n") << false
                                      << S{"prt:0:00000012:18:00000000"} << S{"record0=00000012/18/1/"};
    // Ports above 3 and a sixth part are refused, and the records stay as they were.
    QTest::newRow("prt port above 3") << QByteArray("$prt#0.0.0.18:7\r\n") << false
                                      << S{outOfRange + "$prt#0.0.0.18:7"} << S{"record0=ffffffff/0/0/"};
    QTest::newRow("prt six parts") << QByteArray("$prt#0.0.0.18:2:5\r\n") << false
                                   << S{outOfRange + "$prt#0.0.0.18:2:5"}
                                   << S{"record0=ffffffff/0/0/", "record2=ffffffff/0/0/"};
    // A blank inside any part refuses the whole answer.
    QTest::newRow("prt part with a blank") << QByteArray("$prt#0.0.0. 18:2\r\n") << false
                                           << S{outOfRange + "$prt#0.0.0. 18:2"} << S{"record2=ffffffff/0/0/"};
    QTest::newRow("prt custom word") << QByteArray("$getprt#224.248.0.0:1\r\n") << false
                                     << S{"prt:1:e0f80000:3774349312:00000000"} << S{"record1=e0f80000/3774349312/1/"};
    // Every part must fit in a byte: 256, 300 and 70000 are each refused, even when the other
    // parts are in range.
    QTest::newRow("prt part above a byte") << QByteArray("$prt#256.1.2.300:3\r\n") << false
                                           << S{outOfRange + "$prt#256.1.2.300:3"} << S{"record3=ffffffff/0/0/"};
    QTest::newRow("prt part above 16 bits") << QByteArray("$prt#70000.0.0.9\r\n") << false
                                            << S{outOfRange + "$prt#70000.0.0.9"} << S{"record0=ffffffff/0/0/"};
    QTest::newRow("prt part not a number") << QByteArray("$prt#0.0.0.x:1\r\n") << false
                                           << S{outOfRange + "$prt#0.0.0.x:1"} << S{"record1=ffffffff/0/0/"};
    // An all-zero word is stored, but marked as not valid.
    QTest::newRow("prt zero word") << QByteArray("$prt#0.0.0.0:1\r\n") << false << S{"prt:1:00000000:0:00000000"}
                                   << S{"record1=00000000/0/0/"};
    // A lone number, or only three parts, is not a word and is refused.
    QTest::newRow("prt without separators") << QByteArray("$prt#18\r\n") << false << S{outOfRange + "$prt#18"}
                                            << S{"record0=ffffffff/0/0/"};
    QTest::newRow("prt three parts") << QByteArray("$prt#1.2.3\r\n") << false << S{outOfRange + "$prt#1.2.3"}
                                     << S{"record0=ffffffff/0/0/"};

    // Ethernet settings
    QTest::newRow("ethstatus 1") << QByteArray("$ethstatus#1\r\n") << false << S{"link:1"} << S{"eth=0,0"};
    // Status 0 only reports the link; the model's eth values are not checked here.
    QTest::newRow("ethstatus 0") << QByteArray("$ethstatus#0\r\n") << false << S{"link:0"} << S{};
    // Only 0 and 1 are statuses. Empty, a letter, 2 and 10 are all refused.
    QTest::newRow("ethstatus not a status") << QByteArray("$ethstatus#\r\n$ethstatus#A\r\n$ethstatus#2\r\n$ethstatus#10\r\n")
                                            << false
                                            << S{outOfRange + "$ethstatus#", outOfRange + "$ethstatus#A",
                                                 outOfRange + "$ethstatus#2", outOfRange + "$ethstatus#10"}
                                            << S{};
    // The eth answer gives transport first, then payload protocol.
    QTest::newRow("eth") << QByteArray("$eth#1,21\r\n") << false << S{"eth:21,1"} << S{"eth=1,21"};
    // A single part is refused, and transport and payload stay at 0.
    QTest::newRow("eth one part") << QByteArray("$eth#0\r\n") << false << S{outOfRange + "$eth#0"} << S{"eth=0,0"};
    // Payload protocols 18 and 21 pass in other rows, but 2 and 22 do not. A transport of 70000, a
    // non-numeric payload, and three parts are refused as well.
    QTest::newRow("eth not a transport and protocol")
        << QByteArray("$eth#70000,x\r\n$eth#0,2\r\n$eth#0,22\r\n$eth#0,18,1\r\n") << false
        << S{outOfRange + "$eth#70000,x", outOfRange + "$eth#0,2", outOfRange + "$eth#0,22", outOfRange + "$eth#0,18,1"}
        << S{"eth=0,0"};
    // The device port is taken after a serial number with hardware id 31. Refused answers leave
    // the default 8088.
    QTest::newRow("srp") << QByteArray(srn31 + "$srp#9000\r\n") << false << S{srnId, "srp:9000"}
                         << S{"devicePort=9000"};
    // 70000 is above the 16-bit range, 0 is refused, and 80a is not a number.
    QTest::newRow("srp not a port") << QByteArray("$srp#70000\r\n$srp#0\r\n$srp#80a\r\n") << false
                                    << S{outOfRange + "$srp#70000", outOfRange + "$srp#0", outOfRange + "$srp#80a"}
                                    << S{"devicePort=8088"};
    // After hardware id 56, srp is ignored without an error line, and the port stays 8088.
    QTest::newRow("srp without Ethernet") << QByteArray(srn56 + "$srp#9000\r\n") << false << S{srn56Id}
                                          << S{"devicePort=8088"};
    // The local data port defaults to 8080. 65536, one past the 16-bit range, is refused.
    QTest::newRow("dsp") << QByteArray("$dsp#9001\r\n") << false << S{"dsp:9001"} << S{"localDataPort=9001"};
    QTest::newRow("dsp not a port") << QByteArray("$dsp#65536\r\n") << false << S{outOfRange + "$dsp#65536"}
                                    << S{"localDataPort=8080"};
    QTest::newRow("dsp without Ethernet") << QByteArray(srn56 + "$dsp#9001\r\n") << false << S{srn56Id}
                                          << S{"localDataPort=8080"};
    // The four octets become the sensor address, which reads back as dotted text.
    QTest::newRow("sip") << QByteArray("$sip#127.0.0.5\r\n") << false << S{"sip:127,0,0,5"}
                         << S{"sensorAddress=127.0.0.5"};
    QTest::newRow("sip dynamic") << QByteArray("$sip#127.0.0.5\r\n$sip#0.0.0.0\r\n") << false
                                 << S{"sip:127,0,0,5", "sip:0,0,0,0"} << S{"sensorAddress=127.0.0.5"};
    QTest::newRow("sip garbled keeps address") << QByteArray("$sip#127.0.0.5\r\n$sip#1.2.3.x\r\n") << false
                                               << S{"sip:127,0,0,5", outOfRange + "$sip#1.2.3.x"}
                                               << S{"sensorAddress=127.0.0.5"};
    // Unlike dip, sip needs dots: a comma refuses the answer, and the address stays empty.
    QTest::newRow("sip commas") << QByteArray("$sip#127,0,0,5\r\n") << false << S{outOfRange + "$sip#127,0,0,5"}
                                << S{"sensorAddress="};
    QTest::newRow("sip three parts") << QByteArray("$sip#127.0.0\r\n") << false << S{outOfRange + "$sip#127.0.0"}
                                     << S{"sensorAddress="};
    // Each octet must fit in a byte, and there must be exactly four octets.
    QTest::newRow("sip octet above a byte") << QByteArray("$sip#127.0.0.256\r\n$sip#10.0.0.0.0\r\n") << false
                                            << S{outOfRange + "$sip#127.0.0.256", outOfRange + "$sip#10.0.0.0.0"}
                                            << S{"sensorAddress="};
    QTest::newRow("sip without Ethernet") << QByteArray(srn56 + "$sip#127.0.0.5\r\n") << false << S{srn56Id}
                                          << S{"sensorAddress="};
    // No model key is checked for the destination address; only its event is compared.
    QTest::newRow("dip") << QByteArray("$dip#127.0.0.6\r\n") << false << S{"dip:127,0,0,6"} << S{};
    // dip accepts commas mixed with dots.
    QTest::newRow("dip commas") << QByteArray("$dip#127,0.0,6\r\n") << false << S{"dip:127,0,0,6"} << S{};
    // Five parts pass on as five octets, while three are refused.
    QTest::newRow("dip five parts") << QByteArray("$dip#1.2.3.4.5\r\n") << false << S{"dip:1,2,3,4,5"} << S{};
    QTest::newRow("dip three parts") << QByteArray("$dip#1.2.3\r\n") << false << S{outOfRange + "$dip#1.2.3"} << S{};
    // dip octets must still be numbers that fit in a byte.
    QTest::newRow("dip not an address") << QByteArray("$dip#127.0.0.x\r\n$dip#300.0.0.1\r\n") << false
                                        << S{outOfRange + "$dip#127.0.0.x", outOfRange + "$dip#300.0.0.1"} << S{};
    QTest::newRow("dip without Ethernet") << QByteArray(srn56 + "$dip#127.0.0.6\r\n") << false << S{srn56Id}
                                          << S{};

    // Flags, offsets, compass
    QTest::newRow("flg dots") << QByteArray("$flg#0.0.0.33\r\n") << false << S{"flags:0x21"} << S{"flags=21"};
    // Dashes may replace the dots. The four parts form the flag word, so 33 gives 0x21.
    QTest::newRow("flg dashes") << QByteArray("$flg#0-0-0-33\r\n") << false << S{"flags:0x21"} << S{"flags=21"};
    // 63 sets the six low bits and is accepted. 64, or any nonzero higher part, is refused and
    // keeps the flags set before.
    QTest::newRow("flg all flags") << QByteArray("$flg#0.0.0.63\r\n") << false << S{"flags:0x3f"} << S{"flags=3f"};
    QTest::newRow("flg bits that do not exist")
        << QByteArray("$flg#0.0.0.33\r\n$flg#0.0.1.300\r\n$flg#300.1.2.3\r\n$flg#0.0.0.64\r\n$flg#0.1.0.1\r\n") << false
        << S{"flags:0x21", outOfRange + "$flg#0.0.1.300", outOfRange + "$flg#300.1.2.3", outOfRange + "$flg#0.0.0.64",
             outOfRange + "$flg#0.1.0.1"}
        << S{"flags=21"};
    QTest::newRow("flg not numbers") << QByteArray("$flg#0.0.0.33\r\n$flg#a.b.c.d\r\n") << false
                                     << S{"flags:0x21", outOfRange + "$flg#a.b.c.d"} << S{"flags=21"};
    // A single number is not a flag word, and the flags stay at the 0 set by init.
    QTest::newRow("flg one part") << QByteArray("$flg#33\r\n") << false << S{outOfRange + "$flg#33"} << S{"flags=0"};
    // rof, pof and yof set axes 0, 1 and 2. Values from -90 to 90 pass, and -90.00 prints as -90.
    QTest::newRow("offsets") << QByteArray("$rof#1.5\r\n$pof#-2.25\r\n$yof#90\r\n$yof#-90.00\r\n") << false
                             << S{"offset:0:1.5", "offset:1:-2.25", "offset:2:90", "offset:2:-90"} << S{};
    // Values beyond ±90, exponent notation and trailing units are refused.
    QTest::newRow("offsets refused") << QByteArray("$yof#abc\r\n$rof#90.01\r\n$pof#-999\r\n$rof#1e1\r\n$pof#1.5deg\r\n") << false
                                     << S{outOfRange + "$yof#abc", outOfRange + "$rof#90.01", outOfRange + "$pof#-999",
                                          outOfRange + "$rof#1e1", outOfRange + "$pof#1.5deg"}
                                     << S{};
    // nan and inf are refused as well.
    QTest::newRow("offset not finite") << QByteArray("$rof#nan\r\n$pof#inf\r\n") << false
                                       << S{outOfRange + "$rof#nan", outOfRange + "$pof#inf"} << S{};
    // nor sets the north offset, and mxb, myb and mzb set the gauss value of axes 0 to 2. The
    // value x is refused.
    QTest::newRow("compass") << QByteArray("$nor#12.5\r\n$mxb#0.1\r\n$myb#-0.2\r\n$mzb#x\r\n") << false
                             << S{"north:12.5", "gauss:0:0.1", "gauss:1:-0.2", outOfRange + "$mzb#x"} << S{};
    // -360.5 is out of range for north, and 4.01 is out of range for a gauss value.
    QTest::newRow("compass out of range") << QByteArray("$nor#-360.5\r\n$mxb#4.01\r\n") << false
                                          << S{outOfRange + "$nor#-360.5", outOfRange + "$mxb#4.01"} << S{};

    // Nothing to do
    QTest::newRow("unrecognised") << QByteArray("$temp#23.5\r\n$hvon#1\r\n$hdr#MRU\r\n") << false << S{} << S{};

    // A refused answer loses nothing that follows it.
    QTest::newRow("prt too short, then frq") << QByteArray("$prt#1.2.3\r\n$frq#50\r\n") << false
                                             << S{outOfRange + "$prt#1.2.3", "freq:50"} << S{"record0=ffffffff/0/0/"};
    // The refused flag word leaves the flags at 0, while the pid after it is still taken.
    QTest::newRow("flg too short, then pid") << QByteArray("$flg#1.2\r\n$pid#1\r\n") << false
                                             << S{outOfRange + "$flg#1.2", "pid:1"} << S{"activePort=1", "flags=0"};
    // Each refused address gets its own error line, and the eth answer after them still arrives.
    QTest::newRow("sip and dip too short, then eth") << QByteArray("$sip#1.2\r\n$dip#1.2\r\n$eth#0,18\r\n") << false
                                                     << S{outOfRange + "$sip#1.2", outOfRange + "$dip#1.2", "eth:18,0"}
                                                     << S{"eth=0,18"};
}

void TestAnswerParser::answers()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, pelmoBrand);
    QFETCH(QStringList, events);
    QFETCH(QStringList, model);

    // The brand switch is set before the port opens, so every line of the row is read with it in
    // effect.
    s_deployForPelmoMarine = pelmoBrand;
    // The recorder is connected before the port opens, so no answer can arrive unrecorded.
    ParserRecorder recorder(m_worker);
    // Clearing first means the wait below is satisfied only by commands this worker sends.
    m_sensor->clearReceived();
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    QVERIFY(m_worker->isSerialConnected());
    // Input before the first command is dropped as a streaming device's backlog.
    QTRY_VERIFY(!m_sensor->receivedLines().isEmpty());

    // The sentinel comes after the row's lines. Its identity event, ending in appv=END, shows that
    // every line before it was handled; the wait allows 5 s for it.
    m_sensor->sendRaw(lines + kSentinel);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.events.isEmpty() && recorder.events.last().endsWith(QLatin1String("appv=END")),
                             5000);
    // The sentinel's own event is removed before the comparison.
    recorder.events.removeLast();
    QCOMPARE(recorder.events, events);

    for (const QString &pair : model) {
        // Each pair splits at its first '=', so "fwDate=" compares against an empty value.
        const int eq = pair.indexOf(QLatin1Char('='));
        QCOMPARE(modelValue(*m_worker, pair.left(eq)), pair.mid(eq + 1));
    }
}

// Each row gives a raw word, the header passed in, the value that must be returned, and record 1
// afterwards. Record 1 starts each row as e0f80000 with header OLD.
void TestAnswerParser::protocolFormat_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("header");
    QTest::addColumn<uint>("returned");
    QTest::addColumn<QString>("record"); // Format/value/valid/header of record 1 afterwards

    // For value 18 with an empty header, the header stays OLD.
    QTest::newRow("BinaryData") << QByteArray::fromHex("00000012") << QString() << 18u
                                << QStringLiteral("00000012/18/1/OLD");
    // Value 22 keeps the old header even when a new one is given, while value 23 and custom words
    // take the new one.
    QTest::newRow("value 22 keeps header") << QByteArray::fromHex("00000016") << QStringLiteral("NEW") << 22u
                                           << QStringLiteral("00000016/22/1/OLD");
    QTest::newRow("value 23 takes header") << QByteArray::fromHex("00000017") << QStringLiteral("NEW") << 23u
                                           << QStringLiteral("00000017/23/1/NEW");
    QTest::newRow("custom layout") << QByteArray::fromHex("e0f80000") << QStringLiteral("HDR") << 0xE0F80000u
                                   << QStringLiteral("e0f80000/3774349312/1/HDR");
    // For a custom word, an empty header replaces OLD with nothing.
    QTest::newRow("custom, empty header clears") << QByteArray::fromHex("e0f80000") << QString() << 0xE0F80000u
                                                 << QStringLiteral("e0f80000/3774349312/1/");
    // A zero word returns 0, is stored as not valid, and keeps OLD.
    QTest::newRow("zero word") << QByteArray::fromHex("00000000") << QString() << 0u
                               << QStringLiteral("00000000/0/0/OLD");
    // Bytes after the fourth are ignored.
    QTest::newRow("longer than four bytes") << QByteArray::fromHex("0000001299") << QString() << 18u
                                            << QStringLiteral("00000012/18/1/OLD");
    // Fewer than four bytes return 0 and leave the record exactly as set up, header included.
    QTest::newRow("three bytes leave the record") << QByteArray::fromHex("000012") << QStringLiteral("NEW") << 0u
                                                  << QStringLiteral("e0f80000/3774349312/1/OLD");
    QTest::newRow("empty leaves the record") << QByteArray() << QString() << 0u
                                             << QStringLiteral("e0f80000/3774349312/1/OLD");
}

void TestAnswerParser::protocolFormat()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, header);
    QFETCH(uint, returned);
    QFETCH(QString, record);

    // Record 1 starts as a Custom layout with header OLD and some field bits.
    QCOMPARE(m_worker->getProtocolFormat(QByteArray::fromHex("e0f80000"), QStringLiteral("OLD"), 1), 0xE0F80000u);
    // The recorder is connected after the setup call, so only the call under test could add
    // events.
    ParserRecorder recorder(m_worker);

    QCOMPARE(m_worker->getProtocolFormat(format, header, 1), returned);
    QCOMPARE(modelValue(*m_worker, QStringLiteral("record1")), record);
    QVERIFY(recorder.events.isEmpty()); // the setters emit nothing
}

// Ids come from the editor and the Ethernet answer; one past the five records
// must change nothing.
void TestAnswerParser::protocolIdOutOfRange()
{
    // A raw four-byte word, passed to the pointer overload of getProtocolFormat.
    uint8_t word[4] = {0, 0, 0, 18};
    // Records are numbered 0 to 4, so 5 is one past the end and 255 is the largest byte. Both
    // getProtocolFormat overloads and calculateProtocolValue return 0 for these ids.
    for (uint8_t id : {uint8_t(5), uint8_t(255)}) {
        QCOMPARE(m_worker->getProtocolFormat(word, QStringLiteral("H"), id), 0u);
        QCOMPARE(m_worker->getProtocolFormat(QByteArray::fromHex("00000012"), QStringLiteral("H"), id), 0u);
        QCOMPARE(m_worker->calculateProtocolValue(id), 0u);
    }
    // A null word returns 0 even for the valid id 0.
    QCOMPARE(m_worker->getProtocolFormat(nullptr, QString(), 0), 0u);
    // After the refused calls, every record still reads its initial value.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(modelValue(*m_worker, QStringLiteral("record%1").arg(i)), QStringLiteral("ffffffff/0/0/"));

    // Id 4, the last record, is accepted and returns the word's value.
    QCOMPARE(m_worker->getProtocolFormat(word, QString(), 4), 18u);
    QCOMPARE(modelValue(*m_worker, QStringLiteral("record4")), QStringLiteral("00000012/18/1/"));

    // The first argument is the payload protocol and the second is the transport, so the model
    // reads 1,21.
    m_worker->getEthProtocolFormat(21, 1);
    QCOMPARE(modelValue(*m_worker, QStringLiteral("eth")), QStringLiteral("1,21"));
}

// Each row gives the text to parse and the ISO date time after parsing. A refused text leaves the
// 2020 date from the first parse.
void TestAnswerParser::firmwareVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dateTime"); // ISO text after parsing, starting from 2020-01-02T03:04:05

    const QString old = QStringLiteral("2020-01-02T03:04:05");
    QTest::newRow("date and time") << QStringLiteral("Nov 18 2026 10:11:12") << QStringLiteral("2026-11-18T10:11:12");
    // A leading $fwv# tag is stripped, but only when it is at the very start.
    QTest::newRow("with answer tag") << QStringLiteral("$fwv#Jan 1 2024 00:00:01")
                                     << QStringLiteral("2024-01-01T00:00:01");
    // Blanks around the text and a space-padded day are accepted.
    QTest::newRow("padded day, blanks around") << QStringLiteral("  Dec  9 2023 23:59:59 ")
                                               << QStringLiteral("2023-12-09T23:59:59");
    // Parts after the time are ignored.
    QTest::newRow("extra parts") << QStringLiteral("May 5 2025 12:00:00 rc1") << QStringLiteral("2025-05-05T12:00:00");
    // The month must be an English three-letter abbreviation starting with a capital, so Foo and
    // nov keep the old date.
    QTest::newRow("unknown month") << QStringLiteral("Foo 18 2026 10:11:12") << old;
    QTest::newRow("lower-case month") << QStringLiteral("nov 18 2026 10:11:12") << old;
    // Fewer than four parts, or a time without exactly three pieces, keep the old date.
    QTest::newRow("three parts") << QStringLiteral("Nov 18 2026") << old;
    QTest::newRow("two time pieces") << QStringLiteral("Nov 18 2026 10:11") << old;
    QTest::newRow("four time pieces") << QStringLiteral("Nov 18 2026 10:11:12:13") << old;
    // Empty time pieces count as zero, giving midnight.
    QTest::newRow("empty time pieces") << QStringLiteral("Nov 18 2026 ::") << QStringLiteral("2026-11-18T00:00:00");
    QTest::newRow("tag not at start") << QStringLiteral("x$fwv#Nov 18 2026 10:11:12") << old;
    // Empty text also keeps the old date.
    QTest::newRow("empty") << QString() << old;
}

void TestAnswerParser::firmwareVersion()
{
    QFETCH(QString, text);
    QFETCH(QString, dateTime);

    // Parsing twice on one object shows that a refused text keeps the previous date.
    FirmwareVersion fw;
    fw.parse(QStringLiteral("Jan 2 2020 03:04:05"));
    fw.parse(text);
    // In every row, text() returns the last text given, even when its date was refused.
    QCOMPARE(fw.text(), text);
    QCOMPARE(fw.buildDateTime().toString(Qt::ISODate), dateTime);
    // An accepted date is in local time. The check is skipped only when the date is invalid, which
    // no row expects after the first parse.
    if (fw.buildDateTime().isValid())
        QCOMPARE(fw.buildDateTime().timeSpec(), Qt::LocalTime);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The QTRY waits process its events,
// which lets the worker read the pseudo-terminal.
QTEST_GUILESS_MAIN(TestAnswerParser)
#include "tst_answerparser.moc"
