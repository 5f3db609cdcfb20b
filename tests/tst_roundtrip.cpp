// Samples of every output protocol sent by the stand-in's builders and taken
// back through the receive path and the decoders: every frame once, with the
// texts its values must show, however the reads split the stream.
#include "roundtrip.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>

Q_DECLARE_METATYPE(standin::Protocol)

namespace {

using roundtrip::Junk;

// Every edge value in every field (each field in turn, so that fields never
// all hold the same value and a swap shows), then random motion, with all
// kinds of junk in front of the frames.
roundtrip::Stream streamOf(standin::Protocol p, QRandomGenerator &random)
{
    roundtrip::Stream stream;
    stream.protocol = p;
    const QList<double> &edges = roundtrip::edgeValues();
    auto randomValue = [&random] { return random.bounded(800.0) - 400.0; };
    auto junk = [&random] { return Junk(random.bounded(int(Junk::Count))); };
    using roundtrip::SampleFields;
    using roundtrip::valueOf;
    for (int field = 0; field < SampleFields; ++field) {
        for (double edge : edges) {
            standin::Sample s;
            for (int i = 0; i < SampleFields; ++i)
                valueOf(s, i) = i == field ? edge : randomValue();
            stream.add(s, junk());
        }
    }
    // Every field on the same edge value at once: a sample of zeros, of NaN, ...
    for (double edge : edges) {
        standin::Sample s;
        for (int i = 0; i < SampleFields; ++i)
            valueOf(s, i) = edge;
        stream.add(s, junk());
    }
    for (int i = 0; i < 100; ++i) {
        standin::Sample s;
        for (int i = 0; i < SampleFields; ++i)
            valueOf(s, i) = randomValue();
        stream.add(s, junk());
    }
    stream.close();
    return stream;
}

} // namespace

class TestRoundTrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyProtocol_data();
    void everyProtocol();
};

void TestRoundTrip::everyProtocol_data()
{
    QTest::addColumn<standin::Protocol>("protocol");
    for (standin::Protocol p : standin::allProtocols())
        QTest::newRow(standin::protocolName(p).constData()) << p;
}

void TestRoundTrip::everyProtocol()
{
    QFETCH(standin::Protocol, protocol);
    QRandomGenerator random(21);
    const roundtrip::Stream stream = streamOf(protocol, random);
    // Nearly every frame is sent: only values whose bytes are ambiguous on the wire are left out.
    QVERIFY2(stream.frames.size() > 250, qPrintable(QString::number(stream.frames.size())));

    // Reads that each end at a frame's end, so each frame is the newest
    // sample once; reads of one byte; reads of random sizes.
    QList<int> randomSizes;
    for (int i = 0; i < 997; ++i)
        randomSizes << 1 + random.bounded(97);
    for (const QList<int> &sizes : {QList<int>{0}, QList<int>{1}, randomSizes}) {
        const QString fault = roundtrip::check(stream, sizes);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
