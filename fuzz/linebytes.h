// What a line cut from a binary stream may hold, shared by the fuzz targets.
#ifndef TRELVIX_FUZZ_LINEBYTES_H
#define TRELVIX_FUZZ_LINEBYTES_H

#include "framing.h"

// With binary bytes let go, a line holds none, except that an answer's value
// keeps bytes 80 to FF (hex).
inline bool onlyAnswerValuesHoldBinary(const QByteArray &line)
{
    const bool answer = framing::classifyLine(line) == framing::LineKind::Answer;
    const qsizetype valueFrom = answer ? line.indexOf('#') : line.size();
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (framing::isBinaryByte(c) && (i <= valueFrom || static_cast<unsigned char>(c) < 0x80))
            return false;
    }
    return true;
}

#endif // TRELVIX_FUZZ_LINEBYTES_H
