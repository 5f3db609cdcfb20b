// Reads samples for the round-trip fuzzers from the fuzzer's bytes: most
// values are picked from the edge values by one byte, the others are the
// next eight bytes taken as a double.
#ifndef TRELVIX_FUZZ_FUZZINPUT_H
#define TRELVIX_FUZZ_FUZZINPUT_H

#include "roundtrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }

    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }

    double value()
    {
        const uint8_t pick = byte();
        const QList<double> &edges = roundtrip::edgeValues();
        if (pick < 0xC0 || m_size - m_pos < sizeof(double))
            return edges.at(pick % edges.size());
        double v;
        std::memcpy(&v, m_data + m_pos, sizeof v);
        m_pos += sizeof v;
        return v;
    }

    standin::Sample sample()
    {
        standin::Sample s;
        for (int i = 0; i < roundtrip::SampleFields; ++i)
            roundtrip::valueOf(s, i) = value();
        return s;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Ends the run with the reason, so that the crash report says what failed.
inline void requireNoFault(const QString &fault)
{
    if (fault.isEmpty())
        return;
    std::fprintf(stderr, "%s\n", qPrintable(fault));
    std::abort();
}

#endif // TRELVIX_FUZZ_FUZZINPUT_H
