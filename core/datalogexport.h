// Reading a data log back: the serial log's raw bytes, or the Ethernet log's
// lines of hexadecimal, cut and decoded by the receive framing and decoders of
// a live link, so that each sample holds what the window would have shown.
// Used by the export to CSV (command line and window) and by the replay.
#ifndef TRELVIX_DATALOGEXPORT_H
#define TRELVIX_DATALOGEXPORT_H

#include "decode.h"
#include "framing.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;

namespace datalog {

// A serial log holds the bytes as received; an Ethernet log one line of
// lower-case hexadecimal per output datagram.
enum class LogKind { Serial, Ethernet };

// The protocol a log is read with.
struct LogProtocol
{
    // A protocol value (0 to 21), or above 21 a Custom layout: the value of
    // its four format bytes read big-endian.
    uint32_t value = ProtoBinaryData;
    uint8_t format[4] = {0, 0, 0, 0};
    QByteArray header; // of a Custom layout
    bool isCustom() const { return value > LastPredefinedProtocol; }
};

// The protocol of a name as the selectors show it ("BinaryData", "EM1000",
// "Custom", ...; case does not matter). On an Ethernet log "BinaryData" is the
// stream's BinaryData (ETH). A Custom layout takes its format and header from
// customFormat (hexadecimal, one to four bytes) and customHeader; nullopt when
// the name or the format is not one.
std::optional<LogProtocol> protocolByName(const QString &name, LogKind kind, const QByteArray &customFormat = {},
                                          const QByteArray &customHeader = {});
// The selector name of the protocol.
QString protocolName(const LogProtocol &protocol, LogKind kind);
// The names protocolByName takes.
QStringList protocolNames();

// The sample fields a protocol carries, as OutputDataType positions in the
// order of the CSV columns, and a column's name ("roll", "acc_x", ...).
QList<int> columnsOf(const LogProtocol &protocol);
const char *columnName(int position);

// Cuts and decodes a log fed in chunks of any size; each sample goes to
// onSample as it is decoded.
class LogDecoder
{
public:
    using SampleFn = std::function<void(const DecodedSample &)>;

    LogDecoder(LogKind kind, const LogProtocol &protocol, SampleFn onSample);

    void feed(const char *data, qsizetype size);
    // The log has ended: a frame or line still incomplete is not decoded.
    void finish();

    qint64 samples() const { return m_samples; }
    // Bytes of the log that gave no sample: answers, device error lines,
    // garbage, frames that failed their check, a cut last frame.
    qint64 undecodedBytes() const { return m_fed - m_decoded; }

private:
    void cutSerial(bool quiet);
    void decodePiece(const framing::Piece &piece);
    void ethernetLine(const char *line, qsizetype size);
    void take(qsizetype bytes);

    LogKind m_kind;
    LogProtocol m_protocol;
    SampleFn m_onSample;
    framing::ReceiveMode m_mode;
    bool m_eulerBigEndian = false;
    QByteArray m_buffer;
    QByteArray m_datagram;
    DecodedSample m_sample;
    bool m_lineTooLong = false;
    qint64 m_fed = 0;
    qint64 m_decoded = 0;
    qint64 m_samples = 0;
};

// How many bytes from a log's start detection reads.
constexpr qsizetype DetectionBytes = 64 * 1024;

// The kind of log whose first bytes are head: Ethernet when its lines are
// hexadecimal datagrams.
LogKind detectKind(const QByteArray &head);

// The protocol that decodes the most samples of head (of plausible values,
// where two protocols read the same frames differently), with the fewest bytes
// left over; nullopt when none decodes any. A Custom layout is tried only when
// custom is given.
std::optional<LogProtocol> detectProtocol(const QByteArray &head, LogKind kind,
                                          const std::optional<LogProtocol> &custom = std::nullopt);

// The first output-frequency answer ("$frq#N") anywhere in the log, read from
// where log stands to its end; 0 when there is none.
double findFrequency(QIODevice &log);

// Writes samples as CSV rows: sample, time_s, then the protocol's fields.
// Numbers in full precision and fixed notation with a point, texts as sent.
class CsvWriter
{
public:
    CsvWriter(const LogProtocol &protocol, double frequency);
    // The header row.
    void header(QByteArray &out) const;
    // One row for the next sample, appended to out.
    void row(const DecodedSample &sample, QByteArray &out);
    qint64 rows() const { return m_row; }

private:
    QList<int> m_columns;
    double m_frequency;
    qint64 m_row = 0;
};

struct ExportOptions
{
    // Unset: detected from the log.
    std::optional<LogKind> kind;
    std::optional<LogProtocol> protocol;
    // Only for detection: a Custom layout to try.
    std::optional<LogProtocol> custom;
    // Samples per second; 0: the log's frequency answer, else 100.
    double frequency = 0;
};

struct ExportResult
{
    enum Status { Written, NoSamples, Unreadable, Cancelled, Unwritable };
    Status status = Unreadable;
    LogKind kind = LogKind::Serial;
    std::optional<LogProtocol> protocol;
    bool detected = false; // the protocol was chosen by detection
    double frequency = 0;
    qint64 samples = 0;
    qint64 undecodedBytes = 0;
    QString message; // why, for any status but Written
};

// The kind, protocol and frequency an export of the log takes from options
// and, where they leave them open, from the log itself. The log is left at
// its start. status Written when a protocol was found.
ExportResult prepareExport(QIODevice &log, const ExportOptions &options);

// Exports the whole log (from its start) as prepared. CSV text goes to out
// once the first sample is decoded, so a log without samples writes nothing.
// progress, when given, hears (bytes read, log size) now and then; cancel
// stops the export between chunks.
ExportResult exportLog(QIODevice &log, QIODevice &out, const ExportResult &prepared,
                       const std::function<void(qint64, qint64)> &progress = {},
                       const std::atomic_bool *cancel = nullptr);

// The one summary line of an export: samples written, bytes not decoded, protocol.
QString summaryLine(const ExportResult &result);

} // namespace datalog

#endif // TRELVIX_DATALOGEXPORT_H
