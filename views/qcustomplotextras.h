// A chart whose mouse-wheel zoom stays inside a zoom window per axis.
#ifndef TRELVIX_QCUSTOMPLOTEXTRAS_H
#define TRELVIX_QCUSTOMPLOTEXTRAS_H

#include <qcustomplot.h>

#include <QHash>

// The range a wheel zoom leaves on an axis: the library's scaled range held
// inside the window, in ascending order; the previous range when what is left
// is no usable range.
QCPRange holdInsideZoomWindow(const QCPRange &scaled, const QCPRange &window, const QCPRange &previous);

class ZoomWindowPlot : public QCustomPlot
{
    Q_OBJECT

public:
    explicit ZoomWindowPlot(QWidget *parent = nullptr);

    // Bounds that wheel zoom keeps the axis inside. A window that is no valid
    // range is refused and the previous one stays; name only labels the
    // refusal in the debug output.
    bool setZoomWindow(QCPAxis *axis, float lower, float upper, const QString &name);
    QCPRange zoomWindow(const QCPAxis *axis) const;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void holdAxis(QCPAxis *axis, const QCPRange &scaled, const QCPRange &previous);

    QHash<const QCPAxis *, QCPRange> m_zoomWindows;
    bool m_holding = false;
};

#endif // TRELVIX_QCUSTOMPLOTEXTRAS_H
