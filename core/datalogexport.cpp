/*
 * Converts a recorded data log into CSV. A log is either raw serial bytes or lines of hex text,
 * one per Ethernet datagram. prepareExport reads the first DetectionBytes of the log. Unless the
 * options fix them, it picks the log kind with detectKind and the protocol with detectProtocol. It
 * then takes the output frequency from a "$frq#" answer in the log, or falls back to 100 Hz.
 * exportLog must get that result: it rewinds the log, feeds it in chunks through a LogDecoder
 * whose callback hands each sample to a CsvWriter, and writes the text out in blocks. LogDecoder
 * cuts serial bytes with the framing module as a live link would, decodes each hex line as a UDP
 * datagram, and counts samples and the bytes credited to them.
 */
#include "datalogexport.h"

#include "protocolvalue.h"
#include "udpdatagrams.h"

#include <QIODevice>

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace datalog {

namespace {

// The protocols named on the selectors (and by the stand-in's --protocol),
// under the names the window gives them.
constexpr uint32_t Named[] = {ProtoBinaryData, ProtoEulerL, ProtoEulerB, ProtoEM1000, ProtoEM3000, ProtoFansweep,
                              ProtoTSS1,       ProtoTSS3,   ProtoTOG,    ProtoISH,    ProtoPRDID,  ProtoRawDataFull};
// Matched case-insensitively for user layouts; protocolNames lists it after every entry of Named.
const char CustomName[] = "Custom";
// On an Ethernet log both this name and "BinaryData" select ProtoBinaryDataEth.
const char *const EthernetBinaryName = protocolValueName(ProtoBinaryDataEth);

// Detection tries these in turn; where two decode a log equally well the
// earlier wins, so a layout that asks more of a line comes first.
constexpr uint32_t SerialCandidates[] = {ProtoBinaryData, ProtoEulerB, ProtoEulerL, ProtoEM1000, ProtoEM3000,
                                         ProtoFansweep, ProtoRawDataFull, ProtoPRDID, ProtoISH, ProtoTOG,
                                         ProtoTSS1, ProtoTSS3};
// Leads with the datagram form of BinaryData, then keeps the serial order.
constexpr uint32_t EthernetCandidates[] = {ProtoBinaryDataEth, ProtoBinaryData, ProtoEulerB, ProtoEulerL,
                                           ProtoEM1000, ProtoEM3000, ProtoFansweep, ProtoRawDataFull, ProtoPRDID,
                                           ProtoISH, ProtoTOG, ProtoTSS1, ProtoTSS3};

// Longest Ethernet log line taken: far beyond any datagram of the sensor.
constexpr qsizetype MaxEthernetLine = 64 * 1024;
// Serial bytes fed to the framing at a time, as a port's reads bring them.
constexpr qsizetype SerialChunk = 4096;
// Bytes asked of the log per read, both when searching for the frequency and when exporting.
constexpr qsizetype ReadChunk = 256 * 1024;
// CSV text gathered before one write; a single row may push the buffer past it, hence the extra
// 4096 reserved below.
constexpr qsizetype WriteChunk = 256 * 1024;
// Sets the time_s step when no frequency is given or found: row 250 at 100 Hz is 2.5 s.
constexpr double DefaultFrequency = 100.0;

// Value of one hex digit in either case, or -1; checks custom formats, Ethernet lines and kind
// detection.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value read in the wrong byte order lands anywhere on the float scale.
bool plausible(const DecodedSample &sample)
{
    // Only Single and Double cells are checked: 3.2 or exactly 0 passes, 2e-9 or 4e7 fails, and a
    // NaN or infinity fails the whole sample.
    for (int i = 0; i < OutputDataType::Size; ++i) {
        if (sample.kind[i] != DecodedSample::Single && sample.kind[i] != DecodedSample::Double)
            continue;
        const double v = std::fabs(sample.number[i]);
        if (!std::isfinite(v) || (v != 0.0 && (v < 1e-6 || v > 1e5)))
            return false;
    }
    return true;
}

// Fixed notation with the shortest digits that read back to the same value, so a float cell is
// printed from the float, not from its double.
template <typename T>
void appendNumber(QByteArray &out, T value)
{
    // A float that is no number is left empty: the cell holds numbers only.
    if (!std::isfinite(value))
        return;
    // Room for the longest fixed-notation double, which has over 300 integer digits.
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, r.ptr - buffer);
}

// Quotes a cell only when it holds a quote or a newline, doubling each quote: a"b becomes "a""b".
void appendText(QByteArray &out, const QByteArray &text)
{
    if (!text.contains('"') && !text.contains('\n')) {
        out.append(text);
        return;
    }
    out.append('"');
    for (char c : text) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

} // namespace

// Custom layouts need 2, 4, 6 or 8 hex digits; the bytes fill format from the front. Any other
// name must match the Ethernet binary name (Ethernet logs only) or an entry of Named. Anything
// else gives nullopt.
std::optional<LogProtocol> protocolByName(const QString &name, LogKind kind, const QByteArray &customFormat,
                                          const QByteArray &customHeader)
{
    LogProtocol p;
    if (name.compare(QLatin1String(CustomName), Qt::CaseInsensitive) == 0) {
        // Whitespace around the hex digits is ignored.
        const QByteArray hex = customFormat.trimmed();
        if (hex.isEmpty() || hex.size() % 2 != 0 || hex.size() > 8)
            return std::nullopt;
        for (char c : hex) {
            if (hexDigit(c) < 0)
                return std::nullopt;
        }
        // fromHex is reached only after every character passed hexDigit, so no digit is silently
        // dropped.
        const QByteArray bytes = QByteArray::fromHex(hex);
        std::memcpy(p.format, bytes.constData(), size_t(bytes.size()));
        // Packs the four format bytes big-endian: "C080" with the remaining bytes zero gives
        // 0xC0800000.
        p.value = (uint32_t(p.format[0]) << 24) | (uint32_t(p.format[1]) << 16) | (uint32_t(p.format[2]) << 8)
                  | p.format[3];
        // A layout selects at least one field; its word is never a protocol value.
        if (p.value <= LastPredefinedProtocol)
            return std::nullopt;
        // Kept as given; an empty header makes the decoder classify lines against "$".
        p.header = customHeader;
        return p;
    }
    if (kind == LogKind::Ethernet
        && (name.compare(QLatin1String(EthernetBinaryName), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("BinaryData"), Qt::CaseInsensitive) == 0)) {
        p.value = ProtoBinaryDataEth;
        return p;
    }
    // A name is compared with each protocol's display name in Named order.
    for (uint32_t value : Named) {
        if (name.compare(QLatin1String(protocolValueName(value)), Qt::CaseInsensitive) == 0) {
            p.value = value;
            return p;
        }
    }
    return std::nullopt;
}

// Inverse of protocolByName for display.
QString protocolName(const LogProtocol &protocol, LogKind kind)
{
    if (protocol.isCustom())
        return QLatin1String(CustomName);
    // On an Ethernet log a BinaryData value shows under the Ethernet name, so either value reads
    // the same there.
    if (protocol.value == ProtoBinaryDataEth || (kind == LogKind::Ethernet && protocol.value == ProtoBinaryData))
        return QLatin1String(kind == LogKind::Ethernet ? EthernetBinaryName : "BinaryData");
    for (uint32_t value : Named) {
        if (value == protocol.value)
            return QLatin1String(protocolValueName(value));
    }
    // A value with no name shows as its decimal number.
    return QString::number(protocol.value);
}

// The names offered for choice, in Named order; the Ethernet binary name is not among them.
QStringList protocolNames()
{
    QStringList names;
    for (uint32_t value : Named)
        names << QLatin1String(protocolValueName(value));
    names << QLatin1String(CustomName);
    return names;
}

// Custom layouts take columns from their format bits. Bits 7 to 0 of the first byte select roll
// through heave velocity. Bits 7 to 3 of the second byte select acc_x through checksum. Format C0
// 80 gives roll, pitch and acc_x.
QList<int> columnsOf(const LogProtocol &protocol)
{
    using P = OutputDataType;
    if (protocol.isCustom()) {
        static constexpr std::pair<int, uint8_t> bits[] = {
            {P::Roll, 0x80},      {P::Pitch, 0x40},     {P::Yaw, 0x20},     {P::RollRate, 0x10},
            {P::PitchRate, 0x08}, {P::YawRate, 0x04},   {P::Heave, 0x02},   {P::HeaveVelocity, 0x01},
            {P::AccX, 0x80},      {P::AccY, 0x40},      {P::AccZ, 0x20},    {P::Counter, 0x10},
            {P::Checksum, 0x08},
        };
        QList<int> columns;
        for (int i = 0; i < 13; ++i) {
            // The first eight table entries test byte 0, the last five byte 1.
            if (protocol.format[i < 8 ? 0 : 1] & bits[i].second)
                columns << bits[i].first;
        }
        return columns;
    }
    // Predefined protocols have fixed column sets in OutputDataType position order.
    switch (protocol.value) {
    case ProtoBinaryDataEth:
    case ProtoBinaryData:
        return {P::Roll, P::Pitch, P::Yaw, P::RollRate, P::PitchRate, P::YawRate,
                P::Heave, P::HeaveVelocity, P::AccX, P::AccY, P::AccZ};
    case ProtoRawDataFull:
        return {P::Roll, P::Pitch, P::Yaw, P::RollRate, P::PitchRate, P::YawRate, P::AccX, P::AccY, P::AccZ};
    case ProtoEulerL:
    case ProtoEulerB:
    case ProtoTOG:
    case ProtoISH:
    case ProtoPRDID:
        return {P::Roll, P::Pitch, P::Yaw};
    case ProtoEM1000:
    case ProtoEM3000:
        return {P::Roll, P::Pitch, P::Yaw, P::Heave};
    case ProtoFansweep:
    case ProtoTSS1:
    case ProtoTSS3:
        return {P::Roll, P::Pitch, P::Heave};
    // An unknown protocol has no data columns, so its rows hold only sample and time_s.
    default:
        return {};
    }
}

// CSV header name of a sample position; any other position gets an empty name.
const char *columnName(int position)
{
    switch (position) {
    case OutputDataType::Roll: return "roll";
    case OutputDataType::Pitch: return "pitch";
    case OutputDataType::Yaw: return "yaw";
    case OutputDataType::RollRate: return "roll_rate";
    case OutputDataType::PitchRate: return "pitch_rate";
    case OutputDataType::YawRate: return "yaw_rate";
    case OutputDataType::Heave: return "heave";
    case OutputDataType::HeaveVelocity: return "heave_velocity";
    case OutputDataType::AccX: return "acc_x";
    case OutputDataType::AccY: return "acc_y";
    case OutputDataType::AccZ: return "acc_z";
    case OutputDataType::Counter: return "counter";
    case OutputDataType::Checksum: return "checksum";
    default: return "";
    }
}

// The decoder's framing mode comes from the protocol value.
LogDecoder::LogDecoder(LogKind kind, const LogProtocol &protocol, SampleFn onSample)
    : m_kind(kind), m_protocol(protocol), m_onSample(std::move(onSample))
{
    // A stream as a live link reads it once its read pass is over.
    m_mode = framing::streamMode(protocol.value, true, true, false, false);
    // A custom layout's lines are classified against its header, or "$" when none was given.
    if (protocol.isCustom())
        m_mode.outputHeader = protocol.header.isEmpty() ? QByteArrayLiteral("$") : protocol.header;
    // Only EulerB frames are read big-endian.
    m_eulerBigEndian = protocol.value == ProtoEulerB;
}

// m_sample is overwritten by the next decode, so a callback must copy what it keeps.
void LogDecoder::take(qsizetype bytes)
{
    m_decoded += bytes;
    ++m_samples;
    if (m_onSample)
        m_onSample(m_sample);
}

// Bytes may arrive in any split; a serial piece or Ethernet line cut between two calls is
// completed by the next one.
void LogDecoder::feed(const char *data, qsizetype size)
{
    m_fed += size;
    if (m_kind == LogKind::Serial) {
        // Feeding serial data in 4096-byte pieces and cutting after each makes the framing see the
        // log as a port's reads would bring it.
        for (qsizetype at = 0; at < size; at += SerialChunk) {
            m_buffer.append(data + at, qMin(SerialChunk, size - at));
            cutSerial(false);
        }
        return;
    }
    qsizetype at = 0;
    while (at < size) {
        const char *end = static_cast<const char *>(std::memchr(data + at, '\n', size_t(size - at)));
        // One past the newline, or the end of this call's data when the line runs on.
        const qsizetype stop = end ? end - data + 1 : size;
        if (m_lineTooLong) {
            // The rest of an overlong line is skipped.
        } else if (m_buffer.isEmpty() && end) {
            ethernetLine(data + at, stop - at);
        } else {
            // A partial line waits in m_buffer until a later newline completes it.
            m_buffer.append(data + at, stop - at);
            if (end) {
                ethernetLine(m_buffer.constData(), m_buffer.size());
                m_buffer.clear();
            } else if (m_buffer.size() > MaxEthernetLine) {
                m_buffer.clear();
                m_lineTooLong = true;
            }
        }
        // A newline always ends any skipping, so the next line is read normally.
        if (end)
            m_lineTooLong = false;
        at = stop;
    }
}

// Call once after the last feed; a trailing Ethernet line without a newline is still decoded.
void LogDecoder::finish()
{
    if (m_kind == LogKind::Serial) {
        // As a link whose device fell silent: a frame held back is text now.
        cutSerial(true);
    } else if (!m_buffer.isEmpty()) {
        ethernetLine(m_buffer.constData(), m_buffer.size());
    }
    m_buffer.clear();
}

// With quiet true the framing also releases what it would otherwise hold back while waiting for
// more bytes.
void LogDecoder::cutSerial(bool quiet)
{
    m_mode.quiet = quiet;
    const QList<framing::Piece> pieces = framing::cutReceived(m_buffer, m_mode);
    for (const framing::Piece &piece : pieces)
        decodePiece(piece);
    // What a live link's receive buffer would let go.
    if (m_buffer.size() > framing::RxBufferLimit)
        m_buffer.clear();
}

// Frames and text lines go separate ways. A frame must hold a sample and decode. A line must
// classify as output, and the protocol must carry samples on lines.
void LogDecoder::decodePiece(const framing::Piece &piece)
{
    const uint32_t value = m_mode.value;
    if (piece.kind == framing::Piece::Frame) {
        if (!framing::frameHoldsSample(value, piece.bytes))
            return;
        // A BinaryData frame's floats stand behind its marker, as in a datagram.
        const uint8_t decoder = value == ProtoBinaryData ? uint8_t(ProtoBinaryDataEth) : uint8_t(value);
        // A frame that fails to decode adds neither a sample nor decoded bytes.
        if (decodeFrameValues(decoder, piece.bytes, m_eulerBigEndian, m_sample))
            take(piece.bytes.size());
        return;
    }
    if (framing::classifyLine(piece.bytes, m_mode.outputHeader) != framing::LineKind::Output
        || !framing::linesCarrySamples(value))
        return;
    // A custom line counts as a sample once its header matches, whatever decodeCustomValues makes
    // of it.
    if (m_protocol.isCustom()) {
        // A line of the layout begins with its header.
        if (!m_protocol.header.isEmpty() && !piece.bytes.startsWith(m_protocol.header))
            return;
        decodeCustomValues(piece.bytes, m_protocol.format, m_sample, nullptr);
        take(piece.bytes.size());
    } else if (decodeFrameValues(uint8_t(value), piece.bytes, m_eulerBigEndian, m_sample)) {
        take(piece.bytes.size());
    }
}

// Strips CR and LF, then turns the hex into bytes in m_datagram, which is reused for every line:
// "0A1B\r\n" gives the two bytes 0A 1B.
void LogDecoder::ethernetLine(const char *line, qsizetype size)
{
    qsizetype n = size;
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        --n;
    // An empty line or an odd number of digits cannot be whole bytes.
    if (n == 0 || n % 2 != 0)
        return;
    m_datagram.resize(n / 2);
    char *d = m_datagram.data();
    for (qsizetype i = 0; i < n; i += 2) {
        const int hi = hexDigit(line[i]);
        const int lo = hexDigit(line[i + 1]);
        if (hi < 0 || lo < 0)
            return;
        // Any non-hex pair drops the line with nothing counted.
        d[i / 2] = char(hi << 4 | lo);
    }
    // As the link's data path takes an output datagram of the payload protocol.
    const uint16_t payload = uint16_t(m_protocol.value);
    // Custom layouts never decode from Ethernet logs; the payload id is the protocol value cut to
    // 16 bits.
    if (m_protocol.isCustom() || !udp::isOutputDatagram(m_datagram, payload))
        return;
    const std::optional<QByteArray> frame = udp::payloadFrame(m_datagram, payload);
    // The whole line, its line ending included, counts as decoded.
    if (frame && decodeFrameValues(uint8_t(payload), *frame, m_eulerBigEndian, m_sample))
        take(size);
}

// Ethernet only when every non-empty line in the window is an even-length run of hex digits.
// "0A1B\nZZ" is Serial, and so is an empty window.
LogKind detectKind(const QByteArray &head)
{
    int hexLines = 0;
    qsizetype at = 0;
    while (at < head.size()) {
        qsizetype end = head.indexOf('\n', at);
        // The last line may be cut by the detection's window.
        if (end < 0) {
            // After at least one hex line, an unterminated last line is ignored rather than
            // judged.
            if (hexLines > 0)
                break;
            end = head.size();
        }
        qsizetype n = end;
        while (n > at && (head.at(n - 1) == '\r'))
            --n;
        if (n > at) {
            // One odd-length or non-hex line is enough to call the log serial.
            if ((n - at) % 2 != 0)
                return LogKind::Serial;
            for (qsizetype i = at; i < n; ++i) {
                if (hexDigit(head.at(i)) < 0)
                    return LogKind::Serial;
            }
            ++hexLines;
        }
        at = end + 1;
    }
    return hexLines > 0 ? LogKind::Ethernet : LogKind::Serial;
}

// Each candidate decodes the whole window. The winner has the most plausible samples, and fewer
// undecoded bytes breaks a tie. On a full tie the earlier candidate stays.
std::optional<LogProtocol> detectProtocol(const QByteArray &head, LogKind kind,
                                          const std::optional<LogProtocol> &custom)
{
    QList<LogProtocol> candidates;
    // A user's custom layout goes first, so it wins any full tie.
    if (custom)
        candidates << *custom;
    if (kind == LogKind::Serial) {
        for (uint32_t v : SerialCandidates)
            candidates << LogProtocol{v, {}, {}};
    } else {
        for (uint32_t v : EthernetCandidates)
            candidates << LogProtocol{v, {}, {}};
    }

    std::optional<LogProtocol> best;
    qint64 bestSamples = 0;
    qint64 bestLeft = 0;
    // With a 4000-byte window a candidate leaving 3001 or more bytes undecoded is passed over,
    // however many samples it found.
    for (const LogProtocol &candidate : candidates) {
        qint64 good = 0;
        LogDecoder decoder(kind, candidate, [&good](const DecodedSample &s) { good += plausible(s) ? 1 : 0; });
        decoder.feed(head.constData(), head.size());
        decoder.finish();
        const qint64 left = decoder.undecodedBytes();
        // Random bytes hold a frame now and then by chance; a log's samples
        // make up most of it.
        if (good == 0 || left > head.size() * 3 / 4)
            continue;
        if (good > bestSamples || (good == bestSamples && left < bestLeft)) {
            best = candidate;
            bestSamples = good;
            bestLeft = left;
        }
    }
    return best;
}

// Reads from the current position to the end for "$frq#" followed by digits and a CR or LF.
// "$frq#200\r\n" gives 200. It returns 0 when none is found and leaves the position wherever
// reading stopped.
double findFrequency(QIODevice &log)
{
    static const QByteArray key = QByteArrayLiteral("$frq#");
    QByteArray window;
    for (;;) {
        const QByteArray chunk = log.read(ReadChunk);
        if (chunk.isEmpty())
            break;
        window += chunk;
        qsizetype at = 0;
        while ((at = window.indexOf(key, at)) >= 0) {
            qsizetype end = at + key.size();
            while (end < window.size() && window.at(end) >= '0' && window.at(end) <= '9')
                ++end;
            // The digits run on into the next chunk: look again with it.
            if (end == window.size())
                break;
            // No digits give 0 here, which the positive check rejects, and the search goes on past
            // them.
            const double hz = window.mid(at + key.size(), end - at - key.size()).toDouble();
            if ((window.at(end) == '\r' || window.at(end) == '\n') && hz > 0)
                return hz;
            at = end;
        }
        // Keep what may be the start of an answer cut by the chunk's end.
        qsizetype keep = at >= 0 ? window.size() - at : qMin<qsizetype>(window.size(), key.size() + 16);
        // No frequency has that many digits.
        if (keep > 64)
            keep = 0;
        // Usually the last key length plus 16 bytes are kept, so a key cut by the chunk boundary
        // is found once the next chunk joins.
        window = window.right(keep);
    }
    return 0;
}

// Columns are fixed by the protocol at construction; a frequency of zero or less becomes 100 Hz.
CsvWriter::CsvWriter(const LogProtocol &protocol, double frequency)
    : m_columns(columnsOf(protocol)), m_frequency(frequency > 0 ? frequency : DefaultFrequency)
{
}

void CsvWriter::header(QByteArray &out) const
{
    out.append("sample,time_s");
    for (int position : m_columns) {
        out.append(',');
        out.append(columnName(position));
    }
    out.append('\n');
}

// Writes the row number, its time as row divided by frequency, then one cell per column by kind.
// Row 3 at 50 Hz begins "3,0.06", and an Empty cell stays blank.
void CsvWriter::row(const DecodedSample &sample, QByteArray &out)
{
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, m_row);
    out.append(buffer, r.ptr - buffer);
    out.append(',');
    // Time counts from row 0 at 0 s, not from any time in the log.
    appendNumber(out, double(m_row) / m_frequency);
    for (int position : m_columns) {
        out.append(',');
        switch (sample.kind[position]) {
        case DecodedSample::Single:
            appendNumber(out, float(sample.number[position]));
            break;
        case DecodedSample::Double:
            appendNumber(out, sample.number[position]);
            break;
        case DecodedSample::Text:
            appendText(out, sample.text[position]);
            break;
        case DecodedSample::Empty:
            break;
        }
    }
    out.append('\n');
    ++m_row;
}

