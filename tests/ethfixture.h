// What the Ethernet tests share: a network namespace of their own, made
// before main(), so that nothing the link sends (a discovery round, a command
// to the broadcast address) can reach a real interface; a recorder of what the
// worker signals; the stand-in parties and the waits on the link clock.
#ifndef TRELVIX_TESTS_ETHFIXTURE_H
#define TRELVIX_TESTS_ETHFIXTURE_H

#include "decode.h"
#include "ethframes.h"
#include "frames.h"
#include "isolatednetwork.h"
#include "netadapter.h"
#include "sensorroster.h"
#include "settingscheck.h"
#include "streamcheck.h"
#include "standinudp.h"
#include "udpdatagrams.h"
#include "worker.h"
#include "workerfixture.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Runs before main(), while this process has a single thread.
const bool g_isolated = standin::isolateNetwork();

#define REQUIRE_ISOLATED_NETWORK()                                                                                     \
    do {                                                                                                               \
        if (!g_isolated)                                                                                               \
            QSKIP("needs a network namespace of its own (unshare -n) to keep every datagram off real interfaces");  \
    } while (false)

const QHostAddress Loopback(QHostAddress::LocalHost);

using net::ip;

inline QByteArray hexOf(const QList<QByteArray> &octets)
{
    return octets.join('.');
}

// The worker's signals as text events, in emission order.
class EthRecorder : public QObject
{
public:
    explicit EthRecorder(Worker *w)
    {
        connect(w, &Worker::showEthernetStatusMessage, this, [this](const QString &t) { add("eth:" + t); });
        connect(w, &Worker::signalSetLinkStatus, this, [this](int s) { add(QStringLiteral("link:%1").arg(s)); });
        connect(w, &Worker::enableAllButtons, this, [this](bool on) { add(QStringLiteral("buttons:%1").arg(on)); });
        connect(w, &Worker::signalReadUserSettingsDone, this, [this] { add("readDone"); });
        connect(w, &Worker::signalOutputStale, this, [this](bool on) { add(QStringLiteral("stale:%1").arg(on)); });
        connect(w, &Worker::signalEthernetSearching, this,
                [this](bool on) { add(QStringLiteral("searching:%1").arg(on)); });
        connect(w, &Worker::signalErrorLoggerWrite, this,
                [this](const QByteArray &l) { add("log:" + QString::fromLatin1(l)); });
        // The console gets a tick's output lines at once: one event per line shown.
        connect(w, &Worker::m_consoleDisplayData, this, [this](const QByteArray &d, int type, bool) {
            for (qsizetype from = 0; from < d.size();) {
                const qsizetype end = d.indexOf("\r\n", from);
                const qsizetype next = end < 0 ? d.size() : end + 2;
                add(QStringLiteral("console%1:").arg(type) + QString::fromLatin1(d.mid(from, next - from)));
                from = next;
            }
        });
        connect(w, &Worker::m_uiLineEditIMUUdpPortSetText, this, [this](const QString &t) { add("imuPort:" + t); });
        connect(w, &Worker::m_uiLineEditLocalUdpPortSetText, this,
                [this](const QString &t) { add("localPort:" + t); });
        connect(w, &Worker::m_uiLineEditIMUIP4SetText, this,
                [this](const QList<QByteArray> &o) { add("imuIp:" + QString::fromLatin1(hexOf(o))); });
        connect(w, &Worker::m_uiLineEditDstIP4SetText, this,
                [this](const QList<QByteArray> &o) { add("dstIp:" + QString::fromLatin1(hexOf(o))); });
        connect(w, &Worker::signalProcessIMUFlags, this, [this](uint32_t f) { add(QStringLiteral("flags:%1").arg(f)); });
        connect(w, &Worker::signalProcessProtocolParameters, this, [this](const OutputProtocolType &r, uint8_t k) {
            add(QStringLiteral("prt%1:%2,%3").arg(k).arg(r.value).arg(r.valid));
        });
        connect(w, &Worker::signalProcessEthProtocolParameters, this, [this](uint16_t payload, uint16_t transport) {
            add(QStringLiteral("ethPrt:%1,%2").arg(payload).arg(transport));
        });
        connect(w, &Worker::m_uiBaudRateBoxSetIndex, this, [this](int port, const QByteArray &v) {
            add(QStringLiteral("baud:%1,").arg(port) + QString::fromLatin1(v));
        });
        connect(w, &Worker::m_uiIMUfreqBoxSetIndex, this, [this](const QString &t) { add("freq:" + t); });
        connect(w, &Worker::m_uiDoubleSpinBoxOffsetSetValue, this,
                [this](int axis, double v) { add(QStringLiteral("offset:%1,%2").arg(axis).arg(v)); });
        connect(w, &Worker::signalEnableSpecialHardwareFeature, this, [this](const FactorySettingsT &f) {
            add(QStringLiteral("identity:%1|%2|%3|%4|%5").arg(f.partNr, f.serialNr, f.oemSerial, f.fwv, f.appv));
        });
        connect(w, &Worker::signalProtocolHeaderSetText, this,
                [this](const QString &label, const QString &h) { add("header:" + label + "," + h); });
        connect(w, &Worker::showStatusMessage, this, [this](const QString &t) { add("status:" + t); });
        connect(w, &Worker::signalSubnetMismatch, this, [this](const QString &s, const QString &a, const QString &m) {
            add(QStringLiteral("subnet:%1,%2,%3").arg(s, a, m));
        });
    }

