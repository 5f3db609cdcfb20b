#include "console.h"

#include <QPalette>
#include <QScrollBar>
#include <QTextCharFormat>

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
        insertColoured(data, Qt::green);
        break;
    case DeviceError:
        // While autodetecting, probes at a wrong baud rate give only noise.
        if (!autodetecting)
            insertColoured(data, Qt::red);
        break;
    case OutputData:
    case OutputBinary:
        insertPlainText(QString::fromUtf8(data));
        break;
    default:
        break;
    }
    scrollToBottom();
}

void Console::insertText(const QByteArray &data)
{
    insertPlainText(QString::fromUtf8(data));
    scrollToBottom();
}

void Console::insertColoured(const QByteArray &data, const QColor &colour)
{
    QTextCharFormat format = currentCharFormat();
    format.setForeground(colour);
    setCurrentCharFormat(format);
    insertPlainText(QString::fromUtf8(data));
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
