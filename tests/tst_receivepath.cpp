// The serial receive path: line and frame cutting as plain functions, and the
// worker's handling of what they cut over a real pseudo-terminal.
#include "answertags.h"
#include "framing.h"
#include "frames.h"
#include "standinsensor.h"
#include "worker.h"
#include "workerfixture.h"

#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <numeric>

using framing::LineKind;
using framing::Piece;

Q_DECLARE_METATYPE(framing::LineKind)

namespace {

// Pieces as readable text: lines as they are, frames as hex.
QStringList describe(const QList<Piece> &pieces)
{
    QStringList out;
    for (const Piece &p : pieces)
        out << (p.kind == Piece::Line ? QStringLiteral("L ") + QString::fromLatin1(p.bytes)
                                      : QStringLiteral("F ") + QString::fromLatin1(p.bytes.toHex()));
    return out;
}

QString line(const QByteArray &bytes)
{
    return QStringLiteral("L ") + QString::fromLatin1(bytes);
}

QString frame(const QByteArray &bytes)
{
    return QStringLiteral("F ") + QString::fromLatin1(bytes.toHex());
}

float floatFromBits(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A BinaryData frame whose data hold a CR LF pair (bytes 10 and 11).
QByteArray binaryFrameWithCrLf()
{
    std::array<float, 18> values{};
    values[0] = floatFromBits(0x0D0A1234);
    values[1] = 1.5f;
    values[2] = -1.5f;
    return standin::buildBinaryDataFrame(values);
}

QByteArray binaryFrame(float roll)
{
    std::array<float, 18> values{};
    values[0] = roll;
    values[1] = 2.0f;
    values[2] = 90.0f;
    return standin::buildBinaryDataFrame(values);
}


} // namespace

class TestReceivePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Plain functions
    void classifyLine_data();
    void classifyLine();
    void customHeaderTags_data();
    void customHeaderTags();
    void readPassAnswersUnderCustomHeader();
    void customLineLosesBinaryBytesAlike();
    void cutLines_data();
    void cutLines();
    void lineSplitOverReads();
    void cutFrames_data();
    void cutFrames();
    void cutReceived_data();
    void cutReceived();
    void frameSplitOverReads_data();
    void frameSplitOverReads();
    void checkByte_data();
    void checkByte();

    // The worker on a pseudo-terminal
    void answersAndLinesEndToEnd();
    void binaryFrameSplitWithTextBeforeMarker();
    void wrongCheckByteIsNoFrame();
    void wrongSentenceChecksumIsNotShown();
    void overflowReportedOnce();
    void bareCrLfRecordsPortOnceDuringDetection();
    void haltSilencesConsoleOnly();
    void activePortWithoutRecord();
    void silenceRearmsReadPass();
    void answerBehindCutFrameWhenDeviceFallsSilent();
    void bytesRightAfterOpenAreLoggedAndRead();
    void customHeaderWithAnswerSigns_data();
    void customHeaderWithAnswerSigns();
    void customLayoutWithHashHeaderIsDecoded();
    void hashHeaderLearnedFromTheStream();
    void readPassAnswerBeforeHeaderIsLearned();
    void answerToTypedCommandUnderCustomHeader();
    void headerAnswerIsReadWhole();
    void consoleTextOncePerTick_data();
    void consoleTextOncePerTick();
    void answerFloodBoundedPerTick();

private:
    // Opens the worker on the stand-in and waits until the read pass is over
    // and its last answer has been taken.
    void openAfterReadPass();

    StandinSensor *m_sensor = nullptr;
    Worker *m_worker = nullptr;
};

void TestReceivePath::init()
{
    m_sensor = new StandinSensor;
    QVERIFY(m_sensor->start());
    m_worker = new Worker;
}

void TestReceivePath::cleanup()
{
    delete m_worker;
    m_worker = nullptr;
    delete m_sensor;
    m_sensor = nullptr;
}

void TestReceivePath::openAfterReadPass()
{
    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    QVERIFY(m_worker->isSerialConnected());
    QVERIFY(done.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_worker->factorySettings().appv.isEmpty(), 5000);
    QVERIFY(!m_worker->readFlag());
    QCOMPARE(m_worker->protocolRecord(0).value, 18u); // the stand-in streams BinaryData on port 0
}

void TestReceivePath::classifyLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<QByteArray>("header"); // of the active Custom layout

    QTest::newRow("hash at 7") << QByteArray("$getfwv#xyz\r\n") << LineKind::Answer << QByteArray();
    QTest::newRow("hash at 4") << QByteArray("$frq#\r\n") << LineKind::Answer << QByteArray();
    QTest::newRow("hash at 10") << QByteArray("$ethstatus#1\r\n") << LineKind::Answer << QByteArray();
    QTest::newRow("hash at 3") << QByteArray("$ab#1\r\n") << LineKind::Output << QByteArray();
    QTest::newRow("hash at 11") << QByteArray("$abcdefghij#1\r\n") << LineKind::Output << QByteArray();
    QTest::newRow("hash at 12") << QByteArray("$abcdefghijk#1\r\n") << LineKind::Output << QByteArray();
    QTest::newRow("no dollar first") << QByteArray("x$getfwv#1\r\n") << LineKind::Output << QByteArray();
    QTest::newRow("answer mentioning error") << QByteArray("$getfwv#error\r\n") << LineKind::Answer << QByteArray();
    QTest::newRow("device error") << QByteArray("Command error: unknown command\r\n") << LineKind::DeviceError
                                  << QByteArray();
    QTest::newRow("short error") << QByteArray("error") << LineKind::DeviceError << QByteArray();
    QTest::newRow("upper-case ERROR") << QByteArray("ERROR\r\n") << LineKind::Output << QByteArray();
    QTest::newRow("three bytes") << QByteArray("a\r\n") << LineKind::Output << QByteArray();
    QTest::newRow("bare CR LF") << QByteArray("\r\n") << LineKind::Ignored << QByteArray();
    QTest::newRow("empty") << QByteArray() << LineKind::Ignored << QByteArray();

    // With a Custom header, a line that begins with it is output, unless it
    // answers a command the program sends.
    QTest::newRow("answer, header $") << QByteArray("$frq#5\r\n") << LineKind::Answer << QByteArray("$");
    QTest::newRow("echoed answer, header $") << QByteArray("$getfrq#5\r\n") << LineKind::Answer << QByteArray("$");
    // The read pass's answers stay answers, even those that change nothing.
    QTest::newRow("temperature answer, header $") << QByteArray("$temp#31\r\n") << LineKind::Answer << QByteArray("$");
    QTest::newRow("hvon answer, header $h") << QByteArray("$hvon#1\r\n") << LineKind::Answer << QByteArray("$h");
    QTest::newRow("set answer, header $s") << QByteArray("$setmxb#ok\r\n") << LineKind::Answer << QByteArray("$s");
    QTest::newRow("answer, header $f") << QByteArray("$fwv#Jan 1 2026\r\n") << LineKind::Answer << QByteArray("$f");
    QTest::newRow("custom line, header $") << QByteArray("$+1.23,-4.56\r\n") << LineKind::Output << QByteArray("$");
    QTest::newRow("custom line, header $IMU#") << QByteArray("$IMU#+1.23\r\n") << LineKind::Output
                                               << QByteArray("$IMU#");
    QTest::newRow("no command, header $") << QByteArray("$IMU#+1.23\r\n") << LineKind::Output << QByteArray("$");
    QTest::newRow("answer, other header") << QByteArray("$IMU#+1.23\r\n") << LineKind::Answer << QByteArray("$f");
}

