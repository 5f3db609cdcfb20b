/*
 * Keeps the list of hosts seen on the link's network and settles which sensor to link after
 * Connect. noteAnswer finds an entry by serial number first, then takes over an address-only entry
 * from the same host, and otherwise appends one. noteDatagram adds address-only entries for hosts
 * that merely send to our ports. SensorChoice starts counting ticks at the first answer and, once
 * the count reaches GatherTicks, reads the roster: no answered sensor resets it, one links it, and
 * several ask the user.
 */
#include "sensorroster.h"

#include "settingscheck.h"
#include "udpdatagrams.h"

namespace {

bool sameHost(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// Entries are stored as plain IPv4 where possible, so describe() shows the dotted form. Addresses
// with no IPv4 form are kept unchanged.
QHostAddress plainIPv4(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

} // namespace

bool SensorRoster::noteAnswer(const QHostAddress &from, const QByteArray &datagram, const udp::SettingsAnswer &a)
{
    const QString serial = udp::serialNumberOf(a);
    SensorSeen *entry = nullptr;
    // The serial number is matched first, so a sensor answering from a new address updates its
    // entry instead of gaining a second one.
    for (SensorSeen &s : m_sensors) {
        if (s.serialNumber == serial) {
            entry = &s;
            break;
        }
    }
    // A host first seen by its datagrams has now said who it is.
    if (!entry) {
        for (SensorSeen &s : m_sensors) {
            if (s.serialNumber.isEmpty() && sameHost(s.address, from)) {
                entry = &s;
                break;
            }
        }
    }
    const bool added = !entry;
    // The pointer is taken from last() after the append, not before it.
    if (added) {
        m_sensors.append(SensorSeen{});
        entry = &m_sensors.last();
    }
    entry->address = plainIPv4(from);
    entry->serialNumber = serial;
    // An answer without a part number keeps the one recorded earlier.
    if (a.partNr)
        entry->partNumber = *a.partNr;
    entry->firmware = a.firmwareVersion;
    entry->answer = datagram;
    return added;
}

bool SensorRoster::noteDatagram(const QHostAddress &from)
{
    // Any known address counts, whether or not it has answered.
    for (const SensorSeen &s : m_sensors) {
        if (sameHost(s.address, from))
            return false;
    }
    SensorSeen s;
    s.address = plainIPv4(from);
    m_sensors.append(s);
    return true;
}

QList<SensorSeen> SensorRoster::answered() const
{
    QList<SensorSeen> out;
    for (const SensorSeen &s : m_sensors) {
        if (!s.serialNumber.isEmpty())
            out << s;
    }
    return out;
}

QList<SensorSeen> SensorRoster::others(const QHostAddress &linkedAddress, const QString &linkedSerial) const
{
    QList<SensorSeen> out;
    for (const SensorSeen &s : m_sensors) {
        // Serial numbers are compared only when both are known; otherwise the address decides. For
        // example, an empty linkedSerial compares every entry by address.
        const bool linked = !s.serialNumber.isEmpty() && !linkedSerial.isEmpty() ? s.serialNumber == linkedSerial
                                                                                 : sameHost(s.address, linkedAddress);
        if (!linked)
            out << s;
    }
    return out;
}

const SensorSeen *SensorRoster::bySerial(const QString &serialNumber) const
{
    for (const SensorSeen &s : m_sensors) {
        // An empty serialNumber never matches, even though address-only entries have an empty
        // serial.
        if (!serialNumber.isEmpty() && s.serialNumber == serialNumber)
            return &s;
    }
    return nullptr;
}

QString SensorRoster::describe(const SensorSeen &sensor)
{
    const QString at = sensor.address.toString();
    return sensor.serialNumber.isEmpty() ? at : sensor.serialNumber + QStringLiteral(" at ") + at;
}

void SensorChoice::answered()
{
    // Answers that arrive while gathering do not restart the count.
    if (m_state == State::Idle) {
        m_state = State::Gathering;
        m_ticks = 0;
    }
}

SensorChoice::Step SensorChoice::tick(const SensorRoster &roster)
{
    // With GatherTicks 4, ticks 1 to 3 after answered() return None, and the fourth decides.
    if (m_state != State::Gathering || ++m_ticks < GatherTicks)
        return Step::None;
    const qsizetype sensors = roster.answered().size();
    // Returning to Idle lets the next answered() start a new gathering.
    if (sensors == 0) {
        reset();
        return Step::None;
    }
    if (sensors == 1) {
        reset();
        return Step::Link;
    }
    m_state = State::Asking;
    return Step::Ask;
}
