// Base of the instrument windows: a top-level QWindow painted by software into
// a backing store, cleared to white, with the drawing left to render().
#ifndef TRELVIX_RASTERWINDOW_H
#define TRELVIX_RASTERWINDOW_H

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

private:
    QBackingStore *backingStore = nullptr;
};

#endif // TRELVIX_RASTERWINDOW_H