void TestReceivePath::classifyLine()
{
    QFETCH(QByteArray, line);
    QFETCH(LineKind, kind);
    QFETCH(QByteArray, header);
    QCOMPARE(framing::classifyLine(line, header), kind);
}

// Under a Custom header, only the whole tags that the answer parser reads,
// and those of the command the user has just sent, are answers; the editor
// refuses a header whose tag holds a key the parser reads.
void TestReceivePath::customHeaderTags_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("sent"); // from the Command Line tab
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<bool>("refused");

    QTest::newRow("header with hash") << QByteArray("$ABCD#") << QByteArray() << QByteArray("$ABCD#+9.77,-0.12\r\n")
                                      << LineKind::Output << false;
    // Told apart once the header is known, but read as the "nor" answer
    // before: refused.
    QTest::newRow("header holding a key") << QByteArray("$north#") << QByteArray()
                                          << QByteArray("$north#+1.00,+2.00\r\n") << LineKind::Output << true;
    QTest::newRow("header holding a key, its answer") << QByteArray("$") << QByteArray() << QByteArray("$nor#1.5\r\n")
                                                      << LineKind::Answer << false;
    QTest::newRow("tag of the command sent") << QByteArray("$") << QByteArray("$getver#")
                                             << QByteArray("$ver#31\r\n") << LineKind::Answer << false;
    QTest::newRow("header sent as a command") << QByteArray("$ABCD#") << QByteArray("$ABCD#1")
                                              << QByteArray("$ABCD#ok\r\n") << LineKind::Answer << false;
    QTest::newRow("answer tag as header") << QByteArray("$frq#") << QByteArray() << QByteArray("$frq#+1.00\r\n")
                                          << LineKind::Answer << true;
    QTest::newRow("header beginning with an answer tag") << QByteArray("$pid#x") << QByteArray()
                                                         << QByteArray("$pid#x+1.00\r\n") << LineKind::Answer << true;
    QTest::newRow("command form of an answer tag") << QByteArray("$getfrq#") << QByteArray()
                                                   << QByteArray("$getfrq#+1.00\r\n") << LineKind::Answer << true;
}

void TestReceivePath::customHeaderTags()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, line);
    QFETCH(LineKind, kind);
    QFETCH(bool, refused);
    QCOMPARE(framing::classifyLine(line, header, answers::commandTags(sent)), kind);
    QCOMPARE(framing::headerReadsAsAnswer(header), refused);
}

// Where binary bytes are let go (a read pass armed), a line that begins
// with the Custom header loses them like any other line, so the bytes cut
// the same however the reads split them.
// Every command of the read pass is answered with a line that stays an
// answer under a Custom header that begins every answer ("$", also the
// header of a layout not learned yet), whether the parser takes anything
// from it or not.
void TestReceivePath::readPassAnswersUnderCustomHeader()
{
    for (const QByteArray &command : GetCommands()) {
        const QByteArray tag = '$' + command.mid(4, command.indexOf('#') - 4) + '#';
        for (const QByteArray &header : {QByteArray("$"), tag.left(2)}) {
            const QByteArray answer = tag + "23.5\r\n";
            QVERIFY2(framing::classifyLine(answer, header) == LineKind::Answer, answer.constData());
            QVERIFY2(framing::recoverLine(answer, true, header) == answer, answer.constData());
        }
        QVERIFY2(framing::headerReadsAsAnswer(tag), tag.constData());
    }
}

void TestReceivePath::customLineLosesBinaryBytesAlike()
{
    framing::ReceiveMode mode;
    mode.value = 0xC0000000;
    mode.dropBinary = true;
    mode.outputHeader = "$ABCD#";
    const QByteArray bytes("$ABCD#+1.00\x01\x02,+2.00\r\n");
    for (int split = 0; split < bytes.size(); ++split) {
        QByteArray buffer = bytes.left(split);
        QList<Piece> pieces = framing::cutReceived(buffer, mode);
        buffer += bytes.mid(split);
        pieces += framing::cutReceived(buffer, mode);
        QCOMPARE(describe(pieces), QStringList{line(",+2.00\r\n")});
        QVERIFY(buffer.isEmpty());
    }
}

void TestReceivePath::cutLines_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("rest");

    using L = QList<QByteArray>;
    QTest::newRow("two answers in one read") << QByteArray("$frq#100\r\n$pid#0\r\n") << -1
                                             << L{"$frq#100\r\n", "$pid#0\r\n"} << QByteArray();
    QTest::newRow("start of a line waits") << QByteArray("$getf") << -1 << L{} << QByteArray("$getf");
    QTest::newRow("tail after last CR LF waits") << QByteArray("$a#1\r\n$b#") << -1 << L{"$a#1\r\n"}
                                                 << QByteArray("$b#");
    QTest::newRow("bare CR LF is a line") << QByteArray("\r\n\r\n") << -1 << L{"\r\n", "\r\n"} << QByteArray();
    QTest::newRow("lone CR and LF are no line end") << QByteArray("ab\rcd\nef") << -1 << L{}
                                                    << QByteArray("ab\rcd\nef");
    QTest::newRow("marker tail up to the answer") << QByteArray("$TALVENOR#junk$fwv#1.0\r\n") << -1
                                                  << L{"$fwv#1.0\r\n"} << QByteArray();
    QTest::newRow("marker tail, last dollar") << QByteArray("$TALVENOR#a$b$fwv#1\r\n") << -1 << L{"$fwv#1\r\n"}
                                              << QByteArray();
    QTest::newRow("marker tail, header answer") << QByteArray("$TALVENOR#junk$hdr#$ABCD#\r\n") << -1
                                                << L{"$hdr#$ABCD#\r\n"} << QByteArray();
    QTest::newRow("marker tail without dollar") << QByteArray("$TALVENOR#abc\r\n") << -1 << L{"abc\r\n"}
                                                << QByteArray();
    QTest::newRow("marker only at the start counts") << QByteArray("x$TALVENOR#y$a#1\r\n") << -1
                                                     << L{"x$TALVENOR#y$a#1\r\n"} << QByteArray();
    QTest::newRow("limit after first line") << QByteArray("$a#1\r\nxy\r\nzz") << 6 << L{"$a#1\r\n"}
                                            << QByteArray("xy\r\nzz");
    QTest::newRow("limit splits CR LF") << QByteArray("$a#1\r\nzz") << 5 << L{} << QByteArray("$a#1\r\nzz");
    QTest::newRow("limit zero") << QByteArray("\r\n") << 0 << L{} << QByteArray("\r\n");
}

void TestReceivePath::cutLines()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, limit);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, rest);

    QCOMPARE(framing::cutLines(buffer, limit), lines);
    QCOMPARE(buffer, rest);
}

void TestReceivePath::lineSplitOverReads()
{
    const QList<QByteArray> reads = {"$getf", "wv#Nov 18 2026", " 10:11:12\r", "\n$frq#1", "00\r\n"};
    QByteArray buffer;
    QList<QByteArray> lines;
    QList<int> linesAfterRead;
    for (const QByteArray &read : reads) {
        buffer += read;
        lines += framing::cutLines(buffer);
        linesAfterRead << int(lines.size());
    }
    QCOMPARE(linesAfterRead, (QList<int>{0, 0, 0, 1, 2}));
    QCOMPARE(lines, (QList<QByteArray>{"$getfwv#Nov 18 2026 10:11:12\r\n", "$frq#100\r\n"}));
    QVERIFY(buffer.isEmpty());
}

