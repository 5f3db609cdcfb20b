#include "qcustomplotextras.h"

#include <QDebug>

#include <algorithm>

QCPRange holdInsideZoomWindow(const QCPRange &scaled, const QCPRange &window, const QCPRange &previous)
{
    const double lower = std::max(window.lower, scaled.lower);
    const double upper = std::min(window.upper, scaled.upper);
    if (!QCPRange::validRange(lower, upper))
        return previous;
    return QCPRange(std::min(lower, upper), std::max(lower, upper));
}

ZoomWindowPlot::ZoomWindowPlot(QWidget *parent)
    : QCustomPlot(parent)
{
}

bool ZoomWindowPlot::setZoomWindow(QCPAxis *axis, float lower, float upper, const QString &name)
{
    if (!QCPRange::validRange(lower, upper)) {
        qDebug() << "zoom window" << name << "refused:" << lower << upper;
        return false;
    }
    m_zoomWindows.insert(axis, QCPRange(lower, upper));
    return true;
}

QCPRange ZoomWindowPlot::zoomWindow(const QCPAxis *axis) const
{
    return m_zoomWindows.value(axis, QCPRange(-100.0, 100.0));
}

// The library scales the axes under the mouse about the mouse position; every
// range change it makes while handling the wheel is caught and held inside the
// axis' window before the chart is drawn again.
void ZoomWindowPlot::wheelEvent(QWheelEvent *event)
{
    QList<QMetaObject::Connection> held;
    const QList<QCPAxisRect *> rects = axisRects();
    for (QCPAxisRect *rect : rects) {
        const QList<QCPAxis *> axes = rect->axes();
        for (QCPAxis *axis : axes) {
            held << connect(axis, qOverload<const QCPRange &, const QCPRange &>(&QCPAxis::rangeChanged), this,
                            [this, axis](const QCPRange &scaled, const QCPRange &previous) {
                                holdAxis(axis, scaled, previous);
                            });
        }
    }
    QCustomPlot::wheelEvent(event);
    for (const QMetaObject::Connection &connection : held)
        disconnect(connection);
}

void ZoomWindowPlot::holdAxis(QCPAxis *axis, const QCPRange &scaled, const QCPRange &previous)
{
    // Our own correction reports a range change too; it must not be held again.
    if (m_holding)
        return;
    const QCPRange kept = holdInsideZoomWindow(scaled, zoomWindow(axis), previous);
    if (kept == scaled)
        return;
    m_holding = true;
    axis->setRange(kept);
    m_holding = false;
}