    QStringList events;

    int count(const QString &e) const { return events.count(e); }
    int countStartingWith(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList startingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(prefix))
                out << e;
        return out;
    }

private:
    void add(const QString &e) { events << e; }
};

// Expected parse of one answer, by column.
struct AnswerFields
{
    QString partNr; // null: none in the answer
    QString fwv;
    QString appv; // null: none in the answer
    QByteArray trailer;
};

// Bytes that look like nothing, the same on every run.
inline QByteArray noiseBytes(int size, quint32 seed = 12345)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return bytes;
}

inline standin::EthSettings bareSettings()
{
    standin::EthSettings s;
    s.firmware.clear();
    s.applicationBlock = false;
    return s;
}

using Kind = StandinUdpSensor::Kind;

// Waits on the worker's clock: in link time once the test has made the clock
// manual (a 10 s watchdog then passes in a fraction of it), else in real time.
#define LINK_TRY_VERIFY(w, expr, ms)                                                                                   \
    do {                                                                                                               \
        if ((w).clock()->isManual())                                                                                   \
            CLOCK_TRY_VERIFY(&(w), expr, ms);                                                                          \
        else                                                                                                           \
            QTRY_VERIFY_WITH_TIMEOUT(expr, ms);                                                                        \
    } while (false)
#define LINK_TRY_COMPARE(w, actual, expected, ms)                                                                      \
    do {                                                                                                               \
        if ((w).clock()->isManual())                                                                                   \
            CLOCK_TRY_COMPARE(&(w), actual, expected, ms);                                                             \
        else                                                                                                           \
            QTRY_COMPARE_WITH_TIMEOUT(actual, expected, ms);                                                           \
    } while (false)

// Runs the worker's ticks on its clock, advanced by the test; between two
// ticks settleMs of real time pass, for the stand-in's own timers (its
// stream, its answers) to keep pace.
inline void driveClock(Worker &w, int settleMs)
{
    w.clock()->setManual(true);
    w.clock()->setSettleMs(settleMs);
}

// Once the datagrams still on their way have come, the data log holds each
// of these datagrams as one lower-case hex line, in order, and nothing else.
inline void verifyDataLog(Worker &w, const QString &logName, const QList<QByteArray> &datagrams)
{
    QByteArray expected;
    for (const QByteArray &d : datagrams)
        expected += d.toHex() + "\r\n";
    QFile log(logName);
    LINK_TRY_COMPARE(w, log.size(), qint64(expected.size()), 2000);
    w.startDataLogging(false, QString());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), expected);
}

// The three parties of most tests here: a stand-in on loopback, a worker and
// what the worker signals. The stand-in may be set up before the link is.
struct EthParties
{
    StandinUdpSensor sensor;
    Worker w;
    EthRecorder rec{&w};
};

// Starts the stand-in and brings the worker's link to it up; the test ends
// here when either fails.
#define START_LINK(parties)                                                                                            \
    do {                                                                                                               \
        QVERIFY((parties).sensor.start());                                                                             \
        linkUp((parties).w, (parties).sensor, (parties).rec);                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// A private network on a veth pair: this program at 10.99.0.1/24 and the
// stand-in sensors at addresses of their own beside it.
const QHostAddress ProgramAt(QStringLiteral("10.99.0.1"));
const QHostAddress SubnetBroadcast(QStringLiteral("10.99.0.255"));

// A stand-in sensor at `at` on that network, with serial number
// 31 240115 `serial`.
inline std::unique_ptr<StandinUdpSensor> sensorAt(const QString &at, quint16 serial)
{
    auto sensor = std::make_unique<StandinUdpSensor>();
    sensor->settings().serial = serial;
    if (!net::ip({"addr", "add", at + QStringLiteral("/24"), "dev", "trlvx0"}) && !QNetworkInterface::allAddresses().contains(QHostAddress(at)))
        return {};
    if (!sensor->startOnAdapter(QHostAddress(at)))
        return {};
    return sensor;
}

// Connects w to the stand-in on 127.0.0.1 and waits until the first read
// on the data socket has been answered.
inline void linkUp(Worker &w, StandinUdpSensor &sensor, EthRecorder &rec)
{
    w.EthernetConnectTriggered(true, Loopback, Loopback);
    QVERIFY(w.isUdpBound());
    LINK_TRY_VERIFY(w, !sensor.received(Kind::Read).isEmpty(), 10000);
    LINK_TRY_COMPARE(w, rec.countStartingWith("console1:"), 2, 5000);
    QVERIFY(!w.isScanning());
    QCOMPARE(w.sensorAddress(), Loopback);
}

} // namespace

Q_DECLARE_METATYPE(udp::AdapterCandidate)

#endif // TRELVIX_TESTS_ETHFIXTURE_H
