/*
 * Paints the instrument windows in software: an update request, expose or resize reaches
 * renderNow, which paints the whole picture into the backing store and flushes it to the screen.
 * drawPicture clears to white and calls the subclass's render(), or, while a stale reason is set,
 * renders into an off-screen image and draws it grey, faded and captioned. Subclasses draw in the
 * dial frame set by setupDialFrame, using the shared bezel, disc and glass pieces. paintLayer
 * keeps parts that do not follow the values as images, rebuilt only when the device's size, pixel
 * ratio or resolution changes.
 */
#include "rasterwindow.h"

#include <QBackingStore>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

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
    // requestUpdate posts an UpdateRequest, which event() turns into renderNow, so several calls
    // before the next frame paint once.
    requestUpdate();
}

void RasterWindow::renderNow()
{
    // An unexposed window has nothing to show; painting resumes at the next expose event.
    if (!isExposed())
        return;

    const QRect rect(0, 0, width(), height());
    backingStore->beginPaint(rect);
    QPaintDevice *device = backingStore->paintDevice();
    QPainter painter(device);
    drawPicture(&painter);
    painter.end();
    backingStore->endPaint();
    backingStore->flush(rect);
}

void RasterWindow::drawPicture(QPainter *painter)
{
    // The clear is left out only with caching on and an opaque first layer; with caching off that
    // layer's parts are drawn directly and need the white under them.
    if (staleReason.isEmpty()) {
        if (!(layerCaching && opaqueFirstLayer))
            painter->fillRect(QRect(QPoint(0, 0), size()), Qt::white);
        render(painter);
        return;
    }

    // Stale: the same picture without its colours, faded, so that it cannot
    // be taken for live values. Drawn at the device's own pixels and
    // resolution, so the cached layers stay valid for the live picture.
    const QPaintDevice *device = painter->device();
    const qreal ratio = device->devicePixelRatio();
    // Device pixels, not logical ones: a 300x300 window at ratio 2 gives a 600x600 image.
    QImage picture(size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    // Dots per inch to dots per metre: 96 / 0.0254 gives about 3780.
    picture.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
    picture.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    picture.fill(Qt::white);
    {
        QPainter live(&picture);
        render(&live);
    }
    const QRectF whole(QPointF(0, 0), QSizeF(size()));
    painter->save();
    // Whatever transform or opacity render() left behind must not move or fade the copy; restore()
    // brings that state back afterwards.
    painter->resetTransform();
    painter->setOpacity(1.0);
    painter->drawImage(whole, picture.convertToFormat(QImage::Format_Grayscale8));
    // Translucent white over the grey picture is what fades it.
    painter->fillRect(whole, QColor(255, 255, 255, 110));
    drawStaleCaption(painter);
    painter->restore();
}

// The reason on a light band across the lower part of the dial.
void RasterWindow::drawStaleCaption(QPainter *painter) const
{
    const int side = std::min(width(), height());
    QFont font = painter->font();
    // Never below 9 pixels; a 300-pixel side gives 12.
    font.setPixelSize(std::max(9, side / 24));
    painter->setFont(font);
    // In a 300x300 window the band is 240 wide and 60 tall, its top 36 below the centre at y 186.
    const QRectF band(width() * 0.1, height() / 2.0 + side * 0.12, width() * 0.8, side * 0.2);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 220));
    painter->drawRoundedRect(band, 6, 6);
    painter->setPen(QColor(0x40, 0x40, 0x44));
    painter->drawText(band.adjusted(6, 2, -6, -2), Qt::AlignCenter | Qt::TextWordWrap, staleReason);
}

void RasterWindow::setStale(const QString &why)
{
    // An unchanged reason repaints nothing.
    if (why == staleReason)
        return;
    staleReason = why;
    renderLater();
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
    // The backing store must match the new size before renderNow paints into it.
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
    // A 450-pixel side gives a scale of 2, so the 225 logical units span it.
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
    // The lower half of a flattened ellipse under the diameter gives the reflection a curved lower
    // edge.
    p->drawPie(QRectF(-85, -42, 171, 85), 0, -180 * 16);
}

// The bounds of the pixels that are not fully transparent.
static QRect paintedRect(const QImage &image)
{
    // Bounds start inverted so the first painted pixel sets them; bottom still -1 means no pixel
    // was painted and an empty rectangle is returned.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void RasterWindow::setLayerCaching(bool on)
{
    layerCaching = on;
}

void RasterWindow::paintLayer(QPainter *p, Layer &layer, bool opaque,
                              const std::function<void(QPainter *)> &draw) const
{
    const QPaintDevice *device = p->device();
    const qreal ratio = device->devicePixelRatio();
    const QSize pixels = size() * ratio;
    // An empty window has no pixels to cache, so the parts go straight onto the painter.
    if (!layerCaching || pixels.isEmpty()) {
        draw(p);
        return;
    }

    // Same font resolution as the window, so the texts keep their size.
    const int dotsX = qRound(device->logicalDpiX() / 0.0254);
    const int dotsY = qRound(device->logicalDpiY() / 0.0254);
    // A layer is redrawn only when the device changed, so its parts must not depend on the values.
    if (layer.image.size() != pixels || layer.image.devicePixelRatio() != ratio
        || layer.image.dotsPerMeterX() != dotsX || layer.image.dotsPerMeterY() != dotsY) {
        layer.image = QImage(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        layer.image.setDevicePixelRatio(ratio);
        layer.image.setDotsPerMeterX(dotsX);
        layer.image.setDotsPerMeterY(dotsY);
        layer.image.fill(opaque ? Qt::white : Qt::transparent);
        QPainter lp(&layer.image);
        setupDialFrame(&lp);
        draw(&lp);
        // The state the parts leave is stored so that a cached paint hands on the same state as a
        // fresh one.
        layer.transform = lp.worldTransform();
        layer.opacity = lp.opacity();
        layer.pen = lp.pen();
        layer.brush = lp.brush();
        lp.end();
        // An opaque layer covers every pixel; others are scanned so only their painted bounds are
        // composed.
        layer.painted = opaque ? layer.image.rect() : paintedRect(layer.image);
    }

    // Copied at the device's own pixels: never scaled.
    if (!layer.painted.isEmpty()) {
        p->save();
        p->resetTransform();
        p->setOpacity(1.0);
        // Image pixels divided by the ratio give logical units under the reset transform: at ratio
        // 2, pixel rectangle (40,40) 200 wide lands at (20,20) 100 wide, one image pixel per
        // device pixel.
        p->drawImage(QRectF(QPointF(layer.painted.topLeft()) / ratio, QSizeF(layer.painted.size()) / ratio),
                     layer.image, layer.painted);
        p->restore();
    }

    p->setWorldTransform(layer.transform);
    p->setOpacity(layer.opacity);
    p->setPen(layer.pen);
    p->setBrush(layer.brush);
}

int arcStart(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    // fmod keeps the sign: 370 gives 10, so 160; -450 gives -90, so -1440.
    return static_cast<int>(std::fmod(degrees, 360.0) * 16.0);
}

int arcSpan(double degrees)
{
    // NaN would pass through clamp, so it is caught here; infinities clamp to a full turn, 5760.
    if (std::isnan(degrees))
        return 0;
    return static_cast<int>(std::clamp(degrees, -360.0, 360.0) * 16.0);
}
