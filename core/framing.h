// Byte-level cutting of the serial receive stream: CR LF lines, binary output
// frames and the kind of a line. Plain functions on a QByteArray, so that the
// worker, the tests, the fuzzers and the benchmarks share one implementation.
#ifndef TRELVIX_FRAMING_H
#define TRELVIX_FRAMING_H

#include "protocolvalue.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace framing {

// More than this many buffered bytes is an overflow.
constexpr int RxBufferLimit = 4096;

// "$TALVENOR#" + 72 data bytes + one XOR check byte.
constexpr int BinaryDataMarkerSize = 10;
constexpr int BinaryDataFrameSize = 83;
constexpr int EulerFrameSize = 17;
constexpr int FansweepFrameSize = 9;
// Two header bytes and four 16-bit values: the shortest frame the EM decoder takes.
constexpr int EmMinFrameSize = 10;


const QByteArray &binaryDataMarker();

enum class LineKind {
    Answer,      // "$", a tag whose first "#" is at index 4 to 10, a value
    DeviceError, // contains "error"
    Output,      // any other line longer than two bytes
    Ignored,     // a bare CR LF or shorter
};

// Sorts one cut line (CR LF included); the first rule that holds decides.
LineKind classifyLine(const QByteArray &line);

// True for the values whose frames cutFrames() knows how to find.
bool isFramedProtocol(uint32_t value);

// A line that begins with the BinaryData marker is the tail of a frame that
// was cut as text: drop the marker and everything before the last "$".
QByteArray stripMarkerLead(const QByteArray &line);

// Cuts every complete CR LF line (CR LF included, marker rule applied) from the
// front of buffer. With limit >= 0 only lines whose CR LF lies wholly before
// index limit are cut. Bytes after the last cut line stay in buffer.
QList<QByteArray> cutLines(QByteArray &buffer, int limit = -1);

// One piece cut from the front of the buffer by the binary framing, in stream
// order: a CR LF line found before a frame, or a whole frame.
struct Piece
{
    enum Kind { Line, Frame };
    Kind kind;
    QByteArray bytes;

    bool operator==(const Piece &other) const { return kind == other.kind && bytes == other.bytes; }
};

// Cuts the frames of protocol value from the front of buffer. Text in front of
// a frame becomes Line pieces; its bytes after the last CR LF are dropped.
// Frames that are not yet complete stay in buffer. Values that are not framed
// protocols cut nothing.
//
// EM1000/EM3000 frames carry no length: a frame runs up to the next header.
// The next header is searched from EmMinFrameSize bytes into the frame, so
// header bytes inside the data of a frame do not split it, and the last frame
// stays in buffer until the header after it has arrived.
QList<Piece> cutFrames(QByteArray &buffer, uint32_t value);

// Index of the first possible start of a frame of protocol value in buffer,
// or -1. Line cutting must stop there while binary framing is on: the CR LF
// pairs inside an incomplete frame are data, not line ends.
int pendingFrameStart(const QByteArray &buffer, uint32_t value);

} // namespace framing

#endif // TRELVIX_FRAMING_H
