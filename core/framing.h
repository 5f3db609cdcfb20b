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
// Two header bytes and four 16-bit values.
constexpr int EmFrameSize = 10;
// The shortest frame the EM decoder takes.
constexpr int EmMinFrameSize = EmFrameSize;


const QByteArray &binaryDataMarker();

enum class LineKind {
    Answer,      // "$", a tag whose first "#" is at index 4 to 10, a value
    DeviceError, // contains "error"
    Output,      // any other line longer than two bytes
    Ignored,     // a bare CR LF or shorter
};

// Whether a line is one of the active Custom layout's output lines: it
// begins with outputHeader (which may hold "$" and "#"), unless it reads as
// an answer whose tag the answer parser reads (answers::isAnswerTag) or is
// one of commandTags, the tags of a command the user has just sent.
bool isCustomLine(const QByteArray &line, const QByteArray &outputHeader,
                  const QList<QByteArray> &commandTags = {});

// Whether the lines of a Custom layout with this header could not be told
// from the device's answers: the header begins with a tag ("$", a first "#"
// at index 4 to 10) that holds a key the answer parser reads, such as "$frq#"
// or "$Xrof#".
bool headerReadsAsAnswer(const QByteArray &header);

// Whether the lines of a Custom layout with this header would read as device
// error lines: the header holds "error".
bool headerReadsAsDeviceError(const QByteArray &header);

// Sorts one cut line (CR LF included); the first rule that holds decides. A
// Custom line (isCustomLine with outputHeader and commandTags, the header of
// the active Custom layout) is never an answer.
LineKind classifyLine(const QByteArray &line, const QByteArray &outputHeader = QByteArray(),
                      const QList<QByteArray> &commandTags = {});

// True for the values whose frames the binary framing knows how to find.
bool isFramedProtocol(uint32_t value);

// True when bytes are one whole frame of value as the framing cuts it: the
// header in front, the frame's size (10 bytes for EM), the Fansweep end mark,
// and the BinaryData check byte.
bool isWholeFrame(const QByteArray &bytes, uint32_t value);

// True for the values whose samples arrive as text lines (Custom layouts
// included). Lines of any other value carry no sample on the serial link.
bool isTextProtocol(uint32_t value);

// A byte that no answer, error line or text output line holds.
bool isBinaryByte(char c);

// What the dispatcher gets for one cut line (CR LF included):
// - a line that begins with the BinaryData marker is the tail of a frame cut
//   as text: the marker is dropped, then an answer in the rest is taken from
//   its own "$", else everything before the last "$" is dropped;
// - a line that is an answer as a whole stays as it is;
// - otherwise an answer glued behind other bytes (a frame, the rest of one,
//   stray bytes) is taken from its own "$": the rightmost "$" from which the
//   line reads as an answer, unless a header answer ("$hdr#") before it has
//   it as its value (a Custom header may hold "$" and "#").
// With dropBinary (the stream is binary), the answer that begins rightmost
// wins even over a line that reads as an answer as a whole (frame bytes in
// front of an answer may end in text of their own); binary bytes in front of
// its "$" are dropped, while its value keeps bytes 80 to FF (hex) such as
// UTF-8 text. A line without an answer loses the bytes up to its last
// binary byte. A Custom line (isCustomLine with outputHeader and
// commandTags) stays as it is: it is an output line.
QByteArray recoverLine(const QByteArray &line, bool dropBinary = false, const QByteArray &outputHeader = QByteArray(),
                       const QList<QByteArray> &commandTags = {});

// Cuts every complete CR LF line (CR LF included, recoverLine applied) from the
// front of buffer. With limit >= 0 only lines whose CR LF lies wholly before
// index limit are cut. Bytes after the last cut line stay in buffer.
QList<QByteArray> cutLines(QByteArray &buffer, int limit = -1);

// One piece cut from the front of the buffer, in stream order: a line (as
// recoverLine makes it) or a whole binary frame.
struct Piece
{
    enum Kind { Line, Frame };
    Kind kind;
    QByteArray bytes;

    bool operator==(const Piece &other) const { return kind == other.kind && bytes == other.bytes; }
};

// How the receive path treats the stream at the moment.
struct ReceiveMode
{
    uint32_t value = 0;      // protocol value of the active port's record
    bool frames = false;     // cut binary frames of value (no read pass armed, record valid)
    bool dropBinary = false; // only text lines can be used: binary bytes are let go
    bool quiet = false;      // the device has gone quiet: a frame still incomplete is text
    QByteArray outputHeader; // the active Custom header: see isCustomLine
    QList<QByteArray> commandTags; // of the command the user has just sent: see isCustomLine
};

// The receive mode of a stream of protocol value: frames cut unless a read
// pass runs (read), binary bytes let go where no text line can be used.
// usable: the record is valid; carries: it names a protocol the device sends.
ReceiveMode streamMode(uint32_t value, bool usable, bool carries, bool read, bool autoDetect);

// Whether output lines of value go to the decoders: the frames of EulerL,
// EulerB, BinaryData and Fansweep are cut by the binary framing, never read
// as lines.
bool linesCarrySamples(uint32_t value);

// Whether a frame of value that the framing cut goes to the decoder: a
// BinaryData frame only when its check byte holds (the decoder then reads its
// floats behind the marker, as those of an Ethernet datagram).
bool frameHoldsSample(uint32_t value, const QByteArray &frame);

// Cuts all that can be decided from the front of buffer: frames of
// mode.value and the lines between them, then the lines after the last
// frame. What stays in buffer is a frame still incomplete, or the start of a
// line whose CR LF has not arrived (with dropBinary, from its last binary
// byte in front of an answer's "$" on).
//
// A frame candidate starts at a header and is judged by its own bytes:
// - BinaryData: 83 bytes whose check byte matches. A candidate holding a
//   further marker, or whose check byte fails, is text: the bytes after its
//   marker are scanned again.
// - EulerL/EulerB: 17 bytes, cut short where a further header stands.
// - EM1000/EM3000: 10 bytes, decided once the 2 bytes after it are in. Where
//   its data hold the header bytes, a header inside it that follows a CR LF,
//   or that starts a run of frames back to back that holds up better, is the
//   real start: the bytes before it are text.
// - Fansweep: 9 bytes ending in 10 (hex); otherwise the search goes on one
//   byte further. Unless another frame follows right behind it, a 10 (hex)
//   inside it that starts a run of frames that holds up better is the real
//   start.
// - Euler and EM candidates whose data hold the start of an answer (read as
//   the line through them would be) are text, and so are the bytes after
//   them up to the next frame start.
// Text in front of a frame becomes lines; its bytes after the last CR LF are
// dropped.
QList<Piece> cutReceived(QByteArray &buffer, const ReceiveMode &mode);

// The frame part of cutReceived alone: frames of value and the lines in
// front of them. Text after the last frame stays in buffer.
QList<Piece> cutFrames(QByteArray &buffer, uint32_t value);

// Index of the frame start that the framing holds back until more bytes
// arrive, or -1. Lines must not be cut beyond it: the CR LF pairs inside an
// incomplete frame are data, not line ends.
int pendingFrameStart(const QByteArray &buffer, uint32_t value);

} // namespace framing

#endif // TRELVIX_FRAMING_H
