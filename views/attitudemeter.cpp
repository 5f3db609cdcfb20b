/*
 * Draws an attitude indicator from roll and pitch that other code writes into the public mRoll and
 * mPitch. A coarse 200 ms timer compares those angles with the ones last drawn and asks for a
 * repaint only when they differ. Each render records the drawn angles and paints mBackLayer (bezel
 * and sky disc) through paintLayer. It then paints the ground chord, roll pointer and pitch ladder
 * directly, and finally mFrontLayer with the aircraft symbol, roll scale and glass. Shapes sized
 * from mSize are built once, at the first render.
 */
#include "attitudemeter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

AttitudeMeter::AttitudeMeter()
{
    setTitle(QStringLiteral("Attitude Meter"));
    setMinimumSize(QSize(50, 50));
    resize(400, 400);
    setOpaqueFirstLayer(true);
    // The id is kept so timerEvent can tell this timer's ticks from any other, and the destructor
    // can stop it.
    mTimerId = startTimer(200, Qt::CoarseTimer);
}

AttitudeMeter::~AttitudeMeter()
{
    killTimer(mTimerId);
    destroy();
}

void AttitudeMeter::timerEvent(QTimerEvent *event)
{
    // Exact float comparison: any change in either angle, however small, asks for a repaint, and
    // unchanged angles cost none.
    if (event->timerId() == mTimerId && (mRoll != mShownRoll || mPitch != mShownPitch))
        renderLater();
}

void AttitudeMeter::render(QPainter *p)
{
    // Built once from mSize and never rebuilt. With the default mSize of 100, needleLen is 84 and
    // pitch moves the ladder 1.35 pixels per degree below zero and 1.5 above.
    if (!mShapesReady) {
        needleLen = mSize - 16;
        mPitchStepScaleN = mSize * 0.0135f;
        mPitchStepScaleP = mSize * 0.015f;
        // With needleLen 84, the tip is at (0,-84) and the head is 12 wide with a notch 4 behind
        // the tip.
        mNeedlePoly = QPolygon({QPoint(0, -needleLen), QPoint(-6, 6 - needleLen), QPoint(0, 4 - needleLen),
                                QPoint(6, 6 - needleLen)});
        mShapesReady = true;
    }

    // Recorded before drawing, so the next timer tick compares against what this frame shows.
    mShownRoll = mRoll;
    mShownPitch = mPitch;
    setupDialFrame(p);

    const int dial = mSize - 7;
    // The dial is 7 short of mSize: with mSize 100, the sky disc spans -93 to 93 on both axes.
    paintLayer(p, mBackLayer, true, [this, dial](QPainter *lp) {
        drawBezel(lp, mSize);
        QLinearGradient sky(QPointF(-dial, -dial), QPointF(dial, dial));
        sky.setColorAt(0.0, withAlpha(Qt::blue, 0.5f));
        sky.setColorAt(0.8, withAlpha(Qt::darkBlue, 0.5f));
        lp->setPen(Qt::NoPen);
        lp->setBrush(sky);
        lp->drawEllipse(QRect(-dial, -dial, 2 * dial, 2 * dial));
    });

    mDialRect = QRectF(-dial, -dial, 2 * dial, 2 * dial);
    // The scale depends on the sign of pitch: with mSize 100, pitch -10 gives an offset of -13.5
    // and pitch 10 gives 15. drawPitchSteps shifts the ladder by this offset.
    mPitchOffset = mPitch < 0 ? mPitch * mPitchStepScaleN : mPitch * mPitchStepScaleP;

    // The ground is a chord whose middle turns with roll and whose width grows with pitch.
    QLinearGradient ground(QPointF(-dial, -dial), QPointF(dial, dial));
    ground.setColorAt(0.0, withAlpha(QColor(205, 133, 63), 0.5f));
    ground.setColorAt(0.9, withAlpha(QColor(128, 0, 0), 0.75f));
    p->setPen(Qt::NoPen);
    p->setBrush(ground);
    const int groundStart = arcStart(-(180.0 + mRoll + mPitch));
    // Pitch 0 asks for a span of 180, half the disc, while pitch 10 asks for 200 and pitch -10 for
    // 160.
    const int groundSpan = arcSpan(180.0 + 2.0 * mPitch);
    p->drawChord(mDialRect, groundStart, groundSpan);

    // Roll pointer: 2.5 degrees of scale per degree of roll.
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(Qt::yellow);
    p->setOpacity(0.75);
    // Main marks on the roll scale are 25 degrees apart, so roll 10 turns the pointer exactly onto
    // the next main mark.
    p->rotate(2.5 * mRoll);
    p->drawConvexPolygon(mNeedlePoly);
    p->restore();

    drawPitchSteps(p, mDialRect);

    paintLayer(p, mFrontLayer, false, [this](QPainter *lp) {
        drawHandle(lp);
        drawRollScale(lp);
        lp->setOpacity(1.0);
        drawGlass(lp);
    });
}

