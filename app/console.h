// Read-only terminal view of the serial traffic, coloured by kind of line.
#ifndef TRELVIX_CONSOLE_H
#define TRELVIX_CONSOLE_H

#include <QBasicTimer>
#include <QList>
#include <QPlainTextEdit>

class QPalette;
class QScrollBar;

class Console : public QPlainTextEdit
{
    Q_OBJECT

public:
    // Kinds of text handed to displayData().
    enum Kind { DeviceError = 0, Answer = 1, OutputData = 2, OutputBinary = 3 };
    static constexpr int MaximumBlocks = 64;
    // Text is laid out at most this often; a fast stream then costs one
    // layout and one repaint per interval instead of one per line. The charts
    // redraw at the same interval.
    static constexpr int FlushIntervalMs = 100;

    explicit Console(QWidget *parent = nullptr);
    ~Console() override;

    // type: 1 answer (green), 0 device error line (red; nothing while
    // autodetecting), 2 and 3 output data (yellow); other types show nothing.
    void displayData(const QByteArray &data, int type, bool autodetecting);
    // Inserts the text at the cursor in the current colour and scrolls down.
    void insertText(const QByteArray &data);
    // Halting first shows what arrived before it, so the halted text stands still.
    void setHalt(bool halt);
    bool isHalted() const { return m_halt; }

    // Lays out the text that waits for the next interval now.
    void flush();
    // Whether text (or a scroll to the bottom) waits for the next interval.
    bool hasPendingText() const { return m_flushTimer.isActive(); }
    // Clears the text, including what has not been laid out yet.
    void clear();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Colour { Current, Green, Red };
    struct Piece
    {
        QString text;
        Colour colour;
        qsizetype separators;
    };

    void queue(const QByteArray &data, Colour colour);
    void scheduleFlush();
    void insertColoured(const QString &text, const QColor &colour);
    void takeColourOfSkippedText();
    void dropBlocksOverLimit();
    void scrollToBottom();

    QPalette *m_palette = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    bool m_halt = false;

    // Text received since the last layout, in order, and the number of
    // line breaks it holds; what the block limit would drop at once is
    // dropped here already.
    QList<Piece> m_pending;
    qsizetype m_pendingSeparators = 0;
    // A dropped answer or error line would have left the colour set back
    // to yellow, as an inserted one does.
    bool m_droppedColoured = false;
    QBasicTimer m_flushTimer;
};

#endif // TRELVIX_CONSOLE_H
