#include "console.h"

#include <QAbstractTextDocumentLayout>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimerEvent>

namespace {

// Where QTextCursor::insertText starts a new block: CR LF counts once, and
// so does a lone CR, LF, paragraph separator or frame mark. Calls f with the
// index just past each break, in order, until f returns false.
template <typename F>
void forEachBlockBreak(QStringView text, F f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const bool crlf = ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        if (crlf)
            ++i;
        if (crlf || ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator || ch == QChar(0xfdd0)
            || ch == QChar(0xfdd1)) {
            if (!f(i + 1))
                return;
        }
    }
}

qsizetype blockBreaks(QStringView text)
{
    qsizetype n = 0;
    forEachBlockBreak(text, [&n](qsizetype) {
        ++n;
        return true;
    });
    return n;
}

// The text after its n-th break (counted from 0).
QString afterBreak(const QString &text, qsizetype n)
{
    qsizetype start = text.size();
    forEachBlockBreak(text, [&](qsizetype next) {
        if (n-- > 0)
            return true;
        start = next;
        return false;
    });
    return text.mid(start);
}

} // namespace

Console::Console(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_palette(new QPalette)
    , m_scrollBar(verticalScrollBar())
{
    // Keeps memory and repaint cost bounded under a continuous stream.
    document()->setMaximumBlockCount(MaximumBlocks);
    m_palette->setColor(QPalette::All, QPalette::Base, Qt::black);
    m_palette->setColor(QPalette::All, QPalette::Text, Qt::yellow);
    QFont font(QStringLiteral("Consolas"), 11);
    font.setWeight(QFont::Medium);
    setFont(font);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setMouseTracking(false);
    setReadOnly(true);
    setPalette(*m_palette);
}

Console::~Console()
{
    delete m_palette;
}

void Console::displayData(const QByteArray &data, int type, bool autodetecting)
{
    if (m_halt)
        return;

    switch (type) {
    case Answer:
        queue(data, Colour::Green);
        break;
    case DeviceError:
        // While autodetecting, probes at a wrong baud rate give only noise.
        if (!autodetecting)
            queue(data, Colour::Red);
        break;
    case OutputData:
    case OutputBinary:
        queue(data, Colour::Current);
        break;
    default:
        break;
    }
    scheduleFlush(); // scrolls to the bottom even when nothing was added
}

void Console::insertText(const QByteArray &data)
{
    queue(data, Colour::Current);
    scheduleFlush();
}

void Console::setHalt(bool halt)
{
    if (halt && !m_halt && hasPendingText())
        flush();
    m_halt = halt;
}

void Console::queue(const QByteArray &data, Colour colour)
{
    QString text = QString::fromUtf8(data);
    const qsizetype breaks = blockBreaks(text);
    m_pending.append({std::move(text), colour, breaks});
    m_pendingSeparators += breaks;
    // A piece whose last line would be scrolled out by the block limit as
    // soon as the rest is in is dropped now, so a burst holds no more than
    // the limit and is never laid out in full.
    while (!m_pending.isEmpty() && m_pendingSeparators - m_pending.first().separators >= MaximumBlocks) {
        m_pendingSeparators -= m_pending.first().separators;
        m_droppedColoured |= m_pending.first().colour != Colour::Current;
        m_pending.removeFirst();
    }
}

void Console::scheduleFlush()
{
    if (!m_flushTimer.isActive())
        m_flushTimer.start(FlushIntervalMs, Qt::CoarseTimer, this);
}

void Console::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_flushTimer.timerId())
        flush();
    else
        QPlainTextEdit::timerEvent(event);
}

void Console::flush()
{
    m_flushTimer.stop();
    if (!m_pending.isEmpty()) {
        // One edit for the whole batch: the document lays it out once, at
        // the end, with the blocks beyond the limit already gone.
        QTextCursor edit(document());
        edit.beginEditBlock();
        if (m_pendingSeparators >= MaximumBlocks) {
            // Nothing shown now would survive the batch: start afresh from
            // the first line that stays, in the colour the text has there.
            takeColourOfSkippedText();
            const QTextCharFormat format = currentCharFormat();
            // By position: moving by QTextCursor::Document lays out the
            // first and last blocks, which are about to go.
            edit.setPosition(0);
            edit.setPosition(document()->characterCount() - 1, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
            Piece &first = m_pending.first();
            first.text = afterBreak(first.text, m_pendingSeparators - MaximumBlocks);
            setCurrentCharFormat(format);
        }
        for (const Piece &piece : std::as_const(m_pending)) {
            switch (piece.colour) {
            case Colour::Green:
                insertColoured(piece.text, Qt::green);
                break;
            case Colour::Red:
                insertColoured(piece.text, Qt::red);
                break;
            case Colour::Current:
                insertPlainText(piece.text);
                break;
            }
        }
        dropBlocksOverLimit();
        edit.endEditBlock();
        m_pending.clear();
        m_pendingSeparators = 0;
        // The layout tells the view the text's new height only when the
        // number of blocks changes. On a full console a batch leaves it at
        // the limit while wrapped lines laid out before are replaced by new
        // ones counted as one line each: the scroll range would stay too
        // long, and scrolling to its end would put the view past the text,
        // where nothing is drawn or laid out again.
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        Q_EMIT layout->documentSizeChanged(layout->documentSize());
    }
    scrollToBottom();
}

// What the document's own block limit would do at the end of the edit, but
// without walking the dropped blocks by cursor movement, which lays each of
// them out first.
void Console::dropBlocksOverLimit()
{
    const int excess = document()->blockCount() - MaximumBlocks;
    if (excess <= 0)
        return;
    QTextCursor top(document());
    top.setPosition(document()->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    // The block that becomes the first keeps its own block format.
    const QTextCharFormat kept = top.blockCharFormat();
    // Removing text before the widget's cursor moves it, and a moved cursor
    // takes the format of the text before it: after an answer or error line,
    // its green or red, not the yellow set back after it.
    const QTextCharFormat current = currentCharFormat();
    top.removeSelectedText();
    top.setBlockCharFormat(kept);
    setCurrentCharFormat(current);
}

void Console::takeColourOfSkippedText()
{
    if (m_droppedColoured) {
        QTextCharFormat format = currentCharFormat();
        format.setForeground(QColor(Qt::yellow));
        setCurrentCharFormat(format);
    }
    m_droppedColoured = false;
}

void Console::clear()
{
    // The text that never showed still leaves its colour behind, as if it
    // had been shown before the clear.
    m_flushTimer.stop();
    for (const Piece &piece : std::as_const(m_pending))
        m_droppedColoured |= piece.colour != Colour::Current;
    takeColourOfSkippedText();
    m_pending.clear();
    m_pendingSeparators = 0;
    QPlainTextEdit::clear();
}

void Console::insertColoured(const QString &text, const QColor &colour)
{
    QTextCharFormat format = currentCharFormat();
    format.setForeground(colour);
    setCurrentCharFormat(format);
    insertPlainText(text);
    format.setForeground(QColor(Qt::yellow));
    setCurrentCharFormat(format);
}

void Console::scrollToBottom()
{
    m_scrollBar->setValue(m_scrollBar->maximum());
}

void Console::mousePressEvent(QMouseEvent *)
{
    setFocus(Qt::OtherFocusReason);
}

// The console takes no keys, no double-clicks and has no context menu.
void Console::mouseDoubleClickEvent(QMouseEvent *)
{
}

void Console::keyPressEvent(QKeyEvent *)
{
}

void Console::contextMenuEvent(QContextMenuEvent *)
{
}
