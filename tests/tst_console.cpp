// The console lays its text out in batches: whatever arrives between two
// refreshes, with halt and clear in between, must end up exactly as if every
// piece had been appended on its own, 64-block limit and colours included,
// and a burst beyond the limit must be cut down before it is laid out. A
// console the user scrolled up must come back to the newest lines, drawn.
#include "console.h"

#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

namespace {

struct Op
{
    enum Kind { Display, Insert, Halt, Release, Clear, Refresh } kind;
    QByteArray data;
    int type = 0;
    bool autodetecting = false;
};
using Ops = QList<Op>;

Op answer(const QByteArray &d) { return {Op::Display, d, Console::Answer}; }
Op error(const QByteArray &d, bool detecting = false) { return {Op::Display, d, Console::DeviceError, detecting}; }
Op output(const QByteArray &d) { return {Op::Display, d, Console::OutputData}; }
Op hexFrame(const QByteArray &d) { return {Op::Insert, d}; }
Op only(Op::Kind k) { return {k, {}}; }

// The console as it was with one append per piece: the same widget set-up,
// each piece inserted and the block limit applied before the next.
class PerPieceConsole : public QPlainTextEdit
{
public:
    PerPieceConsole() { document()->setMaximumBlockCount(Console::MaximumBlocks); }
    bool halted = false;

    void apply(const Op &op)
    {
        switch (op.kind) {
        case Op::Display:
            if (halted)
                return;
            if (op.type == Console::Answer)
                insertColoured(op.data, Qt::green);
            else if (op.type == Console::DeviceError && !op.autodetecting)
                insertColoured(op.data, Qt::red);
            else if (op.type == Console::OutputData || op.type == Console::OutputBinary)
                insertPlainText(QString::fromUtf8(op.data));
            return;
        case Op::Insert:
            insertPlainText(QString::fromUtf8(op.data));
            return;
        case Op::Halt:
            halted = true;
            return;
        case Op::Release:
            halted = false;
            return;
        case Op::Clear:
            clear();
            return;
        case Op::Refresh:
            return;
        }
    }

private:
    void insertColoured(const QByteArray &data, const QColor &colour)
    {
        QTextCharFormat format = currentCharFormat();
        format.setForeground(colour);
        setCurrentCharFormat(format);
        insertPlainText(QString::fromUtf8(data));
        format.setForeground(QColor(Qt::yellow));
        setCurrentCharFormat(format);
    }
};

// Each block as runs of text of one foreground ("-" where none is set).
QStringList colouredRuns(const QTextDocument *doc)
{
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QString line, colour;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString c = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name()
                                                                            : QStringLiteral("-");
            if (c != colour)
                line += QLatin1Char('[') + c + QLatin1Char(']');
            colour = c;
            line += it.fragment().text();
        }
        out << line;
    }
    return out;
}

QByteArray numbered(const char *prefix, int i, const char *end = "\r\n")
{
    return QByteArray(prefix) + QByteArray::number(i) + end;
}

// A stream of output lines with an answer, an error and a hex frame now and then.
Ops mixedStream(int lines)
{
    Ops ops;
    for (int i = 0; i < lines; ++i) {
        if (i % 17 == 5)
            ops << answer(numbered("$frq#", i));
        else if (i % 23 == 7)
            ops << error(numbered("bad command error ", i));
        else if (i % 3 == 0)
            ops << hexFrame(numbered("2454414C56454E4F5223", i));
        else
            ops << output(numbered("$PRDID,1.00,-2.00,", i));
    }
    return ops;
}

} // namespace

Q_DECLARE_METATYPE(Op)

class TestConsole : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void batchEqualsPerPiece_data();
    void batchEqualsPerPiece();
    void refreshesOnItsOwn();
    void showsTheStreamAfterScrollingUp_data();
    void showsTheStreamAfterScrollingUp();
};