void TestReceivePath::cutFrames_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<int>("pending");

    const QByteArray bd1 = binaryFrame(1.5f);
    const QByteArray bd2 = binaryFrame(-3.0f);
    QVERIFY(bd1.size() == framing::BinaryDataFrameSize);

    QTest::newRow("BinaryData after text, tail kept")
        << 18u << QByteArray("$frq#5\r\nxx" + bd1 + "tail") << QStringList{line("$frq#5\r\n"), frame(bd1)}
        << QByteArray("tail") << -1;
    QTest::newRow("BinaryData back to back") << 18u << QByteArray(bd1 + bd2 + bd1.left(20))
                                             << QStringList{frame(bd1), frame(bd2)} << bd1.left(20) << 0;
    // Was: nothing cut until the frame is whole. The answer in front of a held
    // frame no longer waits for it.
    QTest::newRow("BinaryData too little in buffer, lines in front cut")
        << 18u << QByteArray("$a#1\r\n" + bd1.left(60)) << QStringList{line("$a#1\r\n")} << bd1.left(60) << 0;
    const QByteArray text = QByteArray("0123456789\r\n").repeated(8);
    QTest::newRow("BinaryData incomplete after long text")
        << 18u << QByteArray(text + bd1.left(30)) << QStringList(8, line("0123456789\r\n")) << bd1.left(30) << 0;
    QTest::newRow("BinaryData no marker") << 18u << QByteArray(100, 'a') << QStringList{} << QByteArray(100, 'a')
                                          << -1;

    const QByteArray eu = standin::buildEulerFrame(true, 1.5f, -1.5f, 90.0f);
    QTest::newRow("Euler after text") << 9u << QByteArray("hi\r\nzz" + eu + eu + eu.left(5))
                                      << QStringList{line("hi\r\n"), frame(eu), frame(eu)} << eu.left(5) << 0;
    // Was: 17-byte frames cut back to back without a search, so a stray byte
    // took the next frame with it. Frames are now cut where a header stands.
    QTest::newRow("Euler frames cut where a header stands")
        << 8u << QByteArray(eu + "x" + eu) << QStringList{frame(eu), frame(eu)} << QByteArray() << -1;
    QTest::newRow("Euler frame cut short by the next header")
        << 8u << QByteArray(eu.left(9) + eu + eu.left(3)) << QStringList{frame(eu)} << eu.left(3) << -1;
    QTest::newRow("Euler header in front of an answer is no frame")
        << 8u << QByteArray(eu.left(4) + "$frq#100\r\n" + "$pid#0\r\n" + eu)
        << QStringList{line("$frq#100\r\n"), line("$pid#0\r\n"), frame(eu)} << QByteArray() << -1;
    QTest::newRow("Euler without header") << 8u << QByteArray("abc\r\n" + QByteArray(20, 'z')) << QStringList{}
                                          << QByteArray("abc\r\n" + QByteArray(20, 'z')) << -1;

    const QByteArray em1 = standin::buildEmFrame(false, 1.5, -1.5, 0.12, 90.0);
    const QByteArray em2 = standin::buildEmFrame(false, 2.0, 1.0, 0.0, 10.0);
    // Roll 1.00 and pitch 4.00 put the header bytes 00 90 inside the data.
    const QByteArray emInner = standin::buildEmFrame(false, 1.0, 4.0, 0.0, 90.0);
    QVERIFY(emInner.indexOf(QByteArray("\x00\x90", 2), 1) > 0);
    QTest::newRow("EM1000 last frame held") << 13u << QByteArray("ab\r\nzz" + em1 + em2 + em1)
                                            << QStringList{line("ab\r\n"), frame(em1), frame(em2)} << em1 << 0;
    // Was: the frame ran up to the next header, so the answer after the last
    // frame waited for another header. A frame is its 10 bytes.
    QTest::newRow("EM1000 frame is 10 bytes, answer after it")
        << 13u << QByteArray(em1 + "$a#1\r\n") << QStringList{frame(em1)} << QByteArray("$a#1\r\n") << -1;
    QTest::newRow("EM1000 header inside data")
        << 13u << QByteArray(emInner + em2 + "$a#1\r\n") << QStringList{frame(emInner), frame(em2)}
        << QByteArray("$a#1\r\n") << -1;
    // A frame cut short in front of a frame whose data hold the header bytes.
    QTest::newRow("EM1000 cut short, resynchronised")
        << 13u << QByteArray(em1.left(5) + emInner + emInner + em2 + "\r\n")
        << QStringList{frame(emInner), frame(emInner), frame(em2)} << QByteArray("\r\n") << -1;
    QTest::newRow("EM1000 single frame waits") << 13u << em1 << QStringList{} << em1 << 0;
    const QByteArray em3 = standin::buildEmFrame(true, 1.5, -1.5, 0.12, 90.0);
    QTest::newRow("EM3000") << 14u << QByteArray(em3 + em3 + em3) << QStringList{frame(em3), frame(em3)} << em3
                            << 0;
    QTest::newRow("EM3000 ignores EM1000 header") << 14u << QByteArray(em1 + em1) << QStringList{}
                                                  << QByteArray(em1 + em1) << -1;

    const QByteArray fs = standin::buildFansweepFrame(1.0, 2.0, 0.1);
    // A frame's last byte may start the next frame: it is decided once the
    // 8 bytes after it are in.
    QTest::newRow("Fansweep resynchronises")
        << 21u << QByteArray("x\r\n" + fs + "\x10" "abcdefgh" + fs + "$a#1\r\nyz")
        << QStringList{line("x\r\n"), frame(fs), frame(fs)} << QByteArray("$a#1\r\nyz") << -1;
    QTest::newRow("Fansweep partial frame waits") << 21u << QByteArray(fs + fs + fs.left(4))
                                                  << QStringList{frame(fs)} << QByteArray(fs + fs.left(4)) << 0;

    QTest::newRow("text protocol cuts nothing") << 3u << QByteArray(":00FFE3 -0012U-0150 0025\r\n")
                                                << QStringList{} << QByteArray(":00FFE3 -0012U-0150 0025\r\n")
                                                << -1;
}

void TestReceivePath::cutFrames()
{
    QFETCH(uint, value);
    QFETCH(QByteArray, buffer);
    QFETCH(QStringList, pieces);
    QFETCH(QByteArray, rest);
    QFETCH(int, pending);

    QCOMPARE(describe(framing::cutFrames(buffer, value)), pieces);
    QCOMPARE(buffer, rest);
    QCOMPARE(framing::pendingFrameStart(buffer, value), pending);
}

