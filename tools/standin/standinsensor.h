// The sensor's side of the serial link on a pseudo-terminal: answers the
// command lines, keeps the settings that set commands change, and streams
// output frames from a motion model. Written only from the wire formats, with
// nothing of the program's own code, so a fault on one side does not hide the
// same fault on the other.
#ifndef TRELVIX_STANDIN_STANDINSENSOR_H
#define TRELVIX_STANDIN_STANDINSENSOR_H

#include "frames.h"
#include "motion.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QSocketNotifier;

class StandinSensor : public QObject
{
    Q_OBJECT

public:
    using Protocol = standin::Protocol;
    using Sample = standin::Sample;
    using Motion = standin::Motion;

    // How answers are written: one write each, each in two writes with a gap
    // between them, or several answers gathered into one write.
    enum class AnswerMode { Whole, Split, Batched };

    // The line the stand-in answers to a command it does not know. It
    // contains "error" and no "#", so the program takes it as a device error.
    static const QByteArray DeviceErrorLine;

    explicit StandinSensor(QObject* parent = nullptr);
    ~StandinSensor() override;

    // Opens the pseudo-terminal (raw mode) and starts listening. False when
    // no terminal could be opened or it is already running.
    bool start();
    // Closes the master: the port disappears. The kernel hangs the slave up,
    // so the program's reads fail at once (QSerialPort: ReadError, again on
    // every read) and its next write fails with EIO (ResourceError). The
    // slave stays open until stop().
    void closeMaster();
    // Stops streaming and closes both sides.
    void stop();
    bool isRunning() const;
    // Path of the slave side, e.g. /dev/pts/7, for QSerialPort::setPortName.
    QString portName() const;
    // Speed the program on the slave side has currently set, 0 if unknown.
    int lineSpeed() const;

    // Command lines received so far, without CR LF, in order.
    QList<QByteArray> receivedLines() const;
    void clearReceived();

    // Device state. A tag is the answer's key ("srn", "frq", or "$srn#").
    // setAnswer stores the value verbatim; for "prt" the value's ":port"
    // suffix (default 0) says which port's word it is.
    void setAnswer(const QByteArray& tag, const QByteArray& value);
    // The value that the get command of the tag answers ("prt": port 0).
    QByteArray answer(const QByteArray& tag) const;
    // Changes a setting as its set command would, without a command line:
    // the device's Ethernet side changes it this way. False, nothing
    // changed, for a tag that no set command changes.
    bool setValue(const QByteArray& tag, const QByteArray& value);
    // Protocol word of a device port 0..3 as four bytes.
    void setProtocolWord(int port, const QByteArray& fourBytes);
    QByteArray protocolWord(int port) const;

    // Never answer this command line. A get command matches exactly
    // ("$getprt#" is not "$getprt#1"); a set command name such as "$setfrq#"
    // matches every value.
    void setIgnored(const QByteArray& command, bool ignored = true);
    // Answer nothing at all (settings do not change either).
    void setSilent(bool silent);
    // 0: answer at any line speed. Otherwise answer and stream only while the
    // program's side is set to this speed, checked when a command arrives;
    // a set command that changes the baud rate of the active port is then
    // answered at this speed, after which only the new one is answered.
    void setAnswerBaud(int baud);
    int answerBaud() const;

    void setAnswerMode(AnswerMode mode);
    // Gap between the two halves of a Split answer (default 30 ms).
    void setSplitGap(int ms);
    // Batched mode writes once this many answers are waiting (default 3), or
    // 150 ms after the first one, whichever comes first.
    void setBatchSize(int answers);
    // Lines (without CR LF) written before the answers, one before each
    // answer, in turn: output lines or device error lines. Empty: none.
    void setInterleavedLines(const QList<QByteArray>& lines);

    // Writes bytes as they are, after anything already queued.
    void sendRaw(const QByteArray& bytes);
    // Each chunk a write of its own, gapMs apart, so the reader sees them in
    // separate reads.
    void sendChunks(const QList<QByteArray>& chunks, int gapMs);

    // Layout of the Custom protocol: the four format bytes and the header.
    void setCustomLayout(const QByteArray& formatBytes, const QString& header);
    // Streams samples of the motion model: sample n is motionAt(n / rateHz).
    // Also makes the active port's protocol word and the frequency answer
    // match. While streaming, a set command of the active port's protocol
    // switches the stream (a word without a stream of ours pauses it), and a
    // frequency set command changes the rate.
    void startStream(Protocol p, int rateHz);
    void stopStream();
    bool isStreaming() const;
    // Samples produced since startStream (the counter of the next sample).
    quint32 samplesStreamed() const;

    static Sample motionAt(double t);
    // The motion this sensor streams (default: that of motionAt).
    void setMotion(const Motion& motion) { m_motion = motion; }
    const Motion& motion() const { return m_motion; }

signals:
    void lineReceived(QByteArray line);
    // A setting was changed, by a set command or setValue.
    void valueSet(QByteArray tag);
    // Bytes that have gone onto the terminal, in order, as each write took them.
    void bytesSent(QByteArray bytes);

private:
    struct ScheduledWrite
    {
        QByteArray bytes;
        int gapMs;
    };

    void onReadable();
    void onWritable();
    void handleLine(const QByteArray& line);
    QByteArray respond(const QByteArray& line);
    QByteArray applySet(const QByteArray& tag, const QByteArray& value);
    void deliverAnswer(const QByteArray& answerLine);
    void flushBatch();
    void schedule(const QByteArray& bytes, int gapMs);
    void pumpSchedule();
    void writeNow(const QByteArray& bytes);
    bool lineSpeedAccepted() const;
    int activePort() const;
    void setStreamRate(int rateHz);
    void streamTick();

    int m_master = -1;
    int m_slave = -1;
    QString m_portName;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;

    QByteArray m_rx;
    QList<QByteArray> m_received;

    QHash<QByteArray, QByteArray> m_values;
    Motion m_motion;
    QSet<QByteArray> m_gettable;
    QByteArray m_protocolWords[4];
    QSet<QByteArray> m_ignored;
    bool m_silent = false;
    int m_answerBaud = 0;

    AnswerMode m_mode = AnswerMode::Whole;
    int m_splitGapMs = 30;
    int m_batchSize = 3;
    QByteArray m_batch;
    int m_batchCount = 0;
    QTimer m_batchTimer;
    QList<QByteArray> m_interleaved;
    int m_interleaveNext = 0;

    QList<ScheduledWrite> m_schedule;
    QTimer m_scheduleTimer;
    QByteArray m_out;

    QByteArray m_customFormat;
    QTimer m_streamTimer;
    bool m_streaming = false;
    bool m_streamPaused = false;
    Protocol m_streamProtocol = Protocol::BinaryData;
    int m_rateHz = 0;
    quint32 m_sampleNo = 0;
    quint32 m_samplesAtRate = 0;
    double m_timeBase = 0.0;
};

#endif
