// The heading compass window: the heading, written from outside.
#ifndef TRELVIX_ECOMPASS_H
#define TRELVIX_ECOMPASS_H

#include "rasterwindow.h"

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
    int mTimerId = 0;
};

#endif // TRELVIX_ECOMPASS_H
