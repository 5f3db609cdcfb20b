#include "framing.h"

#include "answertags.h"
#include "common.h"

#include <QByteArrayView>

#include <algorithm>

namespace framing {

namespace {

const QByteArray kCrLf("\r\n");
const QByteArray kEulerHeader("\xFA\xFF\x32\x0C", 4);
const QByteArray kEm1000Header("\x00\x90", 2);
const QByteArray kEm3000Header("\x90\x90", 2);
const QByteArray kFansweepMark("\x10", 1);
const QByteArray kDollar("$");

// The header that starts a frame of value, empty for values without frames.
const QByteArray &headerOf(uint32_t value)
{
    static const QByteArray none;
    switch (value) {
    case ProtoBinaryData:
        return binaryDataMarker();
    case ProtoEulerL:
    case ProtoEulerB:
        return kEulerHeader;
    case ProtoEM1000:
        return kEm1000Header;
    case ProtoEM3000:
        return kEm3000Header;
    case ProtoFansweep:
        return kFansweepMark;
    default:
        return none;
    }
}

int frameSizeOf(uint32_t value)
{
    switch (value) {
    case ProtoBinaryData:
        return BinaryDataFrameSize;
    case ProtoEulerL:
    case ProtoEulerB:
        return EulerFrameSize;
    case ProtoEM1000:
    case ProtoEM3000:
        return EmFrameSize;
    default:
        return FansweepFrameSize;
    }
}

// Index of needle lying wholly inside buffer[from, to), or -1.
int findIn(const QByteArray &buffer, const QByteArray &needle, int from, int to)
{
    to = qMin(to, int(buffer.size()));
    if (from < 0 || to - from < needle.size())
        return -1;
    const qsizetype at = QByteArrayView(buffer.constData(), to).indexOf(needle, from);
    return int(at);
}

bool headerAt(const QByteArray &buffer, const QByteArray &header, int at)
{
    return at >= 0 && at + header.size() <= buffer.size()
           && std::equal(header.begin(), header.end(), buffer.constData() + at);
}

// Whether the text from index at reads as an answer: "$" and a first "#" at
// offset 4 to 10. The BinaryData marker looks like one but never is.
bool answerAt(const QByteArray &text, int at)
{
    if (text.at(at) != '$' || headerAt(text, binaryDataMarker(), at))
        return false;
    const int end = qMin(int(text.size()), at + 11);
    for (int i = at + 1; i < end; ++i) {
        if (text.at(i) == '#')
            return i - at >= 4;
    }
    return false;
}

// Where an answer found at index at of text really begins: the device's
// header answer names a Custom header, which may itself read as an answer
// ("$hdr#$ABCD#"), so a header answer in text[from, at) takes the rest of the
// line as its value.
int headerAnswerStart(const QByteArray &text, int from, int at)
{
    static const QByteArray tags[] = {QByteArrayLiteral("$hdr#"), QByteArrayLiteral("$sethdr#"),
                                      QByteArrayLiteral("$gethdr#")};
    int start = at;
    for (const QByteArray &tag : tags) {
        const int i = findIn(text, tag, from, start);
        if (i >= 0)
            start = i;
    }
    return start;
}

// The answer at the rightmost "$" of text from which it reads as one (or the
// header answer it is the value of), or an empty array.
QByteArray gluedAnswer(const QByteArray &text)
{
    for (qsizetype at = text.lastIndexOf('$'); at >= 0; at = at > 0 ? text.lastIndexOf('$', at - 1) : -1) {
        if (answerAt(text, int(at)))
            return text.mid(headerAnswerStart(text, 0, int(at)));
    }
    return {};
}

int lastBinaryByte(const QByteArray &buffer, int from, int to)
{
    for (int i = to - 1; i >= from; --i) {
        if (isBinaryByte(buffer.at(i)))
            return i;
    }
    return -1;
}

// A control byte: no answer holds one, not even in its value, whereas a
// value may hold bytes 80 to FF (hex), such as UTF-8 text in a version.
bool isControlByte(char c)
{
    return isBinaryByte(c) && static_cast<unsigned char>(c) < 0x80;
}

int lastControlByte(const QByteArray &buffer, int from, int to)
{
    for (int i = to - 1; i >= from; --i) {
        if (isControlByte(buffer.at(i)))
            return i;
    }
    return -1;
}

// Whether an answer may begin at the "$" at index at of buffer[.., to): its
// tag holds no binary byte and its first "#" lies at offset 4 to 10, or
// has not arrived yet (complete false). The BinaryData marker never is one.
bool answerHeadAt(const QByteArray &buffer, int at, int to, bool complete)
{
    if (buffer.at(at) != '$' || headerAt(buffer, binaryDataMarker(), at))
        return false;
    const int end = qMin(to, at + 11);
    for (int i = at + 1; i < end; ++i) {
        const char c = buffer.at(i);
        if (c == '#')
            return i - at >= 4;
        if (isBinaryByte(c))
            return false;
    }
    return !complete && end == to;
}

// Index of the rightmost "$" in buffer[from, to) from which the bytes up to to
// read as an answer (or, with complete false, may still become one), or of
// the header answer it is the value of, or -1. Bytes in front of it may be
// binary, its value may hold bytes 80 to FF (hex) but no control byte.
int answerStartIn(const QByteArray &buffer, int from, int to, bool complete)
{
    const int lo = qMax(from, lastControlByte(buffer, from, to) + 1);
    const QByteArrayView stretch(buffer.constData(), to);
    for (qsizetype at = stretch.lastIndexOf('$'); at >= lo; at = at > lo ? stretch.lastIndexOf('$', at - 1) : -1) {
        if (answerHeadAt(buffer, int(at), to, complete))
            return headerAnswerStart(buffer, lo, int(at));
    }
    return -1;
}

// Index of the leftmost "$" in buffer[from, searchTo) from which the bytes up
// to dataTo may still become an answer whose CR LF has not arrived, or -1.
int firstAnswerHead(const QByteArray &buffer, int from, int searchTo, int dataTo)
{
    const int lo = qMax(from, lastControlByte(buffer, from, dataTo) + 1);
    for (int at = findIn(buffer, kDollar, lo, searchTo); at >= 0; at = findIn(buffer, kDollar, at + 1, searchTo)) {
        if (answerHeadAt(buffer, at, dataTo, false))
            return at;
    }
    return -1;
}

// Cuts the CR LF lines of buffer[from, to) into out; returns the index just
// after the last line cut (from when there was none).
int appendLines(const QByteArray &buffer, int from, int to, bool dropBinary, QList<Piece> &out,
                const QByteArray &outputHeader = QByteArray(), const QList<QByteArray> &commandTags = {})
{
    // Search only the stretch itself: the framing calls this for many short
    // stretches of one buffer.
    const QByteArrayView stretch(buffer.constData(), to);
    int pos = from;
    while (pos < to) {
        const qsizetype cr = stretch.indexOf(kCrLf, pos);
        if (cr < 0)
            break;
        const int end = static_cast<int>(cr) + 2;
        out.append(Piece{Piece::Line, recoverLine(buffer.mid(pos, end - pos), dropBinary, outputHeader, commandTags)});
        pos = end;
    }
    return pos;
}

struct Verdict
{
    enum Kind { Frame, Hold, Text };
    Kind kind = Hold;
    int length = 0; // Frame: its size
    int next = 0;   // Text: where the search for a frame start goes on
};

Verdict frame(int length)
{
    return {Verdict::Frame, length, 0};
}

Verdict hold()
{
    return {Verdict::Hold, 0, 0};
}

Verdict text(int next)
{
    return {Verdict::Text, 0, next};
}

// Whether a candidate frame swallows the start of an answer: the answer that
// a line running through the candidate's data would give begins before the
// candidate's end. Then the header was the start of a frame cut short (or
// stray bytes), and taking the candidate whole would lose the answer and
// what follows it. Undecided while such a line has not ended yet.
enum class Swallow { No, Yes, Undecided };

Swallow swallowsAnswer(const QByteArray &buffer, int dataFrom, int end)
{
    const int size = int(buffer.size());
    const int stop = qMin(end, size);
    // Most candidates hold no "$" at all: then no answer starts in them, and
    // no line end need be searched for.
    if (findIn(buffer, kDollar, dataFrom, stop) < 0)
        return Swallow::No;
    int pos = dataFrom;
    while (pos < stop) {
        const qsizetype crlf = QByteArrayView(buffer).indexOf(kCrLf, pos);
        if (crlf < 0)
            return firstAnswerHead(buffer, pos, stop, size) >= 0 ? Swallow::Undecided : Swallow::No;
        const int lineEnd = int(crlf) + 2;
        const int at = answerStartIn(buffer, pos, lineEnd, true);
        if (at >= 0 && at < end)
            return Swallow::Yes;
        pos = lineEnd;
    }
    return Swallow::No;
}

// The verdict on a candidate that swallows, or may swallow, an answer.
bool swallowVerdict(const QByteArray &buffer, int s, int dataFrom, int end, Verdict &v)
{
    switch (swallowsAnswer(buffer, dataFrom, end)) {
    case Swallow::Yes:
        v = text(s + 1);
        return true;
    case Swallow::Undecided:
        v = hold();
        return true;
    case Swallow::No:
        break;
    }
    return false;
}

Verdict judgeBinaryData(const QByteArray &buffer, int s)
{
    const int end = s + BinaryDataFrameSize;
    // A further marker inside: this one was cut short (a restart, a lost byte).
    const int inner = findIn(buffer, binaryDataMarker(), s + 1, end);
    if (inner >= 0)
        return text(inner);
    if (buffer.size() < end)
        return hold();
    // The check byte rule on the bytes after the marker, read in place.
    const QByteArray rest = QByteArray::fromRawData(buffer.constData() + s + BinaryDataMarkerSize,
                                                    BinaryDataFrameSize - BinaryDataMarkerSize);
    if (verifyNEMAChecksum(rest, 0))
        return frame(BinaryDataFrameSize);
    // Not a frame: what follows the marker may be answers, scan it again.
    return text(s + 1);
}

Verdict judgeEuler(const QByteArray &buffer, int s)
{
    const int inner = findIn(buffer, kEulerHeader, s + 1, s + EulerFrameSize);
    if (inner >= 0)
        return text(inner);
    // Also before the frame is whole: an answer behind a header that was cut
    // short does not wait for more bytes.
    Verdict v;
    if (swallowVerdict(buffer, s, s + int(kEulerHeader.size()), s + EulerFrameSize, v))
        return v;
    return buffer.size() < s + EulerFrameSize ? hold() : frame(EulerFrameSize);
}

// 1 when a whole text line starts at at (an answer, an error or output
// line: no binary byte and more than a bare CR LF up to its CR LF), 0 when
// not, -1 while that is not known yet.
int textLineAt(const QByteArray &buffer, int at)
{
    // Only an answer's value may hold bytes 80 to FF (hex).
    const int size = int(buffer.size());
    const bool answer = at < size && answerHeadAt(buffer, at, size, false);
    for (int i = at; i < size; ++i) {
        if (answer ? isControlByte(buffer.at(i)) : isBinaryByte(buffer.at(i)))
            return 0;
        if (buffer.at(i) == '\n' && i > at && buffer.at(i - 1) == '\r')
            return i - at > 2 ? 1 : 0;
    }
    return -1;
}

// How well a run of frames back to back from at holds up: twice the number
// of frames (up to depth), plus one when the run ends where a text line
// begins or reaches depth, rather than in bytes that start nothing. -1 while
// the bytes for that are not all in.
template<typename IsFrameAt>
int runScore(const QByteArray &buffer, int at, int frameSize, int depth, IsFrameAt isFrameAt)
{
    for (int n = 0; n < depth; ++n, at += frameSize) {
        const int verdict = isFrameAt(at);
        if (verdict < 0)
            return -1;
        if (verdict == 0) {
            const int line = textLineAt(buffer, at);
            return line < 0 ? -1 : 2 * n + line;
        }
    }
    return 2 * depth + 1;
}

int emRun(const QByteArray &buffer, const QByteArray &header, int at, int depth)
{
    return runScore(buffer, at, EmFrameSize, depth, [&](int p) {
        return p + int(header.size()) > buffer.size() ? -1 : int(headerAt(buffer, header, p));
    });
}

Verdict judgeEm(const QByteArray &buffer, int s, const QByteArray &header)
{
    // A frame is its 10 bytes; the 2 after it tell whether another follows.
    Verdict v;
    if (swallowVerdict(buffer, s, s + int(header.size()), s + EmFrameSize, v))
        return v;
    if (buffer.size() < s + EmFrameSize + 2)
        return hold();
    // Header bytes inside the frame are data, unless a frame starts there: it
    // follows a line end, or it starts a run of frames that holds up better
    // than this one's.
    constexpr int Depth = 5;
    int own = -2;
    for (int h = s + 1; h < s + EmFrameSize; ++h) {
        if (!headerAt(buffer, header, h))
            continue;
        if (h - 2 >= s && buffer.at(h - 2) == '\r' && buffer.at(h - 1) == '\n')
            return text(h);
        if (own == -2)
            own = emRun(buffer, header, s, Depth);
        const int inner = emRun(buffer, header, h, Depth);
        if (inner < 0 || own < 0)
            return hold();
        if (inner > own)
            return text(h);
    }
    return frame(EmFrameSize);
}

bool fansweepAt(const QByteArray &buffer, int at)
{
    return at + FansweepFrameSize <= buffer.size() && buffer.at(at) == kFansweepMark.at(0)
           && buffer.at(at + FansweepFrameSize - 1) == kFansweepMark.at(0);
}

int fansweepRun(const QByteArray &buffer, int at, int depth)
{
    return runScore(buffer, at, FansweepFrameSize, depth, [&](int p) {
        return p + FansweepFrameSize > buffer.size() ? -1 : int(fansweepAt(buffer, p));
    });
}

Verdict judgeFansweep(const QByteArray &buffer, int s)
{
    if (buffer.size() < s + FansweepFrameSize)
        return hold();
    if (!fansweepAt(buffer, s))
        return text(s + 1); // not a frame start: resynchronise on the next mark
    // Another frame right behind it: in step with the stream.
    if (fansweepAt(buffer, s + FansweepFrameSize))
        return frame(FansweepFrameSize);
    // The data may hold 10 (hex) too: where a frame inside this one starts a
    // run of frames that holds up better, this one is a frame cut short.
    constexpr int Depth = 3;
    int own = -2;
    for (int h = s + 1; h < s + FansweepFrameSize; ++h) {
        if (buffer.at(h) != kFansweepMark.at(0))
            continue;
        const int inner = fansweepRun(buffer, h, Depth);
        if (inner == 0 || inner == 1)
            continue;
        if (own == -2)
            own = fansweepRun(buffer, s, Depth);
        if (inner < 0 || own < 0)
            return hold();
        if (inner > own)
            return text(h);
    }
    return frame(FansweepFrameSize);
}

Verdict judge(uint32_t value, const QByteArray &buffer, int s)
{
    switch (value) {
    case ProtoBinaryData:
        return judgeBinaryData(buffer, s);
    case ProtoEulerL:
    case ProtoEulerB:
        return judgeEuler(buffer, s);
    case ProtoEM1000:
        return judgeEm(buffer, s, kEm1000Header);
    case ProtoEM3000:
        return judgeEm(buffer, s, kEm3000Header);
    default:
        return judgeFansweep(buffer, s);
    }
}

struct Cut
{
    int consumed = 0; // bytes to remove from the front
    int held = -1;    // index of the frame held back, or -1
};

// The frame loop shared by cutReceived, cutFrames and pendingFrameStart. out
// may be null: then only the positions are worked out.
Cut cutFramesFrom(const QByteArray &buffer, uint32_t value, bool dropBinary, bool quiet, QList<Piece> *out)
{
    Cut cut;
    if (!isFramedProtocol(value))
        return cut;
    const QByteArray &header = headerOf(value);
    QList<Piece> scratch;
    int search = 0;
    for (;;) {
        const int s = findIn(buffer, header, search, int(buffer.size()));
        if (s < 0)
            return cut;
        Verdict v = judge(value, buffer, s);
        if (v.kind == Verdict::Hold && quiet) {
            // Nothing more comes: a whole frame is taken as it stands, a
            // frame cut short is text.
            const int size = frameSizeOf(value);
            v = buffer.size() - s >= size ? frame(size) : text(s + 1);
        }
        if (v.kind == Verdict::Text) {
            search = v.next;
            continue;
        }
        const int lineEnd = appendLines(buffer, cut.consumed, s, dropBinary, out ? *out : scratch);
        if (v.kind == Verdict::Hold) {
            // Keep the start of a line in front of it: should the frame turn
            // out to be text, the line goes on through it.
            cut.consumed = lineEnd;
            cut.held = s;
            return cut;
        }
        if (out)
            out->append(Piece{Piece::Frame, buffer.mid(s, v.length)});
        cut.consumed = search = s + v.length;
    }
}

} // namespace

const QByteArray &binaryDataMarker()
{
    static const QByteArray marker("$TALVENOR#");
    return marker;
}

namespace {

// Index of the first "#" of a line that reads as an answer ("$" first, "#"
// at index 4 to 10), else -1.
int answerTagEnd(const QByteArray &line)
{
    const int hash = line.indexOf('#');
    return hash >= 4 && hash <= 10 && line.startsWith('$') ? hash : -1;
}

} // namespace

bool isCustomLine(const QByteArray &line, const QByteArray &outputHeader, const QList<QByteArray> &commandTags)
{
    if (outputHeader.isEmpty() || !line.startsWith(outputHeader))
        return false;
    // The header may begin every answer ("$", "$f"): the answers the parser
    // reads, and the one the user asked for, still win. Any other tag is the
    // layout's own, as in "$ABCD#".
    const int hash = answerTagEnd(line);
    if (hash < 0)
        return true;
    const QByteArray tag = line.left(hash + 1);
    return !answers::isAnswerTag(tag) && !commandTags.contains(tag);
}

bool headerReadsAsAnswer(const QByteArray &header)
{
    // Any key in the tag, not only a whole answer tag: a line taken for an
    // answer before the header is known ("$Xrof#+1.00,...") would change a
    // setting.
    const int hash = answerTagEnd(header);
    return hash >= 0 && answers::keyRowOf(header.left(hash + 1)) != nullptr;
}

bool headerReadsAsDeviceError(const QByteArray &header)
{
    return header.contains("error");
}

LineKind classifyLine(const QByteArray &line, const QByteArray &outputHeader, const QList<QByteArray> &commandTags)
{
    if (answerTagEnd(line) >= 0)
        return isCustomLine(line, outputHeader, commandTags) ? LineKind::Output : LineKind::Answer;
    if (line.contains("error"))
        return LineKind::DeviceError;
    if (line.size() > 2)
        return LineKind::Output;
    return LineKind::Ignored;
}

bool isFramedProtocol(uint32_t value)
{
    return !headerOf(value).isEmpty();
}

bool isWholeFrame(const QByteArray &bytes, uint32_t value)
{
    if (!isFramedProtocol(value) || bytes.size() != frameSizeOf(value) || !bytes.startsWith(headerOf(value)))
        return false;
    if (value == ProtoBinaryData)
        return verifyNEMAChecksum(bytes.mid(BinaryDataMarkerSize), 0);
    if (value == ProtoFansweep)
        return bytes.endsWith(kFansweepMark);
    return true;
}

ReceiveMode streamMode(uint32_t value, bool usable, bool carries, bool read, bool autoDetect)
{
    ReceiveMode mode;
    mode.value = usable ? value : 0;
    // While the pass runs the whole stream is text.
    mode.frames = usable && !read;
    // Binary bytes serve no line unless output lines are decoded as text.
    mode.dropBinary = read || autoDetect || !usable || !carries || !isTextProtocol(value);
    return mode;
}

bool linesCarrySamples(uint32_t value)
{
    return value != ProtoEulerL && value != ProtoEulerB && value != ProtoBinaryData && value != ProtoFansweep;
}

bool frameHoldsSample(uint32_t value, const QByteArray &frame)
{
    return value != ProtoBinaryData || verifyNEMAChecksum(frame, BinaryDataMarkerSize);
}

bool isTextProtocol(uint32_t value)
{
    switch (value) {
    case ProtoRawData:
    case ProtoTSS1:
    case ProtoUPX:
    case ProtoTSS3:
    case ProtoTOG:
    case ProtoISH:
    case ProtoPRDID:
    case ProtoRawDataFull:
    case ProtoPSXN10:
        return true;
    default:
        return value > ProtoFansweep; // Custom layouts
    }
}

bool isBinaryByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\r' && c != '\n' && c != '\t') || u >= 0x7F;
}

