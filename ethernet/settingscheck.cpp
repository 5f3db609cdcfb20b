/*
 * Decides whether a sensor's settings answer shows the settings of a set datagram as sent, by
 * comparing the datagram's big-endian fields at fixed offsets with the parsed answer. It also
 * builds the serial number text from the answer's identity fields, and reads the stream port back
 * out of a set datagram.
 */
#include "settingscheck.h"

#include <QtEndian>

#include <cmath>

namespace udp {

namespace {

constexpr int SettingsDatagramSize = 76;

std::array<uint8_t, 4> octetsAt(const QByteArray &d, int at)
{
    return {uint8_t(d.at(at)), uint8_t(d.at(at + 1)), uint8_t(d.at(at + 2)), uint8_t(d.at(at + 3))};
}

// Degrees x 65536 as sent, in the answer's hundredths of a degree.
long hundredthsOfSent(const QByteArray &d, int at)
{
    return std::lround(double(qFromBigEndian<qint32>(d.constData() + at)) * 100.0 / 65536.0);
}

long hundredthsOfAnswer(float degrees)
{
    return std::lround(double(degrees) * 100.0);
}

} // namespace

bool settingsHeld(const QByteArray &d, const SettingsAnswer &a)
{
    // Only a datagram of exactly 76 bytes that starts with RequestKeyword is compared; anything
    // else counts as not held.
    if (d.size() != SettingsDatagramSize || !d.startsWith(RequestKeyword))
        return false;

    const uint32_t flags = qFromBigEndian<quint32>(d.constData() + 24);
    const std::array<uint8_t, 4> deviceIp = octetsAt(d, 16);
    // A device told to take its address itself has none to compare.
    const bool fixedIp = !(flags & 0x10u) && deviceIp != std::array<uint8_t, 4>{};
    // The device address is compared only for a fixed address.
    bool held = qFromBigEndian<quint16>(d.constData() + 12) == a.devicePort
        && qFromBigEndian<quint16>(d.constData() + 14) == a.destinationPort && (!fixedIp || deviceIp == a.sensorIp)
        && octetsAt(d, 20) == a.destinationIp && flags == a.imuFlags;
    // There are four protocol words, at bytes 28, 32, 36 and 40, and four baud codes, at bytes 46
    // to 49.
    for (int k = 0; k < 4; ++k)
        held = held && octetsAt(d, 28 + 4 * k) == a.protocolWords[size_t(k)] && uint8_t(d.at(46 + k)) == a.baudCodes[size_t(k)];
    const uint8_t transporter = uint8_t(d.at(45));
    // A transporter byte of 0xFF matches any ethTransport. Offsets are compared in rounded
    // hundredths so float error cannot fail a match: 98304 sent becomes 98304 × 100 / 65536 = 150,
    // and an answer of 1.5 also gives 150.
    return held && uint8_t(d.at(44)) == a.ethPayloadProtocol && (transporter == 0xFF || transporter == a.ethTransport)
        && qFromBigEndian<quint16>(d.constData() + 50) == a.outputFrequency
        && hundredthsOfSent(d, 52) == hundredthsOfAnswer(a.rollOffset)
        && hundredthsOfSent(d, 56) == hundredthsOfAnswer(a.pitchOffset)
        && hundredthsOfSent(d, 60) == hundredthsOfAnswer(a.yawOffset)
        && headerText(d.mid(64, 8)) == headerText(a.customHeader);
}

QString hardwareIdText(const SettingsAnswer &a)
{
    return QStringLiteral("%1").arg(a.hardwareId, 2, 10, QLatin1Char('0'));
}

QString productionDateText(const SettingsAnswer &a)
{
    return QStringLiteral("%1").arg(a.productionDate, 6, 10, QLatin1Char('0'));
}

QString serialIdText(const SettingsAnswer &a)
{
    return QStringLiteral("%1").arg(a.serial, 4, 10, QLatin1Char('0'));
}

QString serialNumberOf(const SettingsAnswer &a)
{
    // The parts are zero-padded to 2, 6 and 4 digits: hardwareId 3, productionDate 12345 and
    // serial 42 give "030123450042".
    return hardwareIdText(a) + productionDateText(a) + serialIdText(a);
}

std::optional<quint16> streamPortOfSettings(const QByteArray &d)
{
    if (d.size() != SettingsDatagramSize || !d.startsWith(RequestKeyword))
        return std::nullopt;
    // These are the same bytes 14–15 that settingsHeld compares with destinationPort.
    return qFromBigEndian<quint16>(d.constData() + 14);
}

} // namespace udp
