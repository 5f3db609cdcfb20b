// Arbitrary bytes through the serial receive path and the answer parser, with
// every kind of protocol value on the active port, without a serial port.
//
// Input: byte 0 picks the active port and the protocol value, byte 1 the read
// sizes, byte 2 the worker's state (read pass armed, console halted,
// auto-detection running, answers built from the data); the rest is the data.
#include "framing.h"
#include "fuzzapp.h"
#include "linebytes.h"
#include "worker.h"

#include <iterator>

namespace {

// The framed protocols, every text value, the values that name no protocol,
// Custom layouts, and a word whose last byte is above 239.
constexpr uint32_t kValues[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,          10,         11,        12,
                                13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0xE0F80000, 0xFFFFFFFF, 0x000000F5};

// Answer keys, so that built answers reach every action of the parser.
const char *const kKeys[] = {"echocmd", "srn", "pelmo", "prn", "fwv", "appv", "frq", "bd1", "bd2", "bd3",
                             "bd4",     "pid", "prt",   "ethstatus", "eth", "hdr", "flg", "rof", "pof", "yof",
                             "nor",     "mxb", "myb",   "mzb", "srp", "dsp", "sip", "dip", "temp", "hvon", "getsrn"};

// The plain cutting functions on the whole data: what they return must be
// what they promise, whatever the bytes.
void checkFraming(QByteArray buffer, uint32_t value)
{
    const int before = int(buffer.size());
    const QList<framing::Piece> pieces = framing::cutFrames(buffer, value);
    require(buffer.size() <= before);
    for (const framing::Piece &p : pieces) {
        if (p.kind == framing::Piece::Line) {
            require(p.bytes.endsWith("\r\n"));
            continue;
        }
        switch (value) {
        case ProtoBinaryData:
            require(p.bytes.size() == framing::BinaryDataFrameSize && p.bytes.startsWith(framing::binaryDataMarker()));
            break;
        case ProtoEulerL:
        case ProtoEulerB:
            require(p.bytes.size() == framing::EulerFrameSize);
            break;
        case ProtoEM1000:
        case ProtoEM3000:
            require(p.bytes.size() >= framing::EmMinFrameSize);
            break;
        case ProtoFansweep:
            require(p.bytes.size() == framing::FansweepFrameSize && p.bytes.at(0) == 0x10 && p.bytes.at(8) == 0x10);
            break;
        default:
            require(false); // nothing else is framed
        }
    }
    const int limit = framing::pendingFrameStart(buffer, value);
    require(limit < int(buffer.size()));
    for (const QByteArray &line : framing::cutLines(buffer, limit))
        require(line.endsWith("\r\n"));
}

// The whole cut as the worker runs it, in every mode: frames only while
// frames are on, lines free of binary bytes while those are let go.
void checkReceived(const QByteArray &payload, uint32_t value)
{
    for (int m = 0; m < 4; ++m) {
        framing::ReceiveMode mode;
        mode.value = value;
        mode.frames = m & 1;
        mode.dropBinary = m & 2;
        QByteArray buffer = payload;
        for (const framing::Piece &p : framing::cutReceived(buffer, mode)) {
            require(p.kind == framing::Piece::Line || (mode.frames && framing::isFramedProtocol(value)));
            if (p.kind == framing::Piece::Frame)
                continue;
            require(p.bytes.endsWith("\r\n"));
            require(!mode.dropBinary || onlyAnswerValuesHoldBinary(p.bytes));
        }
        require(buffer.size() <= payload.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // Values that name no protocol print a debug line for every frame.
    startQuietApplication();

    const uint8_t select = data[0];
    const uint8_t reads = data[1];
    const uint8_t state = data[2];
    const QByteArray payload(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    const uint8_t port = select & 0x3;
    const uint32_t value = kValues[(select >> 2) % std::size(kValues)];
    checkFraming(payload, value);
    checkReceived(payload, value);

    Worker worker;
    const uint8_t word[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    worker.getProtocolFormat(QByteArray(reinterpret_cast<const char *>(word), 4), QStringLiteral("HDR"), port);
    worker.processAsciiLine("$pid#" + QByteArray::number(port) + "\r\n", 0);
    worker.setReadFlagForTest(state & 0x1);
    worker.consoleHalt(state & 0x2);
    if (state & 0x4)
        worker.setAutoDetect({QStringLiteral("fuzz")}, 1);

    if (state & 0x8) {
        // Answers: each data line is a value behind a key picked by its first byte.
        for (const QByteArray &line : payload.split('\n')) {
            if (line.isEmpty())
                continue;
            const char *key = kKeys[uint8_t(line.at(0)) % std::size(kKeys)];
            worker.processAsciiLine('$' + QByteArray(key) + '#' + line.mid(1) + "\r\n", worker.activePort());
        }
        return 0;
    }

    // Every answer handed on is a run of bytes the device sent, as it sent them.
    QObject::connect(&worker, &Worker::m_consoleDisplayData, &worker, [&payload](const QByteArray &line, int type) {
        require(type != 1 || payload.contains(line));
    });

    // Reads of 1 to 64 bytes in a pattern set by byte 1; 0 reads everything at once.
    qsizetype pos = 0;
    unsigned step = 0;
    while (pos < payload.size()) {
        const qsizetype n = reads == 0 ? payload.size() : 1 + (reads * ++step) % 64;
        worker.receiveSerialBytes(payload.mid(pos, n));
        require(worker.receiveBuffer().size() <= framing::RxBufferLimit);
        pos += n;
    }
    return 0;
}
