#include "rasterwindow.h"

#include <QBackingStore>
#include <QPainter>
#include <QResizeEvent>

RasterWindow::RasterWindow(QWindow *parent)
    : QWindow(parent)
    , backingStore(new QBackingStore(this))
{
    setGeometry(100, 100, 300, 300);
}

// QBackingStore is no QObject: the window owns it by hand.
RasterWindow::~RasterWindow()
{
    delete backingStore;
}

void RasterWindow::render(QPainter *)
{
}

void RasterWindow::renderLater()
{
    requestUpdate();
}

void RasterWindow::renderNow()
{
    if (!isExposed())
        return;

    const QRect rect(0, 0, width(), height());
    backingStore->beginPaint(rect);
    QPaintDevice *device = backingStore->paintDevice();
    QPainter painter(device);
    painter.fillRect(rect, Qt::white);
    render(&painter);
    painter.end();
    backingStore->endPaint();
    backingStore->flush(rect);
}

bool RasterWindow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest) {
        renderNow();
        return true;
    }
    return QWindow::event(event);
}

void RasterWindow::exposeEvent(QExposeEvent *)
{
    if (isExposed())
        renderNow();
}

void RasterWindow::resizeEvent(QResizeEvent *event)
{
    backingStore->resize(event->size());
    if (isExposed())
        renderNow();
}