// Across the top: a fine mark per 2 degrees of roll, a main mark per 10, and their numbers.
void AttitudeMeter::drawRollScale(QPainter *p)
{
    // Each tick runs from radius inner to 96, starting at 145 degrees. The cyan scale has 50 ticks
    // 5 apart, ending at 390. The magenta scale has 11 ticks 25 apart, ending at 395, and its
    // sixth tick, at 270, points straight up in Qt's y-down frame.
    const auto drawScale = [p](Qt::GlobalColor colour, qreal opacity, int inner, int count, qreal step) {
        p->save();
        p->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        p->setOpacity(opacity);
        p->rotate(145);
        for (int i = 0; i < count; ++i) {
            p->drawLine(inner, 0, 96, 0);
            p->rotate(step);
        }
        p->restore();
    };
    drawScale(Qt::cyan, 0.75, 90, 50, 5);
    drawScale(Qt::magenta, 0.9, 88, 11, 25);

    p->save();
    p->setPen(Qt::magenta);
    p->setOpacity(0.75);
    // Each number sits above the origin in its rotated frame, 2.5 degrees off its main mark. For
    // k=5 the number would land at the top mark, where roll is zero, so it is skipped; the rest
    // read 50 down to 10 and back up to 50.
    p->rotate(232.5);
    for (int k = 0; k <= 10; ++k) {
        if (k != 5)
            p->drawText(QPointF(-3, -75), QString::number(std::abs(5 - k) * 10));
        p->rotate(25);
    }
    p->restore();
}

void AttitudeMeter::drawPitchSteps(QPainter *p, const QRectF &rect)
{
    // With mSize 100, the dial rect is 186 wide, so r is 93.
    const float r = static_cast<float>(rect.width() / 2.0);

    p->save();
    // The ladder is first shifted by the pitch offset and then turned about that shifted point by
    // mRoll, one degree per degree, unlike the pointer's 2.5.
    p->translate(0, -mPitchOffset);
    p->rotate(mRoll);
    p->setPen(QPen(withAlpha(Qt::white, 0.75f), 2, Qt::SolidLine, Qt::RoundCap));
    p->setRenderHint(QPainter::Antialiasing, true);

    QFont font(QStringLiteral("Open Sans"), 12, 600);
    // With r 93, the point size is about 7.44.
    font.setPointSizeF(r * 0.08f);
    p->setFont(font);
    // The text boxes for "10" to "40" are measured again only when the font differs from the last
    // one measured.
    if (font != mStepFont) {
        mStepFont = font;
        const QFontMetricsF metrics(font);
        for (int k = 0; k < 4; ++k)
            mStepBoxes[k] = metrics.size(Qt::TextSingleLine, QString::number(10 * (k + 1)));
    }

    // Rungs lie 10 apart from -40 to 40, at y = step·r/70 with half-width 0.01·r·|step|. With r
    // 93, step 40 is at y 53.1 with a half-width of 37.2. Step 0 gives a zero-length line and no
    // number.
    for (int step = -40; step <= 40; step += 10) {
        const float i = static_cast<float>(step);
        const float y = i * r / 70.0f;
        const float half = 0.01f * r * std::abs(i);
        p->drawLine(QPointF(-half, y), QPointF(half, y));
        if (step == 0)
            continue;
        const QString text = QString::number(std::abs(step));
        // Here |step|/10-1 maps 10, 20, 30 and 40 to indices 0 to 3, matching how mStepBoxes was
        // filled.
        const QSizeF box = mStepBoxes[std::abs(step) / 10 - 1];
        const float gap = 0.1f * r;
        // Each rung gets the same number on both sides, centred 0.1·r beyond its ends.
        for (const float cx : {-half - gap, half + gap}) {
            const QPointF topLeft(cx - box.width() / 2.0, y - box.height() / 2.0);
            p->drawText(QRectF(topLeft, box), Qt::AlignCenter | Qt::TextSingleLine, text);
        }
    }
    p->restore();
}

void AttitudeMeter::drawHandle(QPainter *p)
{
    QLinearGradient gradient(QPointF(28, 0), QPointF(28, 28));
    gradient.setColorAt(0.0, withAlpha(Qt::yellow, 0.85f));
    gradient.setColorAt(0.5, withAlpha(Qt::gray, 0.75f));
    QPen pen(QBrush(gradient), 4, Qt::SolidLine, Qt::RoundCap);
    p->setPen(pen);
    // Angles are in sixteenths of a degree, so this is a half circle running clockwise from 3
    // o'clock, the lower half in Qt's y-down frame. The wings run from ±15 to ±50.
    p->drawArc(QRectF(-14, -14, 28, 28), 0, -180 * 16);
    p->drawLine(QPointF(-50, 0), QPointF(-15, 0));
    p->drawLine(QPointF(50, 0), QPointF(15, 0));

    // setColor replaces the pen's gradient brush with solid gray, so the stem and tail outline
    // lose the gradient.
    pen.setColor(withAlpha(Qt::gray, 0.75f));
    pen.setWidth(2);
    p->setPen(pen);
    p->drawLine(QPointF(0, 3), QPointF(0, 15));
    pen.setWidth(4);
    p->setPen(pen);
    p->drawLine(QPointF(0, 15), QPointF(0, 50));

    p->setBrush(withAlpha(Qt::gray, 0.99f));
    // The tail is a triangle hanging from the stem's end at 50, widening to 20 at y 90.
    const QPointF tail[3] = {QPointF(0, 50), QPointF(10, 90), QPointF(-10, 90)};
    p->drawPolygon(tail, 3, Qt::OddEvenFill);

    pen.setColor(withAlpha(Qt::yellow, 0.85f));
    pen.setWidth(3);
    p->setPen(pen);
    // The centre dot, radius 2, is drawn last, so it sits on top of the symbol.
    p->drawEllipse(QRect(-2, -2, 4, 4));
}
