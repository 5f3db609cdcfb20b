#include "attitudemeter.h"

#include <QTimerEvent>

AttitudeMeter::AttitudeMeter()
{
    setTitle(QStringLiteral("Attitude Meter"));
    setMinimumSize(QSize(50, 50));
    resize(400, 400);
    mTimerId = startTimer(200, Qt::CoarseTimer);
}

AttitudeMeter::~AttitudeMeter()
{
    killTimer(mTimerId);
    destroy();
}

void AttitudeMeter::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == mTimerId)
        renderLater();
}

// The dial is drawn by the instruments' own work; until then the window stays white.
void AttitudeMeter::render(QPainter *)
{
}
