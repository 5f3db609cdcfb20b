// Output streams end to end: the stand-in sensor streams a protocol on a
// pseudo-terminal, the worker reads its settings (the protocol word among
// them), then cuts and decodes the stream and shows the newest sample at most
// once per tick.
#include "decode.h"
#include "frames.h"
#include "standinsensor.h"
#include "worker.h"
#include "workerfixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cmath>

using standin::Protocol;
Q_DECLARE_METATYPE(standin::Protocol)

namespace {

constexpr int StreamRateHz = 100; // twice the tick rate: the allowance has to hold samples back
const QByteArray CustomFormat("\xE2\x18\x00\x00", 4); // roll, pitch, yaw, heave, counter, checksum
const QByteArray CustomHeader("$PVXL");

struct Decoded
{
    OutputDataType sample;
    uint8_t dataFlg[4] = {};
};

// What the worker should show for sample n of the stream: the stand-in's own
// bytes for it, through the decoders the worker uses.
Decoded expectedFor(Protocol p, quint32 n)
{
    const double t = double(n) / StreamRateHz;
    const QByteArray frame = standin::buildSampleFrame(p, standin::motionAt(t), n, t, CustomFormat, CustomHeader);
    Decoded d;
    if (p == Protocol::Custom) {
        decodeCustom(frame, reinterpret_cast<const uint8_t *>(CustomFormat.constData()), d.sample, d.dataFlg,
                     nullptr);
    } else {
        const uint8_t value = uint8_t(standin::protocolValue(p));
        const QByteArray body = p == Protocol::BinaryData ? frame.mid(BinaryMarkerSize) : frame;
        decodeFrame(value, body, p == Protocol::EulerB, d.sample, d.dataFlg);
    }
    return d;
}

bool sameSample(const OutputDataType &a, const OutputDataType &b)
{
    return a.data == b.data;
}

} // namespace

class TestStream : public QObject
{
    Q_OBJECT

private slots:
    void streamShowsNewestSamplePerTick_data();
    void streamShowsNewestSamplePerTick();
};

void TestStream::streamShowsNewestSamplePerTick_data()
{
    QTest::addColumn<Protocol>("protocol");
    for (Protocol p : {Protocol::BinaryData, Protocol::EulerL, Protocol::EulerB, Protocol::EM1000, Protocol::EM3000,
                       Protocol::Fansweep, Protocol::TSS1, Protocol::Custom})
        QTest::newRow(standin::protocolName(p).constData()) << p;
}

void TestStream::streamShowsNewestSamplePerTick()
{
    QFETCH(Protocol, protocol);

    StandinSensor sensor;
    QVERIFY(sensor.start());
    sensor.setCustomLayout(CustomFormat, QString::fromLatin1(CustomHeader));
    const quint32 wantValue = protocol == Protocol::Custom ? 0xE2180000u : standin::protocolValue(protocol);
    QByteArray word(4, '\0');
    qToBigEndian(wantValue, word.data());
    sensor.setProtocolWord(0, word);

    // The settings are read before the stream starts, so that the stream is
    // decoded from its first sample (a pass against a streaming sensor is
    // tested with the read pass).
    // The pass runs on the worker's clock; the stream is then watched in real time.
    Worker worker;
    worker.clock()->setManual(true);
    QSignalSpy done(&worker, &Worker::signalReadUserSettingsDone);
    worker.openSerialPort(serialSettings(sensor.portName()));
    QVERIFY(worker.isSerialConnected());
    CLOCK_TRY_VERIFY(&worker, done.size() == 1, 15000);
    CLOCK_TRY_COMPARE(&worker, worker.protocolRecord(0).value, wantValue, 5000);
    worker.clock()->setManual(false);
    sensor.startStream(protocol, StreamRateHz);

    QSignalSpy shown(&worker, &Worker::signalDispalyOutputData);
    QElapsedTimer clock;
    clock.start();
    const quint32 firstSample = sensor.samplesStreamed();
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 10, 10000);
    const qint64 elapsedMs = clock.elapsed();
    const int shownCount = int(shown.count());
    const quint32 lastSample = sensor.samplesStreamed();

    // One sample per 50 ms tick at most (a little slack for timer coarseness),
    // though the stream brings two per tick.
    QVERIFY2(shownCount <= elapsedMs / 45 + 2,
             qPrintable(QStringLiteral("%1 samples shown in %2 ms").arg(shownCount).arg(elapsedMs)));
    QVERIFY(lastSample - firstSample > quint32(shownCount));

    // Each shown sample is one the stand-in sent, whole, with its own field
    // bits, and each is newer than the one before.
    quint32 previous = 0;
    for (int i = 0; i < shownCount; ++i) {
        const auto shownSample = shown.at(i).at(0).value<OutputDataType>();
        const auto shownRecord = shown.at(i).at(1).value<OutputProtocolType>();
        QCOMPARE(shownRecord.value, wantValue);
        bool found = false;
        for (quint32 n = i == 0 ? 0 : previous + 1; n <= lastSample && !found; ++n) {
            const Decoded want = expectedFor(protocol, n);
            if (!sameSample(shownSample, want.sample))
                continue;
            found = true;
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(shownRecord.dataFlg), 4),
                     QByteArray(reinterpret_cast<const char *>(want.dataFlg), 4));
            // And the texts are the motion itself, to the resolution of the protocol.
            const double roll = standin::motionAt(double(n) / StreamRateHz).roll;
            QVERIFY2(std::abs(shownSample[OutputDataType::Roll].toDouble() - roll) < 0.02,
                     qPrintable(shownSample[OutputDataType::Roll] + QStringLiteral(" vs %1").arg(roll)));
            previous = n;
        }
        QVERIFY2(found, qPrintable(QStringLiteral("shown sample %1 (roll %2) was never sent")
                                       .arg(i)
                                       .arg(shownSample[OutputDataType::Roll])));
    }

    worker.closeSerialPort();
    sensor.stop();
}

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
