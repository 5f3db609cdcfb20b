// What a settings answer says about a settings datagram sent earlier, and
// about the device that sent it. Plain functions, shared with the tests.
#ifndef TRELVIX_SETTINGSCHECK_H
#define TRELVIX_SETTINGSCHECK_H

#include "udpdatagrams.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace udp {

// Whether the device that sent answer holds what the 76-byte settings
// datagram asked for: ports, addresses (the device's own only when a fixed
// one was sent), flags, protocols, bauds, frequency, offsets to the
// hundredth the answer carries, and header. False for any other datagram.
bool settingsHeld(const QByteArray &settingsDatagram, const SettingsAnswer &answer);

// The device's serial number as the identity shows it on either link:
// hardware id in two digits, production date in six and serial in at least
// four, in decimal with leading zeros, without separators (the form the
// serial link's "$getsrn#" answers with).
QString hardwareIdText(const SettingsAnswer &answer);
QString productionDateText(const SettingsAnswer &answer);
QString serialIdText(const SettingsAnswer &answer);
QString serialNumberOf(const SettingsAnswer &answer);

// The port that a 76-byte settings datagram asks the device to stream to;
// nothing for any other datagram.
std::optional<quint16> streamPortOfSettings(const QByteArray &settingsDatagram);

} // namespace udp

#endif // TRELVIX_SETTINGSCHECK_H