// The whole cut as the worker runs it: frames and lines, what binary bytes
// are let go, and what a device that has fallen silent leaves behind.
void TestReceivePath::cutReceived_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("modeBits"); // 1 frames, 2 dropBinary, 4 quiet
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QByteArray>("rest");

    const QByteArray bd = binaryFrame(1.5f);
    const QByteArray eu = standin::buildEulerFrame(true, 1.5f, -1.5f, 90.0f);
    const QByteArray em = standin::buildEmFrame(false, 1.5, -1.5, 0.12, 90.0);
    const QByteArray bin("\x01\x90\xFF", 3);

    QTest::newRow("lines after the last frame")
        << 18u << 3 << QByteArray(bd + "$a#1\r\nab") << QStringList{frame(bd), line("$a#1\r\n")} << QByteArray("ab");
    QTest::newRow("answer glued behind frame bytes")
        << 13u << 3 << QByteArray(em + em.left(6) + "$frq#5\r\n") << QStringList{frame(em), line("$frq#5\r\n")}
        << QByteArray();
    QTest::newRow("binary bytes let go, last one kept")
        << 9u << 3 << QByteArray("x" + bin + "$fr") << QStringList{} << QByteArray("\xFF$fr");
    QTest::newRow("the start of a header is kept")
        << 9u << 3 << QByteArray(bin + "\xFA\xFF\x32") << QStringList{} << QByteArray("\xFF\xFA\xFF\x32");
    QTest::newRow("text protocol keeps every byte")
        << 3u << 1 << QByteArray(bin + "ab") << QStringList{} << QByteArray(bin + "ab");
    QTest::newRow("pass armed: frames cut as text")
        << 18u << 2 << QByteArray(bd + "$frq#1\r\n") << QStringList{line("$frq#1\r\n")} << QByteArray();
    QTest::newRow("pass armed: whole answer with a dollar in front")
        << 8u << 2 << QByteArray("$x$frq#5\r\n") << QStringList{line("$frq#5\r\n")} << QByteArray();
    QTest::newRow("text: whole answer with a dollar in its value")
        << 3u << 1 << QByteArray("$hdr#$ab1#c\r\n") << QStringList{line("$hdr#$ab1#c\r\n")} << QByteArray();
    // A header answer names a header that may read as an answer itself.
    QTest::newRow("pass armed: header answer naming an answer-like header")
        << 18u << 2 << QByteArray("$hdr#$Xrof#\r\n") << QStringList{line("$hdr#$Xrof#\r\n")} << QByteArray();
    QTest::newRow("header answer behind frame bytes")
        << 18u << 3 << QByteArray(bd + "\x01$sethdr#$ABCD#\r\n")
        << QStringList{frame(bd), line("$sethdr#$ABCD#\r\n")} << QByteArray();
    QTest::newRow("answer behind a header answer stays apart")
        << 18u << 2 << QByteArray("$frq#5$hdr#$ABCD#\r\n") << QStringList{line("$hdr#$ABCD#\r\n")} << QByteArray();
    QTest::newRow("BinaryData cut short waits for its length")
        << 18u << 3 << QByteArray(bd.left(30) + "$frq#1\r\n") << QStringList{}
        << QByteArray(bd.left(30) + "$frq#1\r\n");
    QTest::newRow("BinaryData cut short, device silent")
        << 18u << 7 << QByteArray(bd.left(30) + "$frq#1\r\n") << QStringList{line("$frq#1\r\n")} << QByteArray();
    QTest::newRow("Euler header in front of an answer, frame not yet whole")
        << 8u << 3 << QByteArray(eu.left(4) + "$frq#5\r\n") << QStringList{line("$frq#5\r\n")} << QByteArray();
    // Values may hold UTF-8 text: binary bytes go only in front of the "$".
    const QByteArray appv("$appv#2.4.1-\xCE\xB2\r\n");
    const QByteArray temp("$temp#23.5\xC2\xB0" "C\r\n");
    QTest::newRow("pass armed: values with bytes 80 to FF")
        << 18u << 2 << QByteArray(appv + temp + "$frq#100\r\n")
        << QStringList{line(appv), line(temp), line("$frq#100\r\n")} << QByteArray();
    QTest::newRow("pass armed: value with bytes 80 to FF behind frame bytes")
        << 18u << 2 << QByteArray(bd.left(40) + appv) << QStringList{line(appv)} << QByteArray();
    QTest::newRow("binary stream: value with bytes 80 to FF between frames")
        << 8u << 3 << QByteArray(eu + appv + eu) << QStringList{frame(eu), line(appv), frame(eu)} << QByteArray();
    QTest::newRow("binary stream: value with bytes 80 to FF waits for its CR LF")
        << 8u << 3 << QByteArray(bin + "$appv#\xCE\xB2-rc1") << QStringList{} << QByteArray("\xFF$appv#\xCE\xB2-rc1");
    QTest::newRow("binary stream: header cut short in front of a value with bytes 80 to FF")
        << 8u << 3 << QByteArray(eu.left(4) + appv) << QStringList{line(appv)} << QByteArray();
    QTest::newRow("EM last frame, device silent")
        << 13u << 7 << QByteArray(em + em) << QStringList{frame(em), frame(em)} << QByteArray();
}

void TestReceivePath::cutReceived()
{
    QFETCH(uint, value);
    QFETCH(int, modeBits);
    QFETCH(QByteArray, buffer);
    QFETCH(QStringList, pieces);
    QFETCH(QByteArray, rest);

    framing::ReceiveMode mode;
    mode.value = value;
    mode.frames = modeBits & 1;
    mode.dropBinary = modeBits & 2;
    mode.quiet = modeBits & 4;
    QCOMPARE(describe(framing::cutReceived(buffer, mode)), pieces);
    QCOMPARE(buffer, rest);
}

// Reads that end anywhere in a frame: every frame is cut exactly once and no
// byte of a frame turns into a line, even where the frame holds CR LF.
void TestReceivePath::frameSplitOverReads_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("frames");

    const QByteArray bd = binaryFrameWithCrLf();
    QVERIFY(bd.indexOf("\r\n") == framing::BinaryDataMarkerSize);
    QTest::newRow("BinaryData") << 18u << QByteArray("$a#1\r\n" + bd + bd + "$b#2\r\n" + bd) << 3;
    const QByteArray eu = standin::buildEulerFrame(false, floatFromBits(0x0A0D0A0D), 0.0f, 0.0f);
    QTest::newRow("Euler") << 8u << QByteArray(eu + eu + eu) << 3;
    const QByteArray em = standin::buildEmFrame(false, 25.73, 0.0, 0.0, 0.0); // roll 2573 = 0D 0A little-endian
    QTest::newRow("EM1000") << 13u << QByteArray(em + em + em + em) << 3;
    const QByteArray fs = standin::buildFansweepFrame(0.0, 0.0, 3.338); // heave 3338 mm = 0D 0A big-endian
    QTest::newRow("Fansweep") << 21u << QByteArray(fs + "\r\n" + fs + fs + "$b#2\r\n\r\n\r\n") << 3;
    for (const QByteArray &f : {eu, em, fs})
        QVERIFY(f.contains("\r\n"));
}

void TestReceivePath::frameSplitOverReads()
{
    QFETCH(uint, value);
    QFETCH(QByteArray, stream);
    QFETCH(int, frames);

    for (int split = 1; split < stream.size(); ++split) {
        QByteArray buffer;
        int frameCount = 0;
        QList<QByteArray> lines;
        for (const QByteArray &read : {stream.left(split), stream.mid(split)}) {
            buffer += read;
            for (const Piece &p : framing::cutFrames(buffer, value)) {
                if (p.kind == Piece::Frame)
                    ++frameCount;
                else
                    lines << p.bytes;
            }
            lines += framing::cutLines(buffer, framing::pendingFrameStart(buffer, value));
        }
        QVERIFY2(frameCount == frames, qPrintable(QStringLiteral("split at %1: %2 frames").arg(split).arg(frameCount)));
        for (const QByteArray &l : lines)
            QVERIFY2(l == "$a#1\r\n" || l == "$b#2\r\n" || l == "\r\n",
                     qPrintable(QStringLiteral("split at %1: line %2").arg(split).arg(QString::fromLatin1(l.toHex()))));
    }
}

void TestReceivePath::checkByte_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("ok");

    QTest::newRow("matches") << QByteArray("\x01\x02\x03", 3) << 0 << true;
    QTest::newRow("differs") << QByteArray("\x01\x02\x04", 3) << 0 << false;
    QTest::newRow("from start index") << QByteArray("\x7F\x01\x02\x03", 4) << 1 << true;
    QTest::newRow("unsigned compare") << QByteArray("\x80\x01\x81", 3) << 0 << true;
    QTest::newRow("check byte only") << QByteArray("\x00", 1) << 0 << true;
    QTest::newRow("empty") << QByteArray() << 0 << false;
    const QByteArray frame = binaryFrame(1.5f);
    QTest::newRow("BinaryData frame") << frame.mid(framing::BinaryDataMarkerSize) << 0 << true;
}

