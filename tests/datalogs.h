// Data logs as the program records them, built from the stand-in's frames and
// motion: the raw bytes of a serial link, or one line of hexadecimal per
// output datagram of an Ethernet link.
#ifndef TRELVIX_TESTS_DATALOGS_H
#define TRELVIX_TESTS_DATALOGS_H

#include "datalogexport.h"
#include "frames.h"
#include "motion.h"

#include <QByteArray>

#include <cmath>

namespace testlogs {

constexpr int Rate = 50;

inline standin::Sample sampleAt(int n)
{
    return standin::motionAt(double(n) / Rate);
}

inline QByteArray frameOf(standin::Protocol p, int n, const QByteArray &customFormat = {},
                          const QByteArray &customHeader = {})
{
    return standin::buildSampleFrame(p, sampleAt(n), quint32(n), double(n) / Rate, customFormat, customHeader);
}

// A serial log of count samples as a session records it: the answers of the
// read pass first (the output frequency among them), then the stream with a
// device error line, an answer and garbage between frames now and then, and
// the first half of a frame cut off at the end.
inline QByteArray serialLog(standin::Protocol p, int count, const QByteArray &customFormat = {},
                            const QByteArray &customHeader = {})
{
    QByteArray log = "$srn#XJV-12345\r\n$frq#" + QByteArray::number(Rate) + "\r\n$pid#0\r\n";
    for (int n = 0; n < count; ++n) {
        log += frameOf(p, n, customFormat, customHeader);
        if (n % 7 == 3)
            log += "$fwv#1.2.3\r\n";
        if (n % 11 == 5)
            log += "device error 7\r\n";
        if (n % 13 == 8)
            log += "~~ line noise ~~\r\n";
    }
    const QByteArray last = frameOf(p, count, customFormat, customHeader);
    return log + last.left(last.size() / 2);
}

// The datagram the stand-in streams for sample n in the Ethernet payload of p.
inline QByteArray datagramOf(standin::Protocol p, int n)
{
    if (p == standin::Protocol::BinaryData || p == standin::Protocol::Custom)
        return standin::buildBinaryDataFrame(standin::binaryDataFloats(sampleAt(n)));
    return frameOf(p, n);
}

// An Ethernet log of count samples, with a line that is no hexadecimal and a
// datagram too short for any protocol now and then.
inline QByteArray ethernetLog(standin::Protocol p, int count)
{
    QByteArray log;
    for (int n = 0; n < count; ++n) {
        log += datagramOf(p, n).toHex() + "\r\n";
        if (n % 9 == 4)
            log += "0a0b0c\r\n";
    }
    return log;
}

inline QByteArray logOf(datalog::LogKind kind, standin::Protocol p, int count)
{
    return kind == datalog::LogKind::Serial ? serialLog(p, count) : ethernetLog(p, count);
}

// Bytes that are no data log, the same on every run.
inline QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (char &c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

} // namespace testlogs

#endif // TRELVIX_TESTS_DATALOGS_H