// Decides kind, protocol and frequency and rewinds the log; exportLog needs this result.
ExportResult prepareExport(QIODevice &log, const ExportOptions &options)
{
    ExportResult result;
    if (!log.isOpen() || !log.seek(0)) {
        result.message = log.errorString();
        return result;
    }
    // The window is truncated to what was actually read, so a short file gives a short window.
    QByteArray head(DetectionBytes, Qt::Uninitialized);
    const qint64 n = log.read(head.data(), head.size());
    if (n < 0) {
        result.message = log.errorString();
        return result;
    }
    head.truncate(n);
    // A kind in the options is used as given, skipping detection.
    result.kind = options.kind ? *options.kind : detectKind(head);
    if (options.protocol) {
        result.protocol = options.protocol;
    } else {
        result.detected = true;
        result.protocol = detectProtocol(head, result.kind, options.custom);
    }
    if (!result.protocol) {
        result.status = ExportResult::NoSamples;
        // With no protocol the whole file counts as undecoded.
        result.undecodedBytes = log.size();
        result.message = head.isEmpty() ? QStringLiteral("the file is empty")
                                        : QStringLiteral("it is not a data log: no output protocol decodes it");
        return result;
    }
    // A frequency scan reads the whole log, so it runs only when none was given.
    result.frequency = options.frequency;
    if (result.frequency <= 0) {
        log.seek(0);
        result.frequency = findFrequency(log);
        if (result.frequency <= 0)
            result.frequency = DefaultFrequency;
    }
    // The log must stand at its start again for exportLog.
    if (!log.seek(0)) {
        result.status = ExportResult::Unreadable;
        result.message = log.errorString();
        return result;
    }
    result.status = ExportResult::Written;
    return result;
}

