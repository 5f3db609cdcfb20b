#include "ecompass.h"

#include <QTimerEvent>

eCompass::eCompass()
{
    setTitle(QStringLiteral("Heading"));
    setMinimumSize(QSize(50, 50));
    resize(400, 400);
    mTimerId = startTimer(200, Qt::CoarseTimer);
}

eCompass::~eCompass()
{
    killTimer(mTimerId);
    destroy();
}

void eCompass::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == mTimerId)
        renderLater();
}

// The card is drawn by the instruments' own work; until then the window stays white.
void eCompass::render(QPainter *)
{
}
