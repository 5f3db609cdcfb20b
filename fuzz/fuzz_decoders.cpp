// Feeds arbitrary frames and lines to the output-protocol decoders.
// Input: byte 0 the protocol value, byte 1 bit 0 the Euler byte order; for
// values above 21 (the Custom layout) the next four bytes are the Format;
// the rest is the frame or line.
#include "decode.h"
#include "framing.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t value = data[0];
    const bool eulerBigEndian = data[1] & 1;
    data += 2;
    size -= 2;

    OutputDataType sample;
    uint8_t dataFlg[4] = {0xAA, 0xAA, 0xAA, 0xAA};

    if (value > LastPredefinedProtocol) {
        uint8_t format[4] = {0, 0, 0, 0};
        const size_t formatSize = size < 4 ? size : 4;
        std::memcpy(format, data, formatSize);
        data += formatSize;
        size -= formatSize;
        const QByteArray line(reinterpret_cast<const char *>(data), int(size));
        QString header;
        decodeCustom(line, format, sample, dataFlg, &header);
        // Every selected field is written, and only those.
        if (dataFlg[0] != format[0] || dataFlg[1] != (format[1] & 0xF8))
            __builtin_trap();
        // The header is where the line begins.
        if (!line.trimmed().startsWith(header.toLatin1()))
            __builtin_trap();
    }

    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));
    const bool decoded = decodeFrame(value, frame, eulerBigEndian, sample, dataFlg);
    // The flags tell exactly whether something was written; bytes 2 and 3 carry no field.
    const bool flagged = dataFlg[0] != 0 || dataFlg[1] != 0;
    if (decoded != flagged || dataFlg[2] != 0 || dataFlg[3] != 0)
        __builtin_trap();
    if (decoded && !isKnownProtocol(value))
        __builtin_trap();
    // A text sentence whose checksum fails is never shown.
    if (decoded && framing::isTextProtocol(value) && sentenceChecksum(frame) == SentenceChecksum::Fails)
        __builtin_trap();
    return 0;
}
