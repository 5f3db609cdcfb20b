// Generated streams through the worker's receive path: frames whose data hold
// CR LF, "$" and header bytes, answers, device error lines, frames cut short
// and stray bytes, split into reads of random sizes, with the read pass armed
// or not. Whatever the split, every answer and every intact frame that does
// not touch junk must come out exactly once, in order, and nothing overflows.
#include "frames.h"
#include "worker.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <functional>

using standin::Protocol;
Q_DECLARE_METATYPE(standin::Protocol)

namespace {

constexpr int SeedCount = 60;
constexpr int ElementsPerStream = 60;

struct Element
{
    enum Kind { Answer, ErrorLine, Frame, Truncated, Garbage };
    Kind kind;
    QByteArray bytes;

    bool isJunk() const { return kind == Truncated || kind == Garbage; }
};

// Answers that change neither the framing nor the active port. "$hdr#$PVXL"
// carries a "$" in its value.
const QList<QByteArray> AnswerPool = {
    "$frq#100\r\n",      "$bd1#115200\r\n", "$rof#1.25\r\n",    "$pof#-0.50\r\n",
    "$nor#0.00\r\n",     "$mxb#0.000\r\n",  "$appv#2.4.1\r\n",  "$temp#23.5\r\n",
    "$hdr#$PVXL\r\n",    "$getfrq#50\r\n",  "$ethstatus#1\r\n", "$fwv#Nov 18 2026 10:11:12\r\n",
    // Values with bytes 80 to FF (hex): UTF-8 text.
    "$appv#2.4.1-\xCE\xB2\r\n", "$temp#23.5\xC2\xB0" "C\r\n", "$fwv#\xFF\x80\r\n",
};

float floatFromBits(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

class Generator
{
public:
    Generator(Protocol protocol, quint32 seed) : m_protocol(protocol), m_rng(seed) {}

    int below(int n) { return int(m_rng.bounded(n)); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * m_rng.generateDouble(); }

    // Data bytes that look like line ends, answer starts and frame headers
    // (not the whole Euler header: a frame start inside a frame cuts it).
    quint32 hostileBits()
    {
        static const quint32 patterns[] = {0x0D0A2400, 0x240D0A00, 0x0D0A0D0A, 0x00902423,
                                           0x90900D0A, 0xFAFF3200, 0x10241010, 0x24667271};
        const quint32 bits = patterns[below(int(std::size(patterns)))] | quint32(below(256));
        return bits == 0xFAFF320C ? bits ^ 1u : bits;
    }

    QByteArray frame()
    {
        const bool hostile = below(3) == 0;
        const standin::Sample s = standin::motionAt(uniform(0.0, 600.0));
        switch (m_protocol) {
        case Protocol::BinaryData: {
            std::array<float, 18> v = standin::binaryDataFloats(s);
            if (hostile)
                v[size_t(below(18))] = floatFromBits(hostileBits());
            return standin::buildBinaryDataFrame(v);
        }
        case Protocol::EulerL:
        case Protocol::EulerB: {
            float a[3] = {float(s.roll), float(s.pitch), float(s.yaw)};
            if (hostile)
                a[below(3)] = floatFromBits(hostileBits());
            return standin::buildEulerFrame(m_protocol == Protocol::EulerB, a[0], a[1], a[2]);
        }
        case Protocol::EM1000:
        case Protocol::EM3000: {
            // Raw hundredths; hostile values put 0D 0A, "$" or a header in the data.
            static const int rawPatterns[] = {0x0A0D, 0x2424, 0x2400, 100, 0x9090, -28528};
            int raw[4] = {int(s.roll * 100), int(s.pitch * 100), int(s.heave * 100), int(s.yaw * 100)};
            if (hostile) {
                raw[below(3)] = rawPatterns[below(int(std::size(rawPatterns)))];
                if (below(2) == 0) { // roll 1.00 and pitch 4.00: 00 90 across the fields
                    raw[0] = 100;
                    raw[1] = 400;
                }
            }
            return standin::buildEmFrame(m_protocol == Protocol::EM3000, raw[0] / 100.0, raw[1] / 100.0,
                                         raw[2] / 100.0, quint16(raw[3]) / 100.0);
        }
        case Protocol::Fansweep: {
            double roll = s.roll, heave = s.heave;
            if (hostile) {
                heave = below(2) ? 3.338 : 9.226; // 0D 0A, 24 0A
                roll = (below(2) ? 0x1010 : 0x0D0A) * 360.0 / 65536.0;
            }
            return standin::buildFansweepFrame(roll, s.pitch, heave);
        }
        default: // the text protocol: its "frames" are lines
            return standin::buildTssLine(false, standin::tssHorizontalAcc(s), standin::tssVerticalAcc(s), s.heave,
                                         s.roll, s.pitch);
        }
    }

    Element element()
    {
        const int r = below(100);
        if (r < 55)
            return {Element::Frame, frame()};
        if (r < 75)
            return {Element::Answer, AnswerPool.at(below(int(AnswerPool.size())))};
        if (r < 80)
            return {Element::ErrorLine, "Command error: unknown command\r\n"};
        if (r < 92) {
            const QByteArray f = frame();
            return {Element::Truncated, f.left(1 + below(int(f.size()) - 1))};
        }
        QByteArray junk;
        for (int i = 1 + below(3); i > 0; --i)
            junk.append(char(below(256)));
        return {Element::Garbage, junk};
    }

    // The stream, then a tail of intact frames and an answer that is never
    // checked: a device that goes on sending.
    QList<Element> stream(QList<Element> &tail)
    {
        QList<Element> out;
        for (int i = 0; i < ElementsPerStream; ++i)
            out.append(element());
        tail = {{Element::Frame, frame()}, {Element::Frame, frame()}, {Element::Answer, "$appv#tail\r\n"}};
        return out;
    }

    QList<QByteArray> split(const QByteArray &bytes)
    {
        static const int maxReads[] = {1, 5, 23, 90, 700};
        const int maxRead = maxReads[below(int(std::size(maxReads)))];
        QList<QByteArray> reads;
        for (qsizetype pos = 0; pos < bytes.size();) {
            const int n = 1 + below(maxRead);
            reads.append(bytes.mid(pos, n));
            pos += n;
        }
        return reads;
    }

private:
    Protocol m_protocol;
    QRandomGenerator m_rng;
};

// True when want is a subsequence of got and no item comes out more often
// than the stream holds it; else a description of what went wrong.
QString checkDelivered(const QList<QByteArray> &want, const QList<QByteArray> &all, const QList<QByteArray> &got,
                       const char *what)
{
    qsizetype at = 0;
    for (const QByteArray &w : want) {
        while (at < got.size() && got.at(at) != w)
            ++at;
        if (at == got.size())
            return QStringLiteral("%1 lost: %2").arg(QLatin1String(what), QString::fromLatin1(w.toHex()));
        ++at;
    }
    for (const QByteArray &g : got) {
        if (all.contains(g) && got.count(g) > all.count(g))
            return QStringLiteral("%1 twice: %2").arg(QLatin1String(what), QString::fromLatin1(g.toHex()));
    }
    return {};
}

} // namespace

class TestReceiveStreams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingRecognisableIsLost_data();
    void nothingRecognisableIsLost();
};