void TestReceivePath::checkByte()
{
    QFETCH(QByteArray, data);
    QFETCH(int, start);
    QFETCH(bool, ok);
    QCOMPARE(verifyNEMAChecksum(data, start), ok);
}

// Answers, device error lines and output lines reach their consumers in
// order, also when an answer arrives in pieces.
void TestReceivePath::answersAndLinesEndToEnd()
{
    openAfterReadPass();
    QSignalSpy console(m_worker, &Worker::m_consoleDisplayData);
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);

    // Port 0 to a text protocol first: the tail of a frame cut as text only
    // occurs while no frames are being cut.
    m_sensor->sendRaw("$prt#0.0.0.3:0\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_worker->protocolRecord(0).value, 3u, 5000);
    console.clear();
    log.clear();

    m_sensor->sendChunks({"$getf", "rq#50\r\nCommand error: x\r\n$ab#1\r\n", "$TALVENOR#junk$frq#60\r\n"}, 30);
    QTRY_COMPARE_WITH_TIMEOUT(freq.size(), 2, 5000);
    QCOMPARE(freq.at(0).at(0).toString(), QStringLiteral("50"));
    QCOMPARE(freq.at(1).at(0).toString(), QStringLiteral("60"));

    QList<int> kinds;
    for (const auto &args : console)
        kinds << args.at(1).toInt();
    QCOMPARE(kinds, (QList<int>{1, 0, 2, 1}));
    QCOMPARE(console.at(3).at(0).toByteArray(), QByteArray("$frq#60\r\n"));

    QStringList logged;
    for (const auto &args : log)
        logged << QString::fromLatin1(args.at(0).toByteArray());
    QCOMPARE(logged, (QStringList{QStringLiteral("msg Info : Worker : readSerialData : cmdProcessor : $getfrq#50"),
                                  QStringLiteral("msg Error : Worker : readSerialData : Command error: x"),
                                  QStringLiteral("msg Info : Worker : readSerialData : cmdProcessor : $frq#60")}));
}

void TestReceivePath::binaryFrameSplitWithTextBeforeMarker()
{
    openAfterReadPass();
    QSignalSpy hex(m_worker, &Worker::m_consoleInsertPlainText);
    QSignalSpy display(m_worker, &Worker::signalDispalyOutputData);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);

    // The first read ends inside the frame, just after a CR LF of its data.
    const QByteArray bd = binaryFrameWithCrLf();
    const QByteArray first = "$frq#25\r\n" + bd.left(framing::BinaryDataMarkerSize + 2);
    m_sensor->sendChunks({first, bd.mid(framing::BinaryDataMarkerSize + 2)}, 100);

    QVERIFY(freq.wait(5000));
    QCOMPARE(hex.size(), 0); // the answer before the marker came first
    QVERIFY(hex.wait(5000));
    QCOMPARE(hex.size(), 1);
    QCOMPARE(hex.at(0).at(0).toByteArray(), bd.toHex().toUpper() + "\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(display.size(), 1, 5000);
    QVERIFY(m_worker->receiveBuffer().isEmpty());
}

