// The time of the worker and its links: the 50 ms tick that all link timing
// counts in, and the time of day that "since" texts give. A test switches it
// to manual and advances it, so a 10 s silence takes no 10 s.
#ifndef TRELVIX_LINKCLOCK_H
#define TRELVIX_LINKCLOCK_H

#include <QBasicTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>

class LinkClock : public QObject
{
    Q_OBJECT

public:
    static constexpr int TickMs = 50;

    explicit LinkClock(QObject *parent = nullptr);

    // Manual: the timer is off and only advance() moves time and runs ticks.
    void setManual(bool manual);
    bool isManual() const { return m_manual; }
    // No more ticks from the timer; called in the clock's own thread, as its
    // timer may be stopped only there.
    void stop();
    // Runs the ticks that the next ms milliseconds span, in order. Between
    // two ticks the thread's events run (port and socket reads) and for
    // settleMs of real time more may arrive, so that a device on the other
    // side of a terminal or socket answers as it would between two ticks.
    void advance(int ms);
    void setSettleMs(int ms) { m_settleMs = ms; }

    // Milliseconds since the clock was made.
    qint64 elapsedMs() const;
    // Now, in UTC.
    QDateTime now() const;
    // The local time of day msAgo milliseconds ago, "HH:mm:ss".
    QString timeTextAgo(qint64 msAgo) const;

Q_SIGNALS:
    void tick();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void settle();

    QBasicTimer m_timer;
    QElapsedTimer m_realTime;
    QDateTime m_manualStart;
    qint64 m_manualStartMs = 0;
    qint64 m_manualMs = 0;
    int m_sinceTick = 0;
    int m_settleMs = 2;
    bool m_manual = false;
};

#endif // TRELVIX_LINKCLOCK_H
