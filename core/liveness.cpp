/*
 * Counts 50 ms ticks since the last decoded sample and since the last bytes, and turns them into a
 * Data state once the decode count reaches the limit set by await(). setData() and hide() take the
 * "since" time text from the clock when fresh data stop being shown. setStale() compares staleness
 * before and after each change, so staleChanged fires only on a real flip. pause() makes the next
 * tick restart both counts instead of adding to them.
 */
#include "liveness.h"

#include "linkclock.h"

#include <QtGlobal>

#include <utility>

Liveness::Liveness(LinkClock *clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void Liveness::await(uint32_t hz, const QString &protocol)
{
    m_protocol = protocol;
    if (hz == 0) {
        // No stream to miss.
        m_limitTicks = 0;
        m_ticksSinceDecoded = 0;
        m_ticksSinceBytes = 0;
        setData(Data::Flowing);
        return;
    }
    // A few output periods, and never less than 2 s: a slow stream is not
    // missed between two of its samples, nor a fast one for a hiccup.
    m_limitTicks = qMax(2000, static_cast<int>(5000 / hz)) / LinkClock::TickMs;
}

void Liveness::reset()
{
    m_limitTicks = 0;
    m_ticksSinceDecoded = 0;
    m_ticksSinceBytes = 0;
    m_paused = false;
    // Staleness is read before m_hidden and m_data are cleared, so a stale link reports fresh
    // once; dataChanged is not emitted here.
    const bool wasStale = isStale();
    m_hidden = false;
    m_data = Data::Flowing;
    setStale(wasStale);
}

void Liveness::pause()
{
    m_paused = true;
}

void Liveness::hide(bool hidden)
{
    if (hidden == m_hidden)
        return;
    const bool wasStale = isStale();
    if (hidden && m_data == Data::Flowing)
        m_since = m_clock->timeTextAgo(qint64(m_ticksSinceDecoded) * LinkClock::TickMs);
    m_hidden = hidden;
    setStale(wasStale);
}

void Liveness::bytesArrived()
{
    m_ticksSinceBytes = 0;
}

void Liveness::decoded()
{
    m_ticksSinceBytes = 0;
    m_ticksSinceDecoded = 0;
    setData(Data::Flowing);
}

void Liveness::tick()
{
    if (m_limitTicks == 0)
        return;
    if (std::exchange(m_paused, false)) {
        m_ticksSinceDecoded = 0;
        m_ticksSinceBytes = 0;
        return;
    }
    ++m_ticksSinceBytes;
    if (++m_ticksSinceDecoded < m_limitTicks)
        return;
    // At the limit, bytes seen within it mean the stream arrives but does not decode; otherwise
    // nothing arrives at all.
    setData(m_ticksSinceBytes < m_limitTicks ? Data::NotDecoded : Data::None);
}

QString Liveness::statusText(const QString &linkName) const
{
    switch (m_data) {
    case Data::Flowing:
        return QString();
    case Data::None:
        return QStringLiteral("No data from %1 since %2").arg(linkName, m_since);
    case Data::NotDecoded:
        return QStringLiteral("Data from %1 are not %2 frames").arg(linkName, m_protocol);
    }
    return QString();
}

void Liveness::setData(Data data)
{
    if (data == m_data)
        return;
    const bool wasStale = isStale();
    // The since text is taken only when leaving Flowing while shown; while the stream is hidden,
    // hide() has already taken it.
    if (m_data == Data::Flowing && !m_hidden)
        m_since = m_clock->timeTextAgo(qint64(m_ticksSinceDecoded) * LinkClock::TickMs);
    m_data = data;
    Q_EMIT dataChanged(data);
    setStale(wasStale);
}

void Liveness::setStale(bool wasStale)
{
    const bool stale = isStale();
    if (stale != wasStale)
        Q_EMIT staleChanged(stale, stale ? m_since : QString());
}
