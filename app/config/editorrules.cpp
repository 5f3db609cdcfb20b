/*
 * Translates between the device's protocol values and the selector ids through two static maps,
 * and answers hardware-feature questions from the hardware id text. selectorIdForDeviceValue
 * settles the reserved top values and Custom layouts before it looks in the map, which gives -1
 * for anything else; deviceValueForSelectorId is the reverse map.
 */
#include "editorrules.h"

#include "common.h"
#include "decode.h"

#include <QHash>

namespace {

// Device protocol value to selector id. 0x01 and 0x10 are both raw data.
const QHash<uint32_t, int> &prtToHdr()
{
    static const QHash<uint32_t, int> map = {
        {0x00, HdrCustom}, {0x01, HdrRawData}, {0x10, HdrRawData}, {0x12, HdrBinaryData},
        {0x03, HdrTSS1},   {0x05, HdrTSS3},    {0x06, HdrTOG},     {0x07, HdrISH},
        {0x09, HdrEulerB}, {0x08, HdrEulerL},  {0x0D, HdrEM1000},  {0x0E, HdrEM3000},
        {0x0F, HdrPRDID},  {0x13, HdrPSXN10},  {0x04, HdrUPX},     {0x15, HdrFansweep},
    };
    return map;
}

// Selector id to device value; raw data goes back as 0x01.
const QHash<int, uint8_t> &hdrToPrt()
{
    static const QHash<int, uint8_t> map = {
        {HdrRawData, 0x01}, {HdrBinaryData, 0x12}, {HdrTSS1, 0x03},   {HdrTSS3, 0x05},    {HdrTOG, 0x06},
        {HdrISH, 0x07},     {HdrEulerB, 0x09},     {HdrEulerL, 0x08}, {HdrEM1000, 0x0D},  {HdrEM3000, 0x0E},
        {HdrPRDID, 0x0F},   {HdrPSXN10, 0x13},     {HdrUPX, 0x04},    {HdrFansweep, 0x15},
    };
    return map;
}

int hardwareNumber(const QString &hardwareId)
{
    return hardwareId.toInt(nullptr, 10); // 0 when not a number
}

} // namespace

bool isCustomLayoutValue(uint32_t value)
{
    return value > LastPredefinedProtocol && value < 0xFFFFFFF0u;
}

int selectorIdForDeviceValue(uint32_t value)
{
    // This test must come first: the all-ones word is also at least 0xFFFFFFF0, so the next test
    // would report it as Custom.
    if (value == 0xFFFFFFFFu)
        return HdrRawData;
    if (value >= 0xFFFFFFF0u || isCustomLayoutValue(value))
        return HdrCustom;
    return prtToHdr().value(value, -1);
}

uint8_t deviceValueForSelectorId(int id)
{
    // HdrCustom has no entry in the map, so Custom and unknown ids both give 0.
    return hdrToPrt().value(id, 0);
}

bool hardwareHasEthernet(const QString &hardwareId)
{
    // An id that does not parse as a whole number, such as "3x", becomes 0 and matches no case, so
    // it reports no Ethernet port.
    switch (hardwareNumber(hardwareId)) {
    case 31:
    case 32:
    case 40:
    case 61:
        return true;
    default:
        return false;
    }
}

bool hardwareHasHeading(const QString &hardwareId)
{
    return hardwareId.startsWith(QLatin1String("13"));
}
