// Read-only terminal view of the serial traffic, coloured by kind of line.
#ifndef TRELVIX_CONSOLE_H
#define TRELVIX_CONSOLE_H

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

    explicit Console(QWidget *parent = nullptr);
    ~Console() override;

    // type: 1 answer (green), 0 device error line (red; nothing while
    // autodetecting), 2 and 3 output data (yellow); other types show nothing.
    void displayData(const QByteArray &data, int type, bool autodetecting);
    // Inserts the text at the cursor in the current colour and scrolls down.
    void insertText(const QByteArray &data);
    void setHalt(bool halt) { m_halt = halt; }
    bool isHalted() const { return m_halt; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void insertColoured(const QByteArray &data, const QColor &colour);
    void scrollToBottom();

    QPalette *m_palette = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    bool m_halt = false;
};

#endif // TRELVIX_CONSOLE_H
