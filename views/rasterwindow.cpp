#include "rasterwindow.h"

#include <QBackingStore>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>

#include <algorithm>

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

QColor RasterWindow::withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

void RasterWindow::setupDialFrame(QPainter *p) const
{
    p->setRenderHint(QPainter::Antialiasing, true);
    p->translate(width() / 2.0, height() / 2.0);
    const int side = std::min(width(), height());
    p->scale(side / 225.0, side / 225.0);
}

void RasterWindow::drawDisc(QPainter *p, int radius, const QGradientStops &stops)
{
    QRadialGradient gradient(QPointF(0, 0), radius);
    gradient.setStops(stops);
    p->setPen(Qt::NoPen);
    p->setBrush(gradient);
    p->drawEllipse(QRect(-radius, -radius, 2 * radius, 2 * radius));
}

void RasterWindow::drawBezel(QPainter *p, int radius) const
{
    drawDisc(p, radius,
             {{0.1, QColor(Qt::white)}, {0.86, QColor(Qt::gray)}, {0.99, QColor(Qt::black)},
              {1.0, QColor(Qt::darkMagenta)}});
}

// A reflection over the upper half of the dial.
void RasterWindow::drawGlass(QPainter *p) const
{
    QLinearGradient glass(QPointF(-85, -85), QPointF(85, 85));
    glass.setColorAt(0.1, withAlpha(Qt::gray, 0.2f));
    glass.setColorAt(0.5, withAlpha(Qt::white, 0.4f));
    p->setPen(Qt::NoPen);
    p->setBrush(glass);
    p->drawPie(QRectF(-85, -85, 171, 171), 0, 180 * 16);
    p->drawPie(QRectF(-85, -42, 171, 85), 0, -180 * 16);
}
