// Small rules of the settings editor that need no widgets: the two maps
// between the device's protocol values and the protocol-selector ids, and
// which hardware offers which feature.
#ifndef TRELVIX_EDITORRULES_H
#define TRELVIX_EDITORRULES_H

#include <QString>

#include <cstdint>

// Whether a device protocol value is a Custom layout: Format bits in place of
// a predefined protocol (values 22 to 0xFFFFFFEF).
bool isCustomLayoutValue(uint32_t value);

// Selector id (HdrFormat) for a device protocol value as the device reports
// it; -1 when the value names no protocol the program knows. The all-ones word
// stands for RawData; a Custom layout and 0xFFFFFFF0..0xFFFFFFFE for Custom.
int selectorIdForDeviceValue(uint32_t value);

// Device protocol value for a selector id; 0 for Custom and unknown ids.
uint8_t deviceValueForSelectorId(int id);

// Hardware whose id (the first two digits of the serial number) has an
// Ethernet port.
bool hardwareHasEthernet(const QString &hardwareId);

// Hardware with a magnetic compass (heading page).
bool hardwareHasHeading(const QString &hardwareId);

#endif // TRELVIX_EDITORRULES_H
