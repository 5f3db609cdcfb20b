/*
 * Drives link timing in one of two ways: a coarse 50 ms QBasicTimer, or, in manual mode, advance()
 * calls that count virtual milliseconds from the instant manual mode began. elapsedMs() and now()
 * read whichever source is current. In manual mode each completed tick emits tick() and then lets
 * the thread's pending events run before the next tick.
 */
#include "linkclock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimeZone>
#include <QTimer>
#include <QTimerEvent>

LinkClock::LinkClock(QObject *parent) : QObject(parent)
{
    m_realTime.start();
    m_timer.start(TickMs, Qt::CoarseTimer, this);
}

void LinkClock::setManual(bool manual)
{
    if (manual == m_manual)
        return;
    m_manual = manual;
    if (manual) {
        m_timer.stop();
        m_manualStart = QDateTime::currentDateTimeUtc();
        // The manual count starts from the real elapsed time, so elapsedMs() does not jump back
        // when manual mode begins.
        m_manualStartMs = m_realTime.elapsed();
        m_manualMs = 0;
        m_sinceTick = 0;
    } else {
        m_timer.start(TickMs, Qt::CoarseTimer, this);
    }
}

void LinkClock::stop()
{
    m_timer.stop();
}

void LinkClock::advance(int ms)
{
    if (!m_manual)
        return;
    while (ms > 0) {
        // A step never crosses a tick boundary. With m_sinceTick at 30 and ms at 100, the steps
        // are 20 (a tick), 50 (a tick) and 30, which leaves m_sinceTick at 30.
        const int step = qMin(ms, TickMs - m_sinceTick);
        m_manualMs += step;
        m_sinceTick += step;
        ms -= step;
        if (m_sinceTick == TickMs) {
            m_sinceTick = 0;
            Q_EMIT tick();
            settle();
        }
    }
}

void LinkClock::settle()
{
    QCoreApplication::processEvents();
    if (m_settleMs <= 0)
        return;
    // A local loop waits m_settleMs of real time while still delivering events. At 0 or below,
    // only events already queued run.
    QEventLoop loop;
    QTimer::singleShot(m_settleMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 LinkClock::elapsedMs() const
{
    return m_manual ? m_manualStartMs + m_manualMs : m_realTime.elapsed();
}

QDateTime LinkClock::now() const
{
    return m_manual ? m_manualStart.addMSecs(m_manualMs) : QDateTime::currentDateTimeUtc();
}

QString LinkClock::timeTextAgo(qint64 msAgo) const
{
    // Local time from Qt's own zone data: the C library's local time keeps
    // state that the window thread's clock (the event log's) shares unseen.
    return now().addMSecs(-msAgo).toTimeZone(QTimeZone::systemTimeZone()).toString(QStringLiteral("HH:mm:ss"));
}

void LinkClock::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    Q_EMIT tick();
}