// Writes the header just before the first row, so a log without samples yields no output text.
// Cancellation is checked before each read, and progress is reported after each chunk.
ExportResult exportLog(QIODevice &log, QIODevice &out, const ExportResult &prepared,
                       const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *cancel)
{
    ExportResult result = prepared;
    if (!result.protocol || !log.seek(0)) {
        result.status = ExportResult::Unreadable;
        result.message = log.errorString();
        return result;
    }
    CsvWriter writer(*result.protocol, result.frequency);
    QByteArray text;
    text.reserve(WriteChunk + 4096);
    bool writeFailed = false;
    // After one failed write, later text is discarded rather than written.
    auto flush = [&] {
        if (!text.isEmpty() && !writeFailed && out.write(text) != text.size())
            writeFailed = true;
        text.clear();
    };
    // Each decoded sample becomes one CSV row.
    LogDecoder decoder(result.kind, *result.protocol, [&](const DecodedSample &sample) {
        if (writer.rows() == 0)
            writer.header(text);
        writer.row(sample, text);
        if (text.size() >= WriteChunk)
            flush();
    });

    const qint64 total = log.size();
    qint64 done = 0;
    QByteArray chunk(ReadChunk, Qt::Uninitialized);
    for (;;) {
        // On cancel the text gathered so far is not written.
        if (cancel && cancel->load()) {
            result.status = ExportResult::Cancelled;
            result.message = QStringLiteral("cancelled");
            return result;
        }
        const qint64 n = log.read(chunk.data(), chunk.size());
        if (n < 0) {
            result.status = ExportResult::Unreadable;
            result.message = log.errorString();
            return result;
        }
        if (n == 0)
            break;
        decoder.feed(chunk.constData(), n);
        done += n;
        if (progress)
            progress(done, total);
        // A failed write stops reading, but the chunk already read is still decoded.
        if (writeFailed)
            break;
    }
    // finish releases frames held back at the end before the last write.
    decoder.finish();
    flush();
    result.samples = decoder.samples();
    result.undecodedBytes = decoder.undecodedBytes();
    // A write failure outranks the no-sample status.
    if (writeFailed) {
        result.status = ExportResult::Unwritable;
        result.message = out.errorString();
    } else if (result.samples == 0) {
        result.status = ExportResult::NoSamples;
        result.message = QStringLiteral("it holds no sample of %1").arg(protocolName(*result.protocol, result.kind));
    } else {
        result.status = ExportResult::Written;
    }
    return result;
}

// One line for the user; "none" when no protocol was found.
QString summaryLine(const ExportResult &result)
{
    return QStringLiteral("%1 samples written, %2 bytes not decoded, protocol %3")
        .arg(result.samples)
        .arg(result.undecodedBytes)
        .arg(result.protocol ? protocolName(*result.protocol, result.kind) : QStringLiteral("none"));
}

} // namespace datalog