QByteArray recoverLine(const QByteArray &line, bool dropBinary, const QByteArray &outputHeader,
                       const QList<QByteArray> &commandTags)
{
    // The layout's own header may hold "$" and "#": no answer is in such a
    // line. Where binary bytes are let go, it loses them like any other.
    if (isCustomLine(line, outputHeader, commandTags)
        && !(dropBinary && lastBinaryByte(line, 0, int(line.size())) >= 0))
        return line;
    QByteArray text = line;
    if (dropBinary) {
        // Binary bytes in front of an answer are let go; its value keeps
        // its bytes 80 to FF (hex).
        const int at = answerStartIn(line, 0, int(line.size()), true);
        if (at >= 0)
            return line.mid(at);
        const int last = lastBinaryByte(line, 0, int(line.size()));
        if (last >= 0)
            text = line.mid(last + 1);
    }
    if (text.startsWith(binaryDataMarker())) {
        const QByteArray rest = text.mid(BinaryDataMarkerSize);
        const QByteArray answer = gluedAnswer(rest);
        if (!answer.isEmpty())
            return answer;
        const int dollar = rest.lastIndexOf('$');
        return dollar > 0 ? rest.mid(dollar) : rest;
    }
    if (!dropBinary && classifyLine(text) == LineKind::Answer)
        return text;
    const QByteArray answer = gluedAnswer(text);
    return answer.isEmpty() ? text : answer;
}

