#include "framing.h"

#include <QByteArrayView>

namespace framing {

namespace {

const QByteArray kCrLf("\r\n");
const QByteArray kEulerHeader("\xFA\xFF\x32\x0C", 4);
const QByteArray kEm1000Header("\x00\x90", 2);
const QByteArray kEm3000Header("\x90\x90", 2);
constexpr char kFansweepMark = 0x10;

// Cuts the CR LF lines of buffer[from, to) into out; returns the index just
// after the last line cut (from when there was none).
int appendLines(const QByteArray &buffer, int from, int to, QList<QByteArray> &out)
{
    // Search only the stretch itself: the lead rule calls this for many short
    // stretches of one buffer.
    const QByteArrayView stretch(buffer.constData(), to);
    int pos = from;
    while (pos < to) {
        const qsizetype cr = stretch.indexOf(kCrLf, pos);
        if (cr < 0)
            break;
        const int end = static_cast<int>(cr) + 2;
        out.append(stripMarkerLead(buffer.mid(pos, end - pos)));
        pos = end;
    }
    return pos;
}

// Text in front of a frame: its lines become pieces, the rest is dropped.
void appendLead(const QByteArray &buffer, int from, int to, QList<Piece> &out)
{
    if (to <= from)
        return;
    QList<QByteArray> lines;
    appendLines(buffer, from, to, lines);
    for (QByteArray &line : lines)
        out.append(Piece{Piece::Line, std::move(line)});
}

void cutBinaryData(const QByteArray &buffer, int &pos, QList<Piece> &out)
{
    const QByteArray &marker = binaryDataMarker();
    int start = buffer.indexOf(marker, pos);
    if (start < 0 || buffer.size() - pos < BinaryDataFrameSize)
        return;
    do {
        appendLead(buffer, pos, start, out);
        pos = start;
        if (buffer.size() - pos < BinaryDataFrameSize)
            return;
        out.append(Piece{Piece::Frame, buffer.mid(pos, BinaryDataFrameSize)});
        pos += BinaryDataFrameSize;
        start = buffer.indexOf(marker, pos);
    } while (start >= 0 && buffer.size() - pos >= BinaryDataFrameSize);
}

void cutEuler(const QByteArray &buffer, int &pos, QList<Piece> &out)
{
    const int start = buffer.indexOf(kEulerHeader, pos);
    if (start < 0 || buffer.size() - pos < EulerFrameSize)
        return;
    appendLead(buffer, pos, start, out);
    pos = start;
    // Frames follow each other back to back; the decoder rejects one that
    // does not begin with the header.
    while (buffer.size() - pos >= EulerFrameSize) {
        out.append(Piece{Piece::Frame, buffer.mid(pos, EulerFrameSize)});
        pos += EulerFrameSize;
    }
}

void cutEm(const QByteArray &buffer, int &pos, const QByteArray &header, QList<Piece> &out)
{
    if (buffer.size() - pos <= 2)
        return;
    int start = buffer.indexOf(header, pos);
    while (start >= 0) {
        appendLead(buffer, pos, start, out);
        pos = start;
        const int next = buffer.indexOf(header, pos + EmMinFrameSize);
        if (next < 0)
            return; // end unknown until the next header arrives
        out.append(Piece{Piece::Frame, buffer.mid(pos, next - pos)});
        pos = next;
        start = next;
        if (buffer.size() - pos <= 2)
            return;
    }
}

void cutFansweep(const QByteArray &buffer, int &pos, QList<Piece> &out)
{
    int start = buffer.indexOf(kFansweepMark, pos);
    if (start < 0 || buffer.size() - pos < FansweepFrameSize)
        return;
    do {
        appendLead(buffer, pos, start, out);
        pos = start;
        if (buffer.size() - pos < FansweepFrameSize)
            return;
        if (buffer.at(pos + FansweepFrameSize - 1) == kFansweepMark) {
            out.append(Piece{Piece::Frame, buffer.mid(pos, FansweepFrameSize)});
            pos += FansweepFrameSize;
        } else {
            ++pos; // not a frame start: resynchronise on the next mark
        }
        start = buffer.indexOf(kFansweepMark, pos);
    } while (start >= 0 && buffer.size() - pos >= FansweepFrameSize);
}

} // namespace

const QByteArray &binaryDataMarker()
{
    static const QByteArray marker("$TALVENOR#");
    return marker;
}

LineKind classifyLine(const QByteArray &line)
{
    const int hash = line.indexOf('#');
    if (hash >= 4 && hash <= 10 && line.startsWith('$'))
        return LineKind::Answer;
    if (line.contains("error"))
        return LineKind::DeviceError;
    if (line.size() > 2)
        return LineKind::Output;
    return LineKind::Ignored;
}

bool isFramedProtocol(uint32_t value)
{
    switch (value) {
    case ProtoEulerL:
    case ProtoEulerB:
    case ProtoEM1000:
    case ProtoEM3000:
    case ProtoBinaryData:
    case ProtoFansweep:
        return true;
    default:
        return false;
    }
}

QByteArray stripMarkerLead(const QByteArray &line)
{
    if (!line.startsWith(binaryDataMarker()))
        return line;
    const QByteArray rest = line.mid(BinaryDataMarkerSize);
    const int dollar = rest.lastIndexOf('$');
    return dollar > 0 ? rest.mid(dollar) : rest;
}

QList<QByteArray> cutLines(QByteArray &buffer, int limit)
{
    QList<QByteArray> lines;
    const int to = (limit < 0 || limit > buffer.size()) ? buffer.size() : limit;
    const int consumed = appendLines(buffer, 0, to, lines);
    buffer.remove(0, consumed);
    return lines;
}

QList<Piece> cutFrames(QByteArray &buffer, uint32_t value)
{
    QList<Piece> pieces;
    int pos = 0;
    switch (value) {
    case ProtoBinaryData:
        cutBinaryData(buffer, pos, pieces);
        break;
    case ProtoEulerL:
    case ProtoEulerB:
        cutEuler(buffer, pos, pieces);
        break;
    case ProtoEM1000:
        cutEm(buffer, pos, kEm1000Header, pieces);
        break;
    case ProtoEM3000:
        cutEm(buffer, pos, kEm3000Header, pieces);
        break;
    case ProtoFansweep:
        cutFansweep(buffer, pos, pieces);
        break;
    default:
        break;
    }
    buffer.remove(0, pos);
    return pieces;
}

int pendingFrameStart(const QByteArray &buffer, uint32_t value)
{
    switch (value) {
    case ProtoBinaryData:
        return buffer.indexOf(binaryDataMarker());
    case ProtoEulerL:
    case ProtoEulerB:
        return buffer.indexOf(kEulerHeader);
    case ProtoEM1000:
        return buffer.indexOf(kEm1000Header);
    case ProtoEM3000:
        return buffer.indexOf(kEm3000Header);
    case ProtoFansweep:
        return buffer.indexOf(kFansweepMark);
    default:
        return -1;
    }
}

} // namespace framing
