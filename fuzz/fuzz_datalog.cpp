// Reads arbitrary bytes as a data log: detection of its kind and protocol,
// and its decoding in chunks of the sizes the input picks, which must give
// the same samples and count every byte once, as the whole log read at once.
// Input: byte 0 the protocol (an index into the detection's candidates, or
// detection itself), byte 1 the chunk size; the rest is the log.
#include "datalogexport.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Outcome
{
    QByteArray csv;
    qint64 samples = 0;
    qint64 undecoded = 0;
};

Outcome decode(datalog::LogKind kind, const datalog::LogProtocol &protocol, const QByteArray &log, qsizetype chunk)
{
    Outcome o;
    datalog::CsvWriter writer(protocol, 100);
    datalog::LogDecoder decoder(kind, protocol, [&](const DecodedSample &s) { writer.row(s, o.csv); });
    for (qsizetype at = 0; at < log.size(); at += chunk)
        decoder.feed(log.constData() + at, qMin(chunk, log.size() - at));
    decoder.finish();
    o.samples = decoder.samples();
    o.undecoded = decoder.undecodedBytes();
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const char *const names[] = {"BinaryData", "EulerL", "EulerB", "EM1000", "EM3000", "Fansweep",
                                        "TSS1",       "TSS3",   "TOG",    "ISH",    "PRDID",  "RawData"};
    const uint8_t choice = data[0];
    const qsizetype chunk = 1 + data[1];
    const QByteArray log(reinterpret_cast<const char *>(data + 2), int(size - 2));

    const datalog::LogKind kind = datalog::detectKind(log);
    std::optional<datalog::LogProtocol> protocol;
    if (choice < 12)
        protocol = datalog::protocolByName(QLatin1String(names[choice]), kind);
    else if (choice < 16)
        protocol = datalog::protocolByName(QStringLiteral("Custom"), kind,
                                           QByteArray::number(0xC0E00000u >> (choice - 12) | 0x80000000u, 16), "H");
    else
        protocol = datalog::detectProtocol(log, kind);
    if (!protocol)
        return 0;

    const Outcome whole = decode(kind, *protocol, log, log.size() + 1);
    const Outcome pieces = decode(kind, *protocol, log, chunk);
    if (whole.samples != pieces.samples || whole.undecoded != pieces.undecoded || whole.csv != pieces.csv)
        __builtin_trap();
    if (whole.undecoded < 0 || whole.undecoded > log.size())
        __builtin_trap();
    return 0;
}