void TestConsole::batchEqualsPerPiece_data()
{
    QTest::addColumn<Ops>("ops");

    QTest::newRow("each kind once") << Ops{output("$PRDID,1\r\n"), answer("$srn#XJV1\r\n"),
                                           error("probe noise error\r\n", true), error("bad command error\r\n"),
                                           hexFrame("2454414C\r\n"), {Op::Display, "unknown kind\r\n", 9},
                                           output("$PRDID,2\r\n")};
    QTest::newRow("a line in several pieces")
        << Ops{answer("$fw"), answer("v#Nov 18"), output(" tail\r"), output("\nnext\r"), output("\rlone CR"),
               output(QString(QChar::ParagraphSeparator).toUtf8() + "after U+2029\n")};

    for (int lines : {62, 63, 64, 65, 130, 3000})
        QTest::addRow("burst of %d lines", lines) << mixedStream(lines);

    Ops afterFull = mixedStream(64);
    afterFull << only(Op::Refresh) << mixedStream(63) << only(Op::Refresh) << mixedStream(64)
              << only(Op::Refresh) << mixedStream(1);
    QTest::newRow("bursts after a full console") << afterFull;

    Ops splitAtCut = mixedStream(10);
    splitAtCut << only(Op::Refresh);
    for (int i = 0; i < 100; ++i)
        splitAtCut << output(numbered("part A ", i, "\r")) << output(numbered("\npart B ", i, ""));
    splitAtCut << answer("\r\n$frq#200\r\n");
    QTest::newRow("CR and LF in different pieces across the cut") << splitAtCut;

    QByteArray manyLines;
    for (int i = 0; i < 150; ++i)
        manyLines += numbered("$cust#", i);
    QTest::newRow("cut inside one green piece") << Ops{output("first\r\n"), answer(manyLines), output("last")};
    QTest::newRow("cut inside one plain piece, then red")
        << Ops{answer("$srn#1\r\n"), output(manyLines + "open line "), error("error\r\n")};

    Ops halt = mixedStream(20);
    halt << only(Op::Halt) << mixedStream(200) << hexFrame("49 while halted\r\n") << only(Op::Refresh)
         << answer("$frq#halted\r\n") << only(Op::Release) << mixedStream(30);
    QTest::newRow("halt and release within a burst") << halt;
    QTest::newRow("halted from the start") << (Ops{only(Op::Halt)} << mixedStream(100));

    // An answer or error line that ends a batch on a full console: the
    // output after it goes on in yellow, whatever the batch boundaries.
    for (int every : {1, 2, 3, 7}) {
        Ops split = mixedStream(64);
        const Ops more = mixedStream(140);
        for (int i = 0; i < more.size(); ++i) {
            split << more.at(i);
            if (i % every == every - 1)
                split << only(Op::Refresh);
        }
        QTest::addRow("full console, refresh after every %d pieces", every) << split;
    }
    const QList<std::pair<const char *, Op>> endings{{"an answer", answer("$setfrq#1\r\n")},
                                                     {"an error line", error("bad command error\r\n")},
                                                     {"an open answer", answer("$fwv#open")}};
    for (const auto &[name, last] : endings) {
        Ops endsColoured = mixedStream(80);
        endsColoured << only(Op::Refresh) << output("$PRDID,0\r\n") << last << only(Op::Refresh) << mixedStream(3) << only(Op::Refresh) << hexFrame("2454\r\n");
        QTest::addRow("full console, batch ends in %s", name) << endsColoured;
    }

    Ops clear = mixedStream(100);
    clear << only(Op::Clear) << mixedStream(5) << only(Op::Refresh) << mixedStream(40) << only(Op::Clear);
    QTest::newRow("clear within bursts") << clear;
    QTest::newRow("clear then a burst") << (mixedStream(70) << only(Op::Clear) << mixedStream(200));
}

void TestConsole::batchEqualsPerPiece()
{
    QFETCH(Ops, ops);

    Console console;
    PerPieceConsole reference;
    console.resize(600, 300);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));

    // What a refresh gives to the layout at once: never more than it keeps.
    QTextDocument *doc = console.document();
    int largestLayout = 0;
    connect(doc, &QTextDocument::contentsChange, this,
            [&largestLayout](int, int, int added) { largestLayout = qMax(largestLayout, added); });
    auto refresh = [&] {
        largestLayout = 0;
        console.flush();
        QVERIFY2(largestLayout <= doc->characterCount(),
                 qPrintable(QStringLiteral("laid out %1 characters to keep %2")
                                .arg(largestLayout)
                                .arg(doc->characterCount())));
    };

    for (const Op &op : std::as_const(ops)) {
        reference.apply(op);
        switch (op.kind) {
        case Op::Display:
            console.displayData(op.data, op.type, op.autodetecting);
            break;
        case Op::Insert:
            console.insertText(op.data);
            break;
        case Op::Halt:
        case Op::Release:
            console.setHalt(op.kind == Op::Halt);
            break;
        case Op::Clear:
            console.clear();
            break;
        case Op::Refresh:
            refresh();
            break;
        }
    }
    refresh();

    QCOMPARE(console.toPlainText(), reference.toPlainText());
    QCOMPARE(doc->blockCount(), reference.document()->blockCount());
    QVERIFY(doc->blockCount() <= Console::MaximumBlocks);
    const QStringList runs = colouredRuns(doc);
    QCOMPARE(runs, colouredRuns(reference.document()));
    // Output and hex lines never take the colour of an answer or error line.
    static const QRegularExpression colouredOutput(QStringLiteral("\\[#(00ff00|ff0000)\\][^[]*(\\$PRDID|2454)"));
    for (const QString &line : runs)
        QVERIFY2(!colouredOutput.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(console.currentCharFormat().foreground(), reference.currentCharFormat().foreground());
    QCOMPARE(console.verticalScrollBar()->value(), console.verticalScrollBar()->maximum());
}

