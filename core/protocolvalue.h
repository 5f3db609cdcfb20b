// The device's output protocol values.
#ifndef TRELVIX_PROTOCOLVALUE_H
#define TRELVIX_PROTOCOLVALUE_H

#include <cstdint>

// Values missing from this list, such as 2 or 17, are named "Custom" by protocolValueName().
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

// The name the window gives a protocol value; "Custom" for any other value.
inline const char *protocolValueName(uint32_t value)
{
    // The switch takes a uint32_t, so a value above 255 falls to default rather than wrapping to
    // one of these members.
    switch (value) {
    case ProtoBinaryDataEth: return "BinaryData (ETH)";
    case ProtoRawData: return "RawData";
    case ProtoTSS1: return "TSS1";
    case ProtoUPX: return "UPX";
    case ProtoTSS3: return "TSS3";
    case ProtoTOG: return "TOG";
    case ProtoISH: return "ISH";
    case ProtoEulerL: return "EulerL";
    case ProtoEulerB: return "EulerB";
    case ProtoEM1000: return "EM1000";
    case ProtoEM3000: return "EM3000";
    case ProtoPRDID: return "PRDID";
    // ProtoRawData and ProtoRawDataFull share the name "RawData", so the shown name alone does not
    // tell them apart.
    case ProtoRawDataFull: return "RawData";
    case ProtoBinaryData: return "BinaryData";
    case ProtoPSXN10: return "PSXN10";
    case ProtoFansweep: return "Fansweep";
    default: return "Custom";
    }
}

#endif // TRELVIX_PROTOCOLVALUE_H
