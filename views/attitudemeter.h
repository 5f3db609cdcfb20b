// The attitude indicator window: roll and pitch, written from outside.
#ifndef TRELVIX_ATTITUDEMETER_H
#define TRELVIX_ATTITUDEMETER_H

#include "rasterwindow.h"

#include <QFont>
#include <QPolygon>
#include <QRectF>
#include <QSizeF>

class AttitudeMeter : public RasterWindow
{
public:
    AttitudeMeter();
    ~AttitudeMeter() override;

    void render(QPainter *painter) override;

    float mRoll = 0.0f;
    float mPitch = 0.0f;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void drawPitchSteps(QPainter *painter, const QRectF &rect);
    void drawHandle(QPainter *painter);
    void drawRollScale(QPainter *painter);

    // Bezel and sky; aircraft symbol, roll scale and glass.
    Layer mBackLayer;
    Layer mFrontLayer;

    int mTimerId = 0;
    // The angles of the picture last drawn: the timer repaints only when
    // they are no longer those written from outside.
    float mShownRoll = 0.0f;
    float mShownPitch = 0.0f;
    QRectF mDialRect;
    int mSize = 100;
    float mPitchOffset = 0.0f;

    // Taken from mSize at the first render and kept.
    bool mShapesReady = false;
    int needleLen = 0;
    float mPitchStepScaleN = 0.0f;
    float mPitchStepScaleP = 0.0f;
    QPolygon mNeedlePoly;

    // The pitch numbers' font and the boxes of "10" to "40" in it, measured
    // again only when the dial's size changes the font.
    QFont mStepFont;
    QSizeF mStepBoxes[4];
};

#endif // TRELVIX_ATTITUDEMETER_H