QList<QByteArray> cutLines(QByteArray &buffer, int limit)
{
    QList<Piece> pieces;
    const int to = (limit < 0 || limit > buffer.size()) ? int(buffer.size()) : limit;
    const int consumed = appendLines(buffer, 0, to, false, pieces);
    buffer.remove(0, consumed);
    QList<QByteArray> lines;
    lines.reserve(pieces.size());
    for (Piece &p : pieces)
        lines.append(std::move(p.bytes));
    return lines;
}

QList<Piece> cutReceived(QByteArray &buffer, const ReceiveMode &mode)
{
    QList<Piece> pieces;
    const uint32_t framed = mode.frames ? mode.value : uint32_t(ProtoBinaryDataEth);
    const Cut cut = cutFramesFrom(buffer, framed, mode.dropBinary, mode.quiet, &pieces);
    const int size = int(buffer.size());
    int keepFrom = cut.consumed;
    int textEnd = size;
    if (cut.held >= 0) {
        textEnd = cut.held;
    } else {
        keepFrom = appendLines(buffer, cut.consumed, size, mode.dropBinary, pieces, mode.outputHeader,
                              mode.commandTags);
    }
    if (mode.dropBinary) {
        // Bytes before the last binary byte can serve no line: let them go,
        // keeping that byte so the line still shows it lost its start. The
        // last bytes may be the start of a header.
        const int headerTail = mode.frames ? qMax(0, int(headerOf(mode.value).size()) - 1) : 0;
        const int scanEnd = cut.held >= 0 ? textEnd : qMax(keepFrom, textEnd - headerTail);
        // An answer whose CR LF is still on its way keeps the bytes 80 to FF
        // (hex) of its value.
        const int answer = firstAnswerHead(buffer, keepFrom, scanEnd, scanEnd);
        const int last = lastBinaryByte(buffer, keepFrom, answer >= 0 ? answer : scanEnd);
        if (last > keepFrom)
            keepFrom = last;
    }
    buffer.remove(0, keepFrom);
    return pieces;
}

QList<Piece> cutFrames(QByteArray &buffer, uint32_t value)
{
    QList<Piece> pieces;
    const Cut cut = cutFramesFrom(buffer, value, false, false, &pieces);
    buffer.remove(0, cut.consumed);
    return pieces;
}

int pendingFrameStart(const QByteArray &buffer, uint32_t value)
{
    return cutFramesFrom(buffer, value, false, false, nullptr).held;
}

} // namespace framing
