// Whether the output stream of the linked sensor still matches the settings
// shown: the payload protocol its datagrams are frames of, and a rate near the
// output frequency. A sensor restarted with other settings, or changed by
// someone else, shows here long before the periodic settings read. Pure: the
// link feeds it each output datagram with the time on a steady clock.
#ifndef TRELVIX_STREAMCHECK_H
#define TRELVIX_STREAMCHECK_H

#include <QByteArray>

class StreamCheck
{
public:
    // One output datagram at ms, a frame of the payload protocol shown or
    // not, while frequencyHz and protocol are shown. Returns why the stream
    // no longer matches them, once for the settings shown; else empty.
    QByteArray datagram(qint64 ms, bool frameOfProtocol, int frequencyHz, int protocol);
    // Measures afresh: a new link, a settings answer, a gap that says nothing.
    void restart();

    // A rate is judged over at least this long, and at least four periods.
    static constexpr qint64 MinWindowMs = 1000;

private:
    qint64 m_windowStart = -1;
    int m_datagrams = 0;
    int m_otherFrames = 0;
    // The settings shown when a mismatch was last reported: the same
    // mismatch is not reported again until they change or it ends.
    bool m_reported = false;
    int m_reportedFrequency = 0;
    int m_reportedProtocol = 0;
};

#endif // TRELVIX_STREAMCHECK_H