// A marker whose 83 bytes fail the check byte starts no frame: what follows
// the marker is read again, so an answer there is not lost with it.
void TestReceivePath::wrongCheckByteIsNoFrame()
{
    openAfterReadPass();
    QSignalSpy hex(m_worker, &Worker::m_consoleInsertPlainText);
    QSignalSpy display(m_worker, &Worker::signalDispalyOutputData);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);

    QByteArray bad = binaryFrame(1.5f);
    bad[bad.size() - 1] = char(bad.back() ^ 0x01);
    const QByteArray good = binaryFrame(2.5f);
    // A frame cut short by a restart: its marker, a few data bytes, an answer.
    const QByteArray cut = bad.left(20) + "$frq#7\r\n";
    m_sensor->sendRaw(bad + cut + good);
    QVERIFY(display.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(hex.size(), 1, 5000);
    QCOMPARE(hex.at(0).at(0).toByteArray(), good.toHex().toUpper() + "\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(freq.size(), 1, 5000);
    QCOMPARE(freq.at(0).at(0).toString(), QStringLiteral("7"));
    QVERIFY(m_worker->receiveBuffer().isEmpty());
}

// A PRDID stream that has stopped, then sentences whose "*hh" does not hold:
// none is shown, and the console counts them, at most once a second. A
// sentence without a checksum is shown as before.
void TestReceivePath::wrongSentenceChecksumIsNotShown()
{
    m_sensor->stopStream();
    m_sensor->setProtocolWord(0, QByteArray("\0\0\0\x0f", 4));
    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    QVERIFY(done.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(m_worker->protocolRecord(0).value, 15u, 5000);

    QStringList rolls;
    connect(m_worker, &Worker::signalDispalyOutputData, this,
            [&rolls](const OutputDataType &sample, const OutputProtocolType &) { rolls << sample[OutputDataType::Roll]; });
    QList<int> told;
    connect(m_worker, &Worker::m_consoleDisplayData, this, [&told](const QByteArray &text, int type, bool) {
        const QByteArray prefix = "Checksum : ";
        if (type == 0 && text.startsWith(prefix))
            told << text.mid(prefix.size()).split(' ').first().toInt();
    });

    QByteArray bad;
    for (int i = 0; i < 30; ++i)
        bad += "$PRDID,11.11,22.22,333.33*00\r\n";
    m_sensor->sendRaw(bad);
    QTRY_COMPARE_WITH_TIMEOUT(std::accumulate(told.begin(), told.end(), 0), 30, 5000);
    // The first is told at once, the rest of the burst when its second is over.
    QCOMPARE(told, QList<int>({1, 29}));
    QVERIFY2(!rolls.contains(QStringLiteral("22.22")), qPrintable(rolls.join(QLatin1Char(' '))));

    m_sensor->sendRaw("$PRDID,1.00,2.00,3.00*79\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(rolls.contains(QStringLiteral("2.00")), 5000);
    // One sample is shown per tick: the next line comes in a later one.
    QTest::qWait(150);
    m_sensor->sendRaw("$PRDID,4.00,5.00,6.00\r\n");
    QTRY_VERIFY2_WITH_TIMEOUT(rolls.contains(QStringLiteral("5.00")), qPrintable(rolls.join(QLatin1Char(' '))), 5000);
    QVERIFY(!rolls.contains(QStringLiteral("22.22")));
}

void TestReceivePath::overflowReportedOnce()
{
    openAfterReadPass();
    QSignalSpy status(m_worker, &Worker::showStatusMessage);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);
    // The pass is armed again by the time the buttons are disabled.
    bool overflowSeen = false;
    bool rearmed = false;
    connect(m_worker, &Worker::showStatusMessage, this, [&](const QString &text) {
        overflowSeen = overflowSeen || text == QLatin1String("Rx Buffer Overflow");
    });
    connect(m_worker, &Worker::enableAllButtons, this, [&](bool on) {
        if (overflowSeen && !on && !rearmed)
            rearmed = m_worker->readFlag();
    });

    // 4097 bytes without a line end, in several reads.
    m_sensor->sendChunks({QByteArray(2000, 'A'), QByteArray(2000, 'A'), QByteArray(97, 'A')}, 20);
    QTRY_VERIFY_WITH_TIMEOUT(status.size() > 0, 5000);
    // A later answer proves everything before it has been read.
    m_sensor->sendRaw("\r\n$frq#33\r\n");
    const auto sawAnswer = [&freq] {
        for (const auto &args : freq)
            if (args.at(0).toString() == QLatin1String("33"))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sawAnswer(), 5000);

    int overflows = 0;
    for (const auto &args : status)
        overflows += args.at(0).toString() == QLatin1String("Rx Buffer Overflow") ? 1 : 0;
    QCOMPARE(overflows, 1);
    QVERIFY(rearmed);
}

void TestReceivePath::bareCrLfRecordsPortOnceDuringDetection()
{
    m_sensor->setSilent(true);
    QSignalSpy status(m_worker, &Worker::showStatusMessage);
    QSignalSpy found(m_worker, &Worker::signalAutoDetectSerialPortDone);
    bool sent = false;
    connect(m_worker, &Worker::showStatusMessage, this, [&](const QString &text) {
        if (!sent && text.startsWith(QLatin1String("Detecting on "))) {
            sent = true;
            m_sensor->sendChunks({"\r\n", "\r\n\r\n"}, 20);
        }
    });

    m_worker->setAutoDetect({m_sensor->portName()}, 8);
    QVERIFY(found.wait(15000));
    QSerialPort named; // the port name as Qt reports it ("/dev/" dropped)
    named.setPortName(m_sensor->portName());
    QCOMPARE(found.at(0).at(0).value<QList<QString>>(), QList<QString>{named.portName()});
    QCOMPARE(found.at(0).at(1).value<QList<int>>(), QList<int>{4800});
}

void TestReceivePath::haltSilencesConsoleOnly()
{
    openAfterReadPass();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logName = dir.filePath(QStringLiteral("data.log"));
    m_worker->startDataLogging(true, logName);
    QVERIFY(m_worker->isLogging());
    m_worker->consoleHalt(true);

    QSignalSpy console(m_worker, &Worker::m_consoleDisplayData);
    QSignalSpy hex(m_worker, &Worker::m_consoleInsertPlainText);
    QSignalSpy display(m_worker, &Worker::signalDispalyOutputData);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);

    const QByteArray bytes = "$frq#20\r\nsome output\r\n" + binaryFrame(2.5f) + "Command error: x\r\n";
    m_sensor->sendChunks({bytes.left(15), bytes.mid(15)}, 30);
    QTRY_COMPARE_WITH_TIMEOUT(log.size(), 2, 5000);
    QCOMPARE(freq.size(), 1);
    QCOMPARE(display.size(), 1); // frames still decode
    QCOMPARE(console.size(), 0);
    QCOMPARE(hex.size(), 0);

    m_worker->startDataLogging(false, QString());
    QFile file(logName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// A "pid" answer that names a port without a protocol record is said in the
// event log and changes nothing: the stream goes on being framed and decoded.
void TestReceivePath::activePortWithoutRecord()
{
    openAfterReadPass();
    QSignalSpy hex(m_worker, &Worker::m_consoleInsertPlainText);
    QSignalSpy display(m_worker, &Worker::signalDispalyOutputData);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);
    QSignalSpy activePort(m_worker, &Worker::signalSetActivePrtId);
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);

    m_sensor->sendRaw("$pid#9\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(!log.isEmpty(), 5000);
    m_sensor->sendRaw(binaryFrame(1.0f) + "$frq#10\r\n");
    QVERIFY(freq.wait(5000));
    QCOMPARE(int(m_worker->activePort()), 0);
    QCOMPARE(activePort.size(), 0);
    QCOMPARE(log.first().first().toByteArray(),
             QByteArray("msg Error : Worker : cmdProcessor : out of range, nothing changed : $pid#9"));
    QTRY_VERIFY_WITH_TIMEOUT(!display.isEmpty(), 5000);
    QCOMPARE(display.last().first().value<OutputDataType>()[OutputDataType::Roll], QStringLiteral("+01.00"));
    m_worker->flushConsoleText();
    QVERIFY(!hex.isEmpty());
}

// More than 100 serial ticks without a read: the next read arms the pass
// again. The ticks are counted out with passes that write nothing (halted),
// each of which ends after one tick per get command.
void TestReceivePath::silenceRearmsReadPass()
{
    openAfterReadPass();
    m_worker->consoleHalt(true);
    QSignalSpy done(m_worker, &Worker::signalReadUserSettingsDone);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);
    const auto silentTicks = [&](int passes) {
        for (int i = 0; i < passes; ++i) {
            m_worker->readUserSettings();
            QVERIFY(done.wait(10000));
        }
    };

    silentTicks(1); // 27 ticks
    m_sensor->sendRaw("$frq#1\r\n");
    QVERIFY(freq.wait(5000));
    QVERIFY(!m_worker->readFlag());

    silentTicks(4); // 108 ticks
    QVERIFY(!m_worker->readFlag());
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);
    m_sensor->sendRaw("$frq#2\r\n");
    QVERIFY(freq.wait(5000));
    QVERIFY(m_worker->readFlag());
    // The event log says why the settings are read again.
    const QByteArray why = "msg Info : Worker : readSerialData : " + m_sensor->portName().toUtf8()
                           + " sends again after a silence: its settings are read again";
    QVERIFY(std::any_of(log.cbegin(), log.cend(), [&why](const QList<QVariant> &args) {
        return args.at(0).toByteArray() == why;
    }));
}

// The device restarts in the middle of a frame, answers, then says nothing:
// the answer must not wait for bytes that never come.
void TestReceivePath::answerBehindCutFrameWhenDeviceFallsSilent()
{
    openAfterReadPass();
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);
    QSignalSpy hex(m_worker, &Worker::m_consoleInsertPlainText);
    m_sensor->sendRaw(binaryFrame(1.0f).left(30) + "$frq#9\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(freq.size(), 1, 10000);
    QCOMPARE(freq.at(0).at(0).toString(), QStringLiteral("9"));
    QCOMPARE(hex.size(), 0);
    QVERIFY(m_worker->receiveBuffer().isEmpty());
}

// What the device sent before the port was opened is let go; every byte
// after it is logged and framed, also in the first tick after the open.
void TestReceivePath::bytesRightAfterOpenAreLoggedAndRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logName = dir.filePath(QStringLiteral("data.log"));
    m_worker->startDataLogging(true, logName);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);

    m_sensor->sendRaw("$frq#1\r\nstale\r\n");
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    QVERIFY(m_worker->isSerialConnected());
    const QByteArray fresh = "$frq#7\r\nfresh output\r\n";
    m_sensor->sendRaw(fresh);

    QTRY_VERIFY_WITH_TIMEOUT(!freq.isEmpty(), 5000);
    QCOMPARE(freq.first().first().toString(), QStringLiteral("7"));
    m_worker->startDataLogging(false, QString());
    QFile file(logName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray logged = file.readAll();
    QVERIFY2(logged.startsWith(fresh), logged.left(80).constData());
    QVERIFY(!logged.contains("stale"));
}

// A Custom header may hold "$" and "#" (the header editor takes them): the
// layout's lines are output lines, never answers, pass armed or not; answers
// around them are still taken.
void TestReceivePath::customHeaderWithAnswerSigns_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("passArmed");
    QTest::addColumn<QList<QByteArray>>("answers");
    // A line without the header is read by the literal rules.
    const QList<QByteArray> glued{"$frq#5\r\n", "$IMU#+7.00,-8.00\r\n"};
    QTest::newRow("answer glued behind a byte") << "A$IMU#" << false << glued;
    QTest::newRow("answer glued behind a byte, pass armed") << "A$IMU#" << true << glued;
    QTest::newRow("whole answer") << "$IMU#" << false << QList<QByteArray>{"$frq#5\r\n"};
    // A header that begins every answer: the device's answers stay answers,
    // in the read pass and after it.
    QTest::newRow("dollar") << "$" << false << QList<QByteArray>{"$frq#5\r\n"};
    QTest::newRow("dollar, pass armed") << "$" << true << QList<QByteArray>{"$frq#5\r\n"};
    QTest::newRow("dollar and a tag letter") << "$f" << false << glued;
    QTest::newRow("dollar and a tag letter, pass armed") << "$f" << true << glued;
}

