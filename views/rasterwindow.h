// Base of the instrument windows: a top-level QWindow painted by software into
// a backing store, cleared to white, with the drawing left to render().
#ifndef TRELVIX_RASTERWINDOW_H
#define TRELVIX_RASTERWINDOW_H

#include <QColor>
#include <QGradient>
#include <QWindow>

class QBackingStore;
class QPainter;

class RasterWindow : public QWindow
{
    Q_OBJECT

public:
    explicit RasterWindow(QWindow *parent = nullptr);
    ~RasterWindow() override;

    virtual void render(QPainter *painter);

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

private:
    QBackingStore *backingStore = nullptr;
};

#endif // TRELVIX_RASTERWINDOW_H
