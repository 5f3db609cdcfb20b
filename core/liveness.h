// Whether a link's output data are alive, for both links: the one source of
// what the window is told about data (the status text about them, stale
// read-outs, LEDs, chart gaps and instruments). Bytes that arrive and decoded
// samples are told apart: bytes that decode to nothing are not "no data".
#ifndef TRELVIX_LIVENESS_H
#define TRELVIX_LIVENESS_H

#include <QObject>
#include <QString>

class LinkClock;

class Liveness : public QObject
{
    Q_OBJECT

public:
    enum class Data {
        Flowing,    // samples are decoded, or none are awaited
        None,       // no bytes arrive
        NotDecoded, // bytes arrive, and decode to nothing
    };

    Liveness(LinkClock *clock, QObject *parent = nullptr);

    // The stream awaited: its rate in Hz, and the name of its protocol. A
    // rate of 0 awaits nothing (the port streams no protocol now).
    void await(uint32_t hz, const QString &protocol);
    // A new link, or none: nothing is old, nothing awaited until await().
    void reset();
    // Not counted meanwhile (a read pass takes the stream as text, a port
    // changes its rate): the silence starts again afterwards.
    void pause();
    // While a read pass goes unanswered its stream is not shown: the
    // read-outs are told they hold old values, and told again when it ends.
    void hide(bool hidden);

    // Bytes of the link's stream arrived (serial bytes that are no answer; a
    // datagram of the linked sensor).
    void bytesArrived();
    // A sample was decoded from them.
    void decoded();
    // One 50 ms tick of the link.
    void tick();

    Data data() const { return m_data; }
    // A stream is awaited.
    bool isAwaiting() const { return m_limitTicks != 0; }
    bool isStale() const { return m_data != Data::Flowing || m_hidden; }
    // Since when nothing was decoded, "HH:mm:ss".
    const QString &since() const { return m_since; }
    // The status text about the data, empty while they flow.
    QString statusText(const QString &linkName) const;

Q_SIGNALS:
    // The read-outs hold old values (since then), or (false) fresh ones again.
    void staleChanged(bool stale, QString since);
    // What the status says about data changed.
    void dataChanged(Liveness::Data data);

private:
    void setData(Data data);
    void setStale(bool wasStale);

    LinkClock *m_clock;
    Data m_data = Data::Flowing;
    QString m_since;
    QString m_protocol;
    int m_limitTicks = 0; // 0: nothing awaited
    int m_ticksSinceDecoded = 0;
    int m_ticksSinceBytes = 0;
    bool m_hidden = false;
    bool m_paused = false;
};

#endif // TRELVIX_LIVENESS_H