void TestReceivePath::customHeaderWithAnswerSigns()
{
    QFETCH(QString, header);
    QFETCH(bool, passArmed);
    QFETCH(QList<QByteArray>, answers);
    m_worker->getProtocolFormat(QByteArray("\xC0\x00\x00\x00", 4), header, 0);
    m_worker->setReadFlagForTest(passArmed);
    QSignalSpy console(m_worker, &Worker::m_consoleDisplayData);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);

    const QByteArray h = header.toLatin1();
    m_worker->receiveSerialBytes("$frq#5\r\n" + h + "+1.23,-4.56\r\n$IMU#+7.00,-8.00\r\n" + h + "+2.50,-0.25\r\n");
    m_worker->flushConsoleText();

    QList<QByteArray> taken;
    for (const auto &args : console)
        if (args.at(1).toInt() == 1)
            taken << args.at(0).toByteArray();
    QCOMPARE(taken, answers);
    QCOMPARE(freq.size(), 1);
    QCOMPARE(freq.first().first().toString(), QStringLiteral("5"));
    const OutputDataType &sample = m_worker->currentSample();
    QCOMPARE(sample[OutputDataType::Roll], passArmed ? QString() : QStringLiteral("+2.50"));
    QCOMPARE(sample[OutputDataType::Pitch], passArmed ? QString() : QStringLiteral("-0.25"));
}

// A Custom layout whose header holds "#" is applied over the link: the
// device's answer to "$setprt#" says nothing of the header, and the layout's
// lines are still decoded, not taken for answers; also once the header has
// been changed by a command typed on the Command Line tab.
void TestReceivePath::customLayoutWithHashHeaderIsDecoded()
{
    openAfterReadPass();
    QSignalSpy console(m_worker, &Worker::m_consoleDisplayData);
    QSignalSpy samples(m_worker, &Worker::signalDispalyOutputData);
    m_worker->getProtocolFormat(QByteArray::fromHex("fff80000"), QStringLiteral("$ABCD#"), 0);
    m_worker->getIMUsettingsFlag(0x1000 | 0x2, 2, QStringLiteral("$ABCD#;255;248;0;0;0"));
    QTRY_VERIFY_WITH_TIMEOUT(m_sensor->receivedLines().contains("$setprt#255.248.0.0:0"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_worker->protocolRecord(0).value, 0xFFF80000u, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_worker->pendingSetMask() == 0, 5000);

    m_sensor->startStream(StandinSensor::Protocol::Custom, 50);
    QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 3, 5000);
    const auto record = samples.last().at(1).value<OutputProtocolType>();
    QCOMPARE(record.value, 0xFFF80000u);
    QCOMPARE(record.header, QStringLiteral("$ABCD#"));
    QVERIFY(record.dataFlg[0] == 0xFF && record.dataFlg[1] == 0xF8);
    m_worker->flushConsoleText();
    bool shownAsOutput = false;
    for (const auto &args : std::as_const(console)) {
        const QByteArray text = args.at(0).toByteArray();
        QVERIFY2(args.at(1).toInt() != 1 || !text.contains("$ABCD#+"), text.constData());
        shownAsOutput = shownAsOutput || (args.at(1).toInt() == 2 && text.startsWith("$ABCD#"));
    }
    QVERIFY(shownAsOutput);

    // A new header set from the Command Line tab: the device's answer names it.
    console.clear();
    m_worker->sendSerialCmd(QStringLiteral("$sethdr#$WXYZ#"));
    QTRY_VERIFY_WITH_TIMEOUT(m_worker->protocolRecord(0).header == QLatin1String("$WXYZ#"), 5000);
    samples.clear();
    QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 3, 5000);
    m_worker->flushConsoleText();
    for (const auto &args : std::as_const(console)) {
        const QByteArray text = args.at(0).toByteArray();
        QVERIFY2(args.at(1).toInt() != 1 || !text.contains("$WXYZ#+"), text.constData());
    }
}

// A program started while the device already streams a Custom layout whose
// header holds "#" learns the header from the stream, as it does any other.
void TestReceivePath::hashHeaderLearnedFromTheStream()
{
    openAfterReadPass();
    m_worker->getProtocolFormat(QByteArray::fromHex("fff80000"), QStringLiteral("$ABCD#"), 0);
    m_worker->getIMUsettingsFlag(0x1000 | 0x2, 2, QStringLiteral("$ABCD#;255;248;0;0;0"));
    QTRY_VERIFY_WITH_TIMEOUT(m_worker->pendingSetMask() == 0, 5000);
    m_sensor->startStream(StandinSensor::Protocol::Custom, 50);

    delete m_worker;
    m_worker = new Worker;
    QSignalSpy samples(m_worker, &Worker::signalDispalyOutputData);
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);
    m_worker->openSerialPort(serialSettings(m_sensor->portName()));
    // Until the read pass has told the layout, its lines cannot be known.
    QTRY_COMPARE_WITH_TIMEOUT(m_worker->protocolRecord(0).header, QStringLiteral("$ABCD#"), 15000);
    samples.clear();
    log.clear();
    QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 3, 5000);
    QCOMPARE(samples.last().at(1).value<OutputProtocolType>().header, QStringLiteral("$ABCD#"));
    for (const auto &args : std::as_const(log))
        QVERIFY2(!args.at(0).toByteArray().contains("cmdProcessor : $ABCD#"), args.at(0).toByteArray().constData());
}

// The answers of the read pass that change nothing ("temp", "hvon") may
// arrive once the pass has ended, before the Custom layout's header is
// learned from its stream: they are answers, logged, neither decoded nor
// learned as the header, and the layout's lines after them are decoded.
void TestReceivePath::readPassAnswerBeforeHeaderIsLearned()
{
    openAfterReadPass();
    uint8_t layout[4] = {0xE0, 0xF8, 0x00, 0x00};
    m_worker->getProtocolFormat(layout, QString(), 0);
    QCOMPARE(m_worker->protocolRecord(0).header, QString());
    QSignalSpy console(m_worker, &Worker::m_consoleDisplayData);
    QSignalSpy header(m_worker, &Worker::signalProtocolHeaderSetText);
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);

    QByteArray stream = "$temp#23.5\r\n$hvon#1\r\n";
    for (int i = 1; i <= 5; ++i)
        stream += "$ABCD#+" + QByteArray::number(i) + ".00,-2.00,+3.00,+0.10,+0.20,+9.81," + QByteArray::number(i)
                  + ",0\r\n";
    m_sensor->sendRaw(stream);
    QTRY_COMPARE_WITH_TIMEOUT(m_worker->currentSample()[OutputDataType::Counter], QStringLiteral("5"), 5000);
    m_worker->flushConsoleText();

    QCOMPARE(header.size(), 1);
    QCOMPARE(header.first().at(1).toString(), QStringLiteral("$ABCD#"));
    QCOMPARE(m_worker->protocolRecord(0).header, QStringLiteral("$ABCD#"));
    QCOMPARE(m_worker->currentSample()[OutputDataType::Roll], QStringLiteral("+5.00"));
    QStringList answers;
    int outputLines = 0;
    for (const auto &args : std::as_const(console)) {
        const QByteArray text = args.at(0).toByteArray();
        if (args.at(1).toInt() == 1)
            answers << QString::fromLatin1(text);
        else if (args.at(1).toInt() == 2)
            outputLines += int(text.count("$ABCD#"));
    }
    QCOMPARE(answers, (QStringList{"$temp#23.5\r\n", "$hvon#1\r\n"}));
    QCOMPARE(outputLines, 5);
    QStringList logged;
    for (const auto &args : std::as_const(log))
        logged << QString::fromLatin1(args.at(0).toByteArray());
    QVERIFY(logged.contains(QStringLiteral("msg Info : Worker : readSerialData : cmdProcessor : $temp#23.5")));
    QVERIFY(logged.contains(QStringLiteral("msg Info : Worker : readSerialData : cmdProcessor : $hvon#1")));
}

