// Samples built by the stand-in's builders of every output protocol, sent
// through the worker's receive path with junk between the frames and in reads
// split anywhere: each frame must come out once, with its values' texts.
//
// Input: byte 0 picks the protocol, byte 1 the read sizes (0: one read per
// frame); then per frame one byte for the junk in front of it and the eleven
// values of its sample.
#include "fuzzapp.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    startQuietApplication();

    FuzzInput in(data, size);
    const QList<standin::Protocol> &protocols = standin::allProtocols();
    roundtrip::Stream stream;
    stream.protocol = protocols.at(in.byte() % protocols.size());
    const uint8_t reads = in.byte();
    while (!in.atEnd()) {
        const auto junk = roundtrip::Junk(in.byte() % int(roundtrip::Junk::Count));
        stream.add(in.sample(), junk);
    }
    stream.close();

    QList<int> sizes;
    for (int i = 1; reads != 0 && i <= 64; ++i)
        sizes << 1 + (reads * i) % 97;
    if (sizes.isEmpty())
        sizes << 0;
    requireNoFault(roundtrip::check(stream, sizes));
    return 0;
}
