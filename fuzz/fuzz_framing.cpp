// Arbitrary bytes through the pure receive framing alone, fast enough for
// millions of inputs: what it cuts must be what it promises, and reads split
// anywhere must cut exactly what one read of all the bytes cuts, also when the
// device then falls silent.
//
// Input: byte 0 picks the protocol value, byte 1 the read sizes, byte 2 the
// mode (frames cut, binary bytes let go, a Custom header taken from the
// front of the data and its length, the header also typed as a command);
// the rest is the data.
#include "answertags.h"
#include "framing.h"
#include "linebytes.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

constexpr uint32_t kValues[] = {ProtoBinaryData, ProtoEulerL, ProtoEulerB, ProtoEM1000, ProtoEM3000,
                                ProtoFansweep,   ProtoTSS1,   ProtoBinaryDataEth};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool xorMatches(const QByteArray &frame)
{
    uint8_t sum = 0;
    for (qsizetype i = framing::BinaryDataMarkerSize; i < frame.size() - 1; ++i)
        sum ^= uint8_t(frame.at(i));
    return sum == uint8_t(frame.back());
}

void checkFrame(const QByteArray &f, uint32_t value)
{
    switch (value) {
    case ProtoBinaryData:
        require(f.size() == framing::BinaryDataFrameSize && f.startsWith(framing::binaryDataMarker())
                && xorMatches(f));
        break;
    case ProtoEulerL:
    case ProtoEulerB:
        require(f.size() == framing::EulerFrameSize && f.startsWith("\xFA\xFF\x32\x0C"));
        break;
    case ProtoEM1000:
        require(f.size() == framing::EmFrameSize && f.startsWith(QByteArray("\x00\x90", 2)));
        break;
    case ProtoEM3000:
        require(f.size() == framing::EmFrameSize && f.startsWith("\x90\x90"));
        break;
    case ProtoFansweep:
        require(f.size() == framing::FansweepFrameSize && f.at(0) == 0x10 && f.at(8) == 0x10);
        break;
    default:
        require(false); // nothing else is framed
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    framing::ReceiveMode mode;
    mode.value = kValues[data[0] % std::size(kValues)];
    mode.frames = data[2] & 0x1;
    mode.dropBinary = data[2] & 0x2;
    const uint8_t reads = data[1];
    const QByteArray payload(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    // The worker has a Custom header only for a Custom layout, whose lines
    // are text: no frames are cut then. A header is text too (the editor
    // takes no blank, the decoder learns it from a trimmed line).
    const QByteArray header = payload.left((data[2] >> 4) % 9);
    const bool textHeader = std::none_of(header.begin(), header.end(), [](char c) {
        return framing::isBinaryByte(c) || c == '\r' || c == '\n' || c == ' ' || c == '\t';
    });
    if ((data[2] & 0x4) && textHeader && !(mode.frames && framing::isFramedProtocol(mode.value))) {
        mode.outputHeader = header;
        if (data[2] & 0x8)
            mode.commandTags = answers::commandTags(mode.outputHeader);
        // The editor refuses every header whose lines read as answers (and
        // more: one whose tag holds an answer's key, as "$ffrq#", could be
        // read as one before the header is learned).
        const QByteArray &h = mode.outputHeader;
        require(framing::headerReadsAsAnswer(h)
                || framing::classifyLine(h + "+0\r\n", h) != framing::LineKind::Answer);
    }

    // All at once.
    QByteArray whole = payload;
    const QList<framing::Piece> wholePieces = framing::cutReceived(whole, mode);
    require(whole.size() <= payload.size());

    // Reads of 1 to 64 bytes in a pattern set by byte 1.
    QByteArray buffer;
    QList<framing::Piece> pieces;
    qsizetype pos = 0;
    unsigned step = 0;
    while (pos < payload.size()) {
        const qsizetype n = 1 + (reads * ++step) % 64;
        const qsizetype before = buffer.size();
        buffer += payload.mid(pos, n);
        pieces += framing::cutReceived(buffer, mode);
        require(buffer.size() <= before + n);
        pos += n;
    }
    require(pieces == wholePieces);
    require(buffer == whole);

    // Then the device falls silent: a frame still held goes either way.
    framing::ReceiveMode quiet = mode;
    quiet.quiet = true;
    const QList<framing::Piece> last = framing::cutReceived(buffer, quiet);
    require(last == framing::cutReceived(whole, quiet) && buffer == whole);
    pieces += last;

    for (const framing::Piece &p : pieces) {
        if (p.kind == framing::Piece::Frame) {
            require(mode.frames);
            checkFrame(p.bytes, mode.value);
            require(payload.contains(p.bytes));
            continue;
        }
        require(p.bytes.endsWith("\r\n"));
        require(!mode.dropBinary || onlyAnswerValuesHoldBinary(p.bytes));
        // An answer is handed on as the device sent it: a run of the input.
        if (framing::classifyLine(p.bytes) == framing::LineKind::Answer)
            require(payload.contains(p.bytes));
        // Under the header, only a tag the parser reads or the typed
        // command's makes an answer.
        const QByteArray &h = mode.outputHeader;
        if (!h.isEmpty() && p.bytes.startsWith(h)
            && framing::classifyLine(p.bytes, h, mode.commandTags) == framing::LineKind::Answer) {
            const QByteArray tag = p.bytes.left(p.bytes.indexOf('#') + 1);
            require(answers::isAnswerTag(tag) || mode.commandTags.contains(tag));
        }
    }
    return 0;
}