// The answer to a command typed on the Command Line tab is an answer even
// where the Custom header begins it; once it is in, lines with that tag are
// the layout's again.
void TestReceivePath::answerToTypedCommandUnderCustomHeader()
{
    m_worker->getProtocolFormat(QByteArray("\xC0\x00\x00\x00", 4), QStringLiteral("$"), 0);
    m_worker->setReadFlagForTest(false);
    m_worker->sendSerialCmd(QStringLiteral("$getver#"));
    QSignalSpy console(m_worker, &Worker::m_consoleDisplayData);

    m_worker->receiveSerialBytes("$ver#31\r\n$ver#+1.00,-2.00\r\n");
    m_worker->flushConsoleText();

    QStringList shown;
    for (const auto &args : std::as_const(console))
        shown << QString::number(args.at(1).toInt()) + QLatin1Char(':') + QString::fromLatin1(args.at(0).toByteArray());
    QCOMPARE(shown, (QStringList{"1:$ver#31\r\n", "2:$ver#+1.00,-2.00\r\n"}));
    QCOMPARE(m_worker->currentSample()[OutputDataType::Roll], QStringLiteral("+1.00"));
}

// The device's answer to a header set on the Command Line tab names the
// header, whatever it holds: read whole, also while the stream is binary, it
// changes no other setting.
void TestReceivePath::headerAnswerIsReadWhole()
{
    openAfterReadPass();
    QSignalSpy offsets(m_worker, &Worker::m_uiDoubleSpinBoxOffsetSetValue);
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);
    m_worker->sendSerialCmd(QStringLiteral("$sethdr#$Xrof#"));
    const QByteArray expected("msg Info : Worker : readSerialData : cmdProcessor : $hdr#$Xrof#");
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(log.cbegin(), log.cend(),
                                         [&](const QList<QVariant> &args) { return args.at(0).toByteArray() == expected; }),
                             5000);
    m_sensor->sendRaw("$frq#7\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(log.cbegin(), log.cend(),
                                         [](const QList<QVariant> &args) { return args.at(0).toByteArray().endsWith("$frq#7"); }),
                             5000);
    QCOMPARE(offsets.size(), 0);
}

// A tick's hex lines or output lines reach the window in one signal, in the
// order they came, and never behind an answer or error line that followed them.
void TestReceivePath::consoleTextOncePerTick_data()
{
    QTest::addColumn<quint32>("protocol");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("haltBeforeTick");
    QTest::addColumn<QStringList>("shown");

    const QByteArray f1 = binaryFrame(1.0f), f2 = binaryFrame(2.0f), f3 = binaryFrame(3.0f);
    auto hex = [](const QByteArray &f) { return QString::fromLatin1(f.toHex().toUpper()) + QStringLiteral("\r\n"); };
    const quint32 binaryData = standin::protocolValue(standin::Protocol::BinaryData);
    const quint32 tss1 = standin::protocolValue(standin::Protocol::TSS1);
    QTest::newRow("frames, answer, frames")
        << binaryData << f1 + f2 + "$frq#5\r\n" + f3 + f1 << false
        << QStringList{"hex:" + hex(f1) + hex(f2), "1:$frq#5\r\n", "hex:" + hex(f3) + hex(f1)};
    QTest::newRow("lines, error line, lines")
        << tss1 << QByteArray("out one\r\nout two\r\nCommand error: x\r\nout three\r\n") << false
        << QStringList{"2:out one\r\nout two\r\n", "0:Command error: x\r\n", "2:out three\r\n"};
    QTest::newRow("halted before the tick") << binaryData << f1 + "$frq#5\r\n" + f2 << true
                                            << QStringList{"hex:" + hex(f1), "1:$frq#5\r\n"};
}

void TestReceivePath::consoleTextOncePerTick()
{
    QFETCH(quint32, protocol);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, haltBeforeTick);
    QFETCH(QStringList, shown);

    QByteArray word(4, '\0');
    qToBigEndian(protocol, word.data());
    m_worker->getProtocolFormat(word, QString(), 0);
    m_worker->setReadFlagForTest(false);
    QStringList got;
    connect(m_worker, &Worker::m_consoleDisplayData, this, [&](const QByteArray &text, int type, bool) {
        got << QString::number(type) + QLatin1Char(':') + QString::fromLatin1(text);
    });
    connect(m_worker, &Worker::m_consoleInsertPlainText, this,
            [&](const QByteArray &text) { got << QStringLiteral("hex:") + QString::fromLatin1(text); });

    // One read, no tick between its pieces: the last batch waits for the tick.
    m_worker->receiveSerialBytes(bytes);
    QCOMPARE(got, shown.mid(0, 2));
    if (haltBeforeTick)
        m_worker->consoleHalt(true);
    m_worker->flushConsoleText();
    QCOMPARE(got, shown);
}

// A device that writes answer-like lines as fast as the line takes them:
// what one tick hands the window is bounded, the console text is complete,
// the newest value of each answer arrives, and the event log says how many
// lines it left out.
void TestReceivePath::answerFloodBoundedPerTick()
{
    m_worker->setReadFlagForTest(false);
    QByteArray flood;
    const int rounds = 3000;
    // Each round another frequency the sensor can hold.
    const auto frequencyOfRound = [](int i) { return 1 + (i * 7) % 500; };
    for (int i = 0; i < rounds; ++i)
        flood += "$temp#23.5\r\n$frq#" + QByteArray::number(frequencyOfRound(i)) + "\r\n$$$$#\r\nout line\r\nCommand error\r\n";

    QByteArray consoleText;
    int consoleSignals = 0;
    connect(m_worker, &Worker::m_consoleDisplayData, this, [&](const QByteArray &text, int, bool) {
        consoleText += text;
        ++consoleSignals;
    });
    QSignalSpy log(m_worker, &Worker::signalErrorLoggerWrite);
    QSignalSpy freq(m_worker, &Worker::m_uiIMUfreqBoxSetIndex);

    for (qsizetype at = 0; at < flood.size(); at += 4000)
        m_worker->receiveSerialBytes(flood.mid(at, 4000));
    QVERIFY2(consoleSignals <= Worker::ConsoleSignalsPerTick + 1, qPrintable(QString::number(consoleSignals)));
    QCOMPARE(freq.size(), Worker::AnswerSignalsPerTick);
    QCOMPARE(log.size(), Worker::ReceivedLogLinesPerSecond);

    m_worker->flushHandOver();
    QCOMPARE(consoleText, flood);
    QCOMPARE(freq.size(), Worker::AnswerSignalsPerTick + 1);
    QCOMPARE(freq.last().at(0).toString(), QString::number(frequencyOfRound(rounds - 1)));

    // A second's ticks: one line counts what the event log was spared.
    for (int tick = 1; tick < Worker::TicksPerSecond; ++tick)
        m_worker->flushHandOver();
    QCOMPARE(log.size(), Worker::ReceivedLogLinesPerSecond + 1);
    QCOMPARE(log.last().at(0).toByteArray(),
             "msg Info : Worker : readSerialData : " + QByteArray::number(4 * rounds - Worker::ReceivedLogLinesPerSecond)
                 + " more received lines not logged in the last second");
}

QTEST_GUILESS_MAIN(TestReceivePath)
#include "tst_receivepath.moc"
