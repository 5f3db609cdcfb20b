// One device behind the stand-in's two sides. The serial side's answer values
// are the device's state; these pure functions turn them into the Ethernet
// side's settings and back, so that the settings answer carries the same
// identity, settings and protocol words as the serial answers, and a change
// through either side reads back through the other.
#ifndef TRELVIX_STANDIN_DEVICESTATE_H
#define TRELVIX_STANDIN_DEVICESTATE_H

#include "ethframes.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <array>

namespace standin {

// The serial answer tags (as "$get<tag>#" answers them) that the Ethernet side
// shares: the identity and every setting the settings answer carries.
const QList<QByteArray>& sharedTags();

// Takes the values of sharedTags() and the four protocol words (four bytes
// each) into s. A value that does not read as its field leaves that field as
// it was; a part number that the settings answer cannot carry (prefix, number
// byte, six characters, number byte, three characters) sends none.
void takeSerialValues(const QHash<QByteArray, QByteArray>& values, const std::array<QByteArray, 4>& words,
                      EthSettings& s);

// The values of the settings tags of sharedTags() that s stands for, as the
// serial side answers them (the identity is not among them: a settings
// datagram does not change it).
QHash<QByteArray, QByteArray> serialValuesOf(const EthSettings& s);

} // namespace standin

#endif
