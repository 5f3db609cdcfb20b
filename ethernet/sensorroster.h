// The sensors seen on the network of an Ethernet link: from their answers to
// discovery, and from datagrams of other hosts that reach our ports. Plain
// classes without sockets or timers; the link feeds them.
#ifndef TRELVIX_SENSORROSTER_H
#define TRELVIX_SENSORROSTER_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>

namespace udp {
struct SettingsAnswer;
}

// One sensor as the sensor list shows it.
struct SensorSeen
{
    QHostAddress address;
    QString serialNumber; // empty: known only by datagrams it sent, not by an answer
    QString partNumber;
    QString firmware;
    // Its last settings answer, whole, to link it by.
    QByteArray answer;
};

class SensorRoster
{
public:
    // A settings answer from `from`. A sensor is one by its serial number,
    // wherever it answers from; an address known only by datagrams gets
    // the identity. True when the sensor was not on the roster.
    bool noteAnswer(const QHostAddress &from, const QByteArray &datagram, const udp::SettingsAnswer &answer);
    // Any other datagram from `from`: a host that sends to our ports. True
    // when the address was not on the roster.
    bool noteDatagram(const QHostAddress &from);
    void clear() { m_sensors.clear(); }

    const QList<SensorSeen> &sensors() const { return m_sensors; }
    // The sensors that answered (those with a serial number), in the order seen.
    QList<SensorSeen> answered() const;
    // Every sensor but the linked one, known by its serial number when it
    // has one, else by its address.
    QList<SensorSeen> others(const QHostAddress &linkedAddress, const QString &linkedSerial) const;
    const SensorSeen *bySerial(const QString &serialNumber) const;

    // "312403150042 at 10.99.0.3", or the address alone for a host without answer.
    static QString describe(const SensorSeen &sensor);

private:
    QList<SensorSeen> m_sensors;
};

// After Connect: the answers to discovery are gathered for a few ticks after
// the first one, so that every sensor on the network has had its say; then a
// single sensor is linked, and between several the user chooses.
class SensorChoice
{
public:
    static constexpr int GatherTicks = 4;

    enum class Step { None, Link, Ask };

    void reset() { m_state = State::Idle; m_ticks = 0; }
    // An answer from a sensor the link could take arrived.
    void answered();
    // One tick of the scan; says what is due now.
    Step tick(const SensorRoster &roster);
    // The list is with the user until chosen() or reset().
    bool asking() const { return m_state == State::Asking; }
    bool gathering() const { return m_state == State::Gathering; }
    void chosen() { reset(); }

private:
    enum class State { Idle, Gathering, Asking };
    State m_state = State::Idle;
    int m_ticks = 0;
};

Q_DECLARE_METATYPE(SensorSeen)

#endif // TRELVIX_SENSORROSTER_H
