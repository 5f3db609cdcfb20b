// Base of the instrument windows: a top-level QWindow painted by software into
// a backing store, cleared to white, with the drawing left to render().
#ifndef TRELVIX_RASTERWINDOW_H
#define TRELVIX_RASTERWINDOW_H

#include <QBrush>
#include <QColor>
#include <QGradient>
#include <QImage>
#include <QPen>
#include <QTransform>
#include <QWindow>

#include <functional>

class QBackingStore;
class QPainter;

// QPainter's arc angles in sixteenths of a degree, safe for any value a
// sensor may send: a start angle is taken modulo a turn and a span is limited
// to a full turn, which draw the same; not-a-number draws nothing.
int arcStart(double degrees);
int arcSpan(double degrees);

class RasterWindow : public QWindow
{
    Q_OBJECT

public:
    explicit RasterWindow(QWindow *parent = nullptr);
    ~RasterWindow() override;

    virtual void render(QPainter *painter);
    // The whole picture as the window shows it: cleared to white, then render().
    // A window whose picture starts with an opaque cached layer covers every
    // pixel with it, so the clearing is left out there.
    void drawPicture(QPainter *painter);

    // Off, every paint draws every part directly: the reference the cached
    // layers are checked against.
    void setLayerCaching(bool on);

    // Why the values shown are no longer the sensor's (drawn in grey, faded,
    // with this text across the dial), or empty when they are live.
    void setStale(const QString &why);
    const QString &staleText() const { return staleReason; }

public Q_SLOTS:
    void renderLater();
    void renderNow();

protected:
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // Pieces both instruments draw, in logical units around the dial's centre.
    static QColor withAlpha(QColor colour, float alpha);
    // Origin at the window's centre, 225 logical units across its smaller side.
    void setupDialFrame(QPainter *painter) const;
    void drawBezel(QPainter *painter, int radius) const;
    // A disc around the centre filled with a radial gradient of these stops.
    static void drawDisc(QPainter *painter, int radius, const QGradientStops &stops);
    void drawGlass(QPainter *painter) const;

    // The parts that do not follow the values, kept as a picture of the whole
    // window for one size and pixel ratio and copied in at each paint.
    struct Layer
    {
        QImage image;
        // Where the parts left any paint, in image pixels: only that is composed.
        QRect painted;
        // The painter state the parts leave behind, handed on to what follows.
        QTransform transform;
        qreal opacity = 1.0;
        QPen pen;
        QBrush brush;
    };
    // Draws the layer's parts (draw gets a painter in the dial frame) and
    // composes them onto the painter, which is already in the dial frame,
    // from the cache while it fits the painter's device. An opaque layer
    // starts from the white the window is cleared to and replaces what is
    // under it. With caching off the parts go straight onto the painter.
    // Either way the painter is left with the state the parts left behind.
    void paintLayer(QPainter *painter, Layer &layer, bool opaque, const std::function<void(QPainter *)> &draw) const;
    // For windows whose render() starts with an opaque layer over the whole window.
    void setOpaqueFirstLayer(bool on) { opaqueFirstLayer = on; }

private:
    QBackingStore *backingStore = nullptr;
    bool layerCaching = true;
    bool opaqueFirstLayer = false;
    QString staleReason;
    void drawStaleCaption(QPainter *painter) const;
};

#endif // TRELVIX_RASTERWINDOW_H
