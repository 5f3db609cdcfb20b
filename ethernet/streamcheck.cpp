/*
 * Counts output datagrams in windows of steady-clock time. When a window closes, it judges the
 * share of datagrams that are not frames, and the rate against the shown frequency. The same
 * mismatch is reported only once while the shown frequency and protocol stay the same.
 */
#include "streamcheck.h"

#include <algorithm>

QByteArray StreamCheck::datagram(qint64 ms, bool frameOfProtocol, int frequencyHz, int protocol)
{
    // The first datagram after a restart only opens the window and is not counted.
    if (m_windowStart < 0) {
        m_windowStart = ms;
        m_datagrams = 0;
        m_otherFrames = 0;
        return {};
    }
    ++m_datagrams;
    if (!frameOfProtocol)
        ++m_otherFrames;
    // The window is four periods, but at least MinWindowMs: at 2 Hz it is 2000 ms; at 10 Hz, 400
    // ms becomes 1000 ms.
    const qint64 window = std::max<qint64>(MinWindowMs, frequencyHz > 0 ? 4000 / frequencyHz : MinWindowMs);
    const qint64 elapsed = ms - m_windowStart;
    if (elapsed < window)
        return {};

    QByteArray why;
    const double rate = double(m_datagrams) * 1000.0 / double(elapsed);
    // The protocol test wins over the rate test. The rate only trips beyond a factor of three, so
    // at 10 Hz about 31/s or 3/s does.
    if (m_otherFrames * 2 > m_datagrams)
        why = "its datagrams are no frames of the Ethernet protocol shown (device value " + QByteArray::number(protocol)
              + ")";
    else if (frequencyHz > 0 && (rate > 3.0 * frequencyHz || rate * 3.0 < frequencyHz))
        why = "it sends about " + QByteArray::number(qRound(rate)) + " datagrams a second, the output frequency shown is "
              + QByteArray::number(frequencyHz) + " Hz";
    m_windowStart = ms;
    m_datagrams = 0;
    m_otherFrames = 0;

    if (why.isEmpty()) {
        m_reported = false;
        return {};
    }
    // A window that matches clears m_reported, so a mismatch that comes back is reported again.
    if (m_reported && m_reportedFrequency == frequencyHz && m_reportedProtocol == protocol)
        return {};
    m_reported = true;
    m_reportedFrequency = frequencyHz;
    m_reportedProtocol = protocol;
    return why;
}

void StreamCheck::restart()
{
    m_windowStart = -1;
}
