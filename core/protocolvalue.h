// The device's output protocol values.
#ifndef TRELVIX_PROTOCOLVALUE_H
#define TRELVIX_PROTOCOLVALUE_H

#include <cstdint>

enum ProtocolValue : uint8_t {
    ProtoBinaryDataEth = 0,
    ProtoRawData = 1,
    ProtoTSS1 = 3,
    ProtoUPX = 4,
    ProtoTSS3 = 5,
    ProtoTOG = 6,
    ProtoISH = 7,
    ProtoEulerL = 8,
    ProtoEulerB = 9,
    ProtoEM1000 = 13,
    ProtoEM3000 = 14,
    ProtoPRDID = 15,
    ProtoRawDataFull = 16,
    ProtoBinaryData = 18,
    ProtoPSXN10 = 19,
    ProtoFansweep = 21
};

#endif // TRELVIX_PROTOCOLVALUE_H
