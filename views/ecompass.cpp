#include "ecompass.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimerEvent>

eCompass::eCompass()
{
    setTitle(QStringLiteral("Heading"));
    setMinimumSize(QSize(50, 50));
    resize(400, 400);
    setOpaqueFirstLayer(true);
    mTimerId = startTimer(200, Qt::CoarseTimer);
}

eCompass::~eCompass()
{
    killTimer(mTimerId);
    destroy();
}

void eCompass::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == mTimerId && mHeading != mShownHeading)
        renderLater();
}

void eCompass::render(QPainter *p)
{
    mShownHeading = mHeading;
    setupDialFrame(p);
    paintLayer(p, mBackLayer, true, [this](QPainter *lp) { drawBezel(lp, 100); });

    QLinearGradient needle(QPointF(0, 84), QPointF(-7, 0));
    needle.setColorAt(0.85, Qt::blue);
    needle.setColorAt(1.0, Qt::red);
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(needle);
    p->rotate(mHeading);
    p->drawConvexPolygon(mNeedlePoly);
    p->restore();

    // The arc runs clockwise from north to the heading, a degree short at each end.
    p->setPen(QPen(QBrush(withAlpha(Qt::green, 0.5f)), 12, Qt::SolidLine, Qt::RoundCap));
    p->drawArc(QRectF(-93, -93, 186, 186), 1424, arcSpan(-mHeading + 2.0));

    paintLayer(p, mCardLayer, false, [this](QPainter *lp) { drawCard(lp); });

    p->setPen(Qt::black);
    p->setOpacity(0.75);
    const qreal valueX = mHeading < 10 ? -8 : (mHeading < 100 ? -10 : -12);
    // A heading out of all reason written out in full would run past the dial
    // and be cut at the window's edge into another number: a long one is
    // written in exponent form instead.
    QString value = QString::number(mHeading, 'f', 1);
    if (value.size() > 8)
        value = QString::number(mHeading, 'g', 4);
    p->drawText(QPointF(valueX, -50), value);

    // The glass too is drawn at the 0.75 the texts left behind.
    paintLayer(p, mGlassLayer, false, [this](QPainter *lp) {
        lp->setOpacity(0.75);
        drawGlass(lp);
    });
}

// The hub, the marks, the title and the card labels; leaves the opacity at 0.75.
void eCompass::drawCard(QPainter *p)
{
    drawDisc(p, 9,
             {{0.0, QColor(Qt::white)}, {0.9, QColor(Qt::gray)}, {0.95, QColor(Qt::darkMagenta)},
              {1.0, QColor(Qt::black)}});

    QPen marks(Qt::magenta, 2, Qt::SolidLine, Qt::RoundCap);
    p->setPen(marks);
    p->setOpacity(0.75);
    for (int i = 0; i < 8; ++i) {
        p->drawLine(88, 0, 96, 0);
        p->rotate(45);
    }

    marks.setColor(Qt::cyan);
    p->setPen(marks);
    p->setOpacity(0.75);
    for (int a = 0; a < 360; a += 5) {
        if (a % 45 != 0)
            p->drawLine(90, 0, 96, 0);
        p->rotate(5);
    }

    p->setPen(Qt::darkGray);
    p->drawText(QPointF(-10, -102), QStringLiteral("Yaw"));

    p->setPen(Qt::darkMagenta);
    p->drawText(QPointF(-3, -75), QStringLiteral("0"));
    for (int v = 45; v < 360; v += 45) {
        p->rotate(45);
        p->drawText(QPointF(v < 100 ? -6 : -9, -75), QString::number(v));
    }
    p->rotate(45);
}