void TestReceiveStreams::nothingRecognisableIsLost_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<bool>("passArmed");
    for (Protocol p : {Protocol::BinaryData, Protocol::EulerL, Protocol::EulerB, Protocol::EM1000, Protocol::EM3000,
                       Protocol::Fansweep, Protocol::TSS1}) {
        for (bool armed : {false, true})
            QTest::addRow("%s%s", standin::protocolName(p).constData(), armed ? ", pass armed" : "") << p << armed;
    }
}

void TestReceiveStreams::nothingRecognisableIsLost()
{
    QFETCH(Protocol, protocol);
    QFETCH(bool, passArmed);

    const bool textProtocol = protocol == Protocol::TSS1;
    QByteArray word(4, '\0');
    qToBigEndian(standin::protocolValue(protocol), word.data());

    int clean = 0;
    QString firstFailure;
    for (int seed = 1; seed <= SeedCount; ++seed) {
        Generator gen(protocol, quint32(seed) * 7919u + standin::protocolValue(protocol));
        QList<Element> tail;
        const QList<Element> body = gen.stream(tail);

        QByteArray bytes;
        QList<QByteArray> wantAnswers, allAnswers, wantFrames, allFrames;
        for (qsizetype i = 0; i < body.size(); ++i) {
            const Element &e = body.at(i);
            bytes += e.bytes;
            const bool touchesJunk =
                (i > 0 && body.at(i - 1).isJunk()) || (i + 1 < body.size() && body.at(i + 1).isJunk());
            if (e.kind == Element::Answer) {
                allAnswers << e.bytes;
                if (!touchesJunk)
                    wantAnswers << e.bytes;
            } else if (e.kind == Element::Frame) {
                const QByteArray seen = textProtocol ? e.bytes : e.bytes.toHex().toUpper() + "\r\n";
                allFrames << seen;
                if (!touchesJunk)
                    wantFrames << seen;
            }
        }
        for (const Element &e : tail)
            bytes += e.bytes;

        Worker worker;
        worker.getProtocolFormat(word, QString(), 0);
        worker.setReadFlagForTest(passArmed);
        QList<QByteArray> answers, frames;
        int overflows = 0;
        // Output text comes a tick's lines at once.
        const auto eachLine = [](const QByteArray &text, QList<QByteArray> &into) {
            for (qsizetype from = 0; from < text.size();) {
                const qsizetype end = text.indexOf("\r\n", from);
                const qsizetype next = end < 0 ? text.size() : end + 2;
                into << text.mid(from, next - from);
                from = next;
            }
        };
        connect(&worker, &Worker::m_consoleDisplayData, &worker, [&](const QByteArray &text, int type, bool) {
            if (type == 1)
                answers << text;
            else if (type == 2 && textProtocol)
                eachLine(text, frames);
        });
        connect(&worker, &Worker::m_consoleInsertPlainText, &worker,
                [&](const QByteArray &hex) { eachLine(hex, frames); });
        connect(&worker, &Worker::showStatusMessage, &worker, [&](const QString &text) {
            overflows += text == QLatin1String("Rx Buffer Overflow") ? 1 : 0;
        });

        for (const QByteArray &read : gen.split(bytes))
            worker.receiveSerialBytes(read);
        worker.flushConsoleText();

        QString failure = checkDelivered(wantAnswers, allAnswers, answers, "answer");
        if (failure.isEmpty() && !passArmed)
            failure = checkDelivered(wantFrames, allFrames, frames, "frame");
        if (failure.isEmpty() && overflows > 0)
            failure = QStringLiteral("%1 overflow(s)").arg(overflows);
        if (failure.isEmpty())
            ++clean;
        else if (firstFailure.isEmpty())
            firstFailure = QStringLiteral("seed %1: %2").arg(seed).arg(failure);
    }
    qInfo("%s: %d of %d streams lose nothing", QTest::currentDataTag(), clean, SeedCount);
    QVERIFY2(firstFailure.isEmpty(), qPrintable(firstFailure));
}

QTEST_GUILESS_MAIN(TestReceiveStreams)
#include "tst_receivestreams.moc"
