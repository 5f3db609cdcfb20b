// Replay of a data log: a link whose bytes come from a file instead of a
// port. It reads the log at the recorded rate (or faster) and hands the bytes
// on as a port or the data socket would: a serial log's bytes in reads, an
// Ethernet log's lines as datagrams. It writes nowhere.
#ifndef TRELVIX_REPLAYLINK_H
#define TRELVIX_REPLAYLINK_H

#include "datalogexport.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ReplayLink
{
public:
    // Where the log's bytes go.
    struct Sink
    {
        std::function<void(const QByteArray &)> serialBytes;
        std::function<void(const QByteArray &)> datagram;
    };

    // Speeds: times the recorded rate; AsFastAsPossible hands on a large
    // batch each step.
    static constexpr int AsFastAsPossible = 0;

    // Opens the log and counts its samples. False, with the reason, when it
    // cannot be read or holds no sample of the protocol.
    bool open(const QString &path, datalog::LogKind kind, const datalog::LogProtocol &protocol, double frequency,
              QString *error);
    void close();
    bool isOpen() const { return m_file.isOpen(); }

    QString path() const { return m_file.fileName(); }
    datalog::LogKind kind() const { return m_kind; }
    const datalog::LogProtocol &protocol() const { return m_protocol; }
    double frequency() const { return m_frequency; }
    // Samples in the log, and those handed on so far.
    qint64 total() const { return m_total; }
    qint64 position() const { return m_position; }
    bool atEnd() const { return m_position >= m_total || m_file.atEnd(); }

    void setSpeed(int speed) { m_speed = speed; }
    int speed() const { return m_speed; }
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }

    // Goes on from sample (0 to total): from the nearest point the count
    // passed before it, skipping the samples in between unseen.
    void seek(qint64 sample);

    // One step of elapsedMs: hands on the samples now due.
    void step(int elapsedMs, const Sink &sink);

private:
    void handOn(const QByteArray &bytes, const Sink &sink);
    void restartCounter();

    QFile m_file;
    datalog::LogKind m_kind = datalog::LogKind::Serial;
    datalog::LogProtocol m_protocol;
    double m_frequency = 100;
    qint64 m_total = 0;
    qint64 m_position = 0;
    // Samples due but not yet handed on (fractions of a sample carry over).
    double m_due = 0;
    int m_speed = 1;
    bool m_paused = false;
    // Counts the samples in what is handed on, as the receive path will decode them.
    std::unique_ptr<datalog::LogDecoder> m_counter;
    // Samples counted at the start of every stretch of the log: where a seek goes.
    struct Mark
    {
        qint64 offset;
        qint64 samples;
    };
    QList<Mark> m_marks;
    QByteArray m_partialLine;
};

#endif // TRELVIX_REPLAYLINK_H
