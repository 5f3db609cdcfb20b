// The heading compass window: the heading, written from outside.
#ifndef TRELVIX_ECOMPASS_H
#define TRELVIX_ECOMPASS_H

#include "rasterwindow.h"

#include <QPolygon>

class eCompass : public RasterWindow
{
public:
    eCompass();
    ~eCompass() override;

    void render(QPainter *painter) override;

    double mHeading = 0.0;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void drawCard(QPainter *painter);

    int mTimerId = 0;
    // The heading of the picture last drawn: the timer repaints only when
    // it is no longer the one written from outside.
    double mShownHeading = 0.0;
    // A slim diamond with its tip up, turned by the heading.
    const QPolygon mNeedlePoly{QList<QPoint>{QPoint(0, 84), QPoint(-7, 0), QPoint(0, -84), QPoint(7, 0)}};

    // Bezel; hub, card and title; glass.
    Layer mBackLayer;
    Layer mCardLayer;
    Layer mGlassLayer;
};

#endif // TRELVIX_ECOMPASS_H