// Without anyone asking, what arrived shows within a refresh interval, once:
// many pieces, one layout.
void TestConsole::refreshesOnItsOwn()
{
    Console console;
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QSignalSpy layouts(console.document(), &QTextDocument::contentsChange);
    for (int i = 0; i < 40; ++i)
        console.displayData(numbered("$PRDID,", i), Console::OutputData, false);
    QCOMPARE(layouts.count(), 0);
    QVERIFY(console.hasPendingText());
    QTRY_VERIFY(!console.hasPendingText());
    QCOMPARE(layouts.count(), 1);
    QVERIFY(console.toPlainText().endsWith(QStringLiteral("$PRDID,39\n")));
    QCOMPARE(console.verticalScrollBar()->value(), console.verticalScrollBar()->maximum());
}

void TestConsole::showsTheStreamAfterScrollingUp_data()
{
    QTest::addColumn<int>("notches"); // wheel notches up; 0 drags the scroll bar to the top
    QTest::addColumn<int>("samples"); // per refresh; a burst beyond the limit replaces all text

    for (int samples : {10, 40}) {
        QTest::addRow("wheel, 3 notches, %d samples a refresh", samples) << 3 << samples;
        QTest::addRow("wheel, 12 notches, %d samples a refresh", samples) << 12 << samples;
        QTest::addRow("wheel, 40 notches, %d samples a refresh", samples) << 40 << samples;
        QTest::addRow("scroll bar dragged to the top, %d samples a refresh", samples) << 0 << samples;
    }
}

// Hex frames wrap over several lines in a narrow console. The user scrolls up
// while the stream goes on; the next refresh must bring the newest lines into
// view, drawn, not an empty black console.
void TestConsole::showsTheStreamAfterScrollingUp()
{
    QFETCH(int, notches);
    QFETCH(int, samples);

    Console console;
    console.resize(420, 160);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QWidget *view = console.viewport();
    QScrollBar *bar = console.verticalScrollBar();

    // What arrives between two refreshes, then drawn as the refresh would.
    int sample = 0;
    auto refresh = [&] {
        for (int i = 0; i < samples; ++i, ++sample) {
            console.insertText(numbered("2454414C56454E4F5223C1178926409F96F842A81EB840010F20BE21295540400000000000"
                                        "0000000000000000000000000000000000003E9994C0000000000000000BB728BA13F",
                                        sample));
            console.displayData(numbered("$PRDID,1.00,-2.00,", sample), Console::OutputData, false);
        }
        console.flush();
        view->repaint();
    };
    for (int i = 0; i < 10; ++i)
        refresh();

    if (notches > 0) {
        const QPointF at = view->rect().center();
        for (int i = 0; i < notches; ++i) {
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
            view->repaint();
            if (i % 5 == 4)
                refresh();
        }
    } else {
        bar->setSliderDown(true);
        for (int at = bar->value(); at > 0; at -= 10) {
            bar->setSliderPosition(at);
            view->repaint();
        }
        bar->setSliderPosition(0);
        view->repaint();
        bar->setSliderDown(false);
        refresh();
    }
    for (int i = 0; i < 20; ++i)
        refresh();

    // The newest lines sit at the bottom of the view.
    const QImage shown = view->grab().toImage();
    int yellow = 0;
    for (int y = shown.height() / 2; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            yellow += c.red() > 128 && c.green() > 128 && c.blue() < 64;
        }
    QVERIFY2(yellow > 0, "no text in the lower half of the console");
    QCOMPARE(bar->value(), bar->maximum());
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
