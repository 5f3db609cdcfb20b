/*
 * Emulates a sensor on a pseudo-terminal. start opens the pair, the read notifier gathers bytes in
 * m_rx, and each CR LF line goes through handleLine and respond. deliverAnswer then shapes the
 * answer as whole, split or batched. Every outgoing byte, whether answer or streamed sample, is
 * queued by schedule, released by pumpSchedule after any gap, and written by writeNow and
 * onWritable; onWritable keeps what the master has not taken in m_out. The stream timer builds one
 * frame per tick from the active port's protocol word. closeMaster empties every queue.
 */
#include "standinsensor.h"

#include "ptyspeed.h"

#include <QSocketNotifier>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace standin;

// respond returns this for malformed lines, unknown tags and rejected gets or sets.
const QByteArray StandinSensor::DeviceErrorLine("Command error: unknown command");

namespace {

const QByteArray CrLf("\r\n");

// A command line longer than this without CR LF is noise; drop it.
constexpr int MaxPendingCommand = 65536;
// While the program does not read, samples are dropped rather than queued,
// as on a serial line nobody listens to.
constexpr int MaxStreamBacklog = 16384;
// A partial batch waits this long after its first answer before flushBatch sends it anyway.
constexpr int BatchWaitMs = 150;

// Settings the device lets a set command change.
const QSet<QByteArray>& settableTags()
{
    // For a tag outside this set, respond answers DeviceErrorLine to a set and setValue returns
    // false.
    static const QSet<QByteArray> tags = {"srn", "frq", "bd1", "bd2", "bd3", "bd4", "hdr", "prt",
                                          "hvon", "srp", "dsp", "eth", "sip", "dip", "flg", "rof",
                                          "pof", "yof", "nor", "mxb", "myb", "mzb"};
    return tags;
}

// Both "$srn#" and "srn" give "srn". At most one leading $ and one trailing # are removed.
QByteArray bareTag(const QByteArray& tag)
{
    QByteArray t = tag;
    if (t.startsWith('$'))
        t.remove(0, 1);
    if (t.endsWith('#'))
        t.chop(1);
    return t;
}

// Port of a protocol word text "a.b.c.d:p"; 0 without a valid suffix, as the
// program reads it.
int wordPort(const QByteArray& text)
{
    const int colon = text.lastIndexOf(':');
    if (colon < 0)
        return 0;
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    return ok && port >= 0 && port <= 3 ? port : 0;
}

void closeFd(int& fd)
{
    // fd is reset to -1, so a later call, as stop makes after closeMaster, closes nothing twice.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

StandinSensor::StandinSensor(QObject* parent)
    : QObject(parent)
{
    // "pid" selects the active port for activePort, and "frq" and "hdr" feed the stream.
    m_values = {
        {"srn", "XJV312611180042"},
        {"pelmo", "PM0042"},
        // In the shape that the Ethernet settings answer carries as well:
        // prefix, number, six characters, number, three characters.
        {"prn", "XJV1MRU1002ETH"},
        {"fwv", "Nov 18 2026 10:11:12"},
        {"frq", "100"},
        {"pid", "0"},
        {"bd1", "115200"},
        {"bd2", "115200"},
        {"bd3", "115200"},
        {"bd4", "4800"},
        {"eth", "0,0"},
        {"flg", "0.0.0.33"},
        {"hvon", "1"},
        {"rof", "0.00"},
        {"pof", "0.00"},
        {"yof", "0.00"},
        {"ethstatus", "1"},
        {"srp", "8088"},
        {"dsp", "8080"},
        {"sip", "192.168.0.100"},
        {"dip", "192.168.0.120"},
        {"temp", "23.5"},
        {"appv", "2.4.1"},
        {"hdr", "MRU"},
        {"nor", "0.00"},
        {"mxb", "0.000"},
        {"myb", "0.000"},
        {"mzb", "0.000"},
    };
    // Only these tags answer a plain $get. setAnswer adds its tag here, so any tag given that way
    // becomes gettable.
    m_gettable = {"srn", "pelmo", "prn", "fwv", "frq", "pid", "bd1", "bd2", "bd3", "bd4", "prt", "eth", "flg",
                  "hvon", "rof", "pof", "yof", "ethstatus", "srp", "dsp", "sip", "dip", "temp", "appv"};
    // Port 0 BinaryData, port 1 TSS1, port 2 EM1000, port 3 PRDID.
    m_protocolWords[0] = "0.0.0.18:0";
    // Each word's suffix equals its index, the form that setProtocolWord writes and wordPort
    // reads.
    m_protocolWords[1] = "0.0.0.3:1";
    m_protocolWords[2] = "0.0.0.13:2";
    m_protocolWords[3] = "0.0.0.15:3";
    // Roll, pitch, yaw, the three accelerations, counter and checksum.
    m_customFormat = QByteArray::fromHex("E0F80000");

    m_scheduleTimer.setSingleShot(true);
    m_scheduleTimer.setTimerType(Qt::PreciseTimer);
    // The timer fires after the head entry's gap. Zeroing that gap lets pumpSchedule write the
    // entry instead of waiting again.
    connect(&m_scheduleTimer, &QTimer::timeout, this, [this] {
        if (!m_schedule.isEmpty())
            m_schedule.first().gapMs = 0;
        pumpSchedule();
    });
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, &StandinSensor::flushBatch);
    m_streamTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_streamTimer, &QTimer::timeout, this, &StandinSensor::streamTick);
}

StandinSensor::~StandinSensor()
{
    stop();
}

bool StandinSensor::start()
{
    if (m_master >= 0 || m_slave >= 0)
        return false;
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return false;
    }
    char name[PATH_MAX];
    termios tio;
    // ptsname_r gives the slave's path for the program to open. Any failure closes both ends
    // through stop.
    if (::ptsname_r(m_master, name, sizeof name) != 0 || ::tcgetattr(m_slave, &tio) != 0) {
        stop();
        return false;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_portName = QString::fromLocal8Bit(name);

    // The write notifier starts disabled, and onWritable enables it only while m_out holds bytes
    // the master did not take.
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &StandinSensor::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &StandinSensor::onWritable);
    return true;
}

// Everything that writes through the master is stopped before it closes, and queued and partly
// received bytes are dropped. The slave stays open; stop closes it too.
void StandinSensor::closeMaster()
{
    stopStream();
    m_scheduleTimer.stop();
    m_batchTimer.stop();
    m_schedule.clear();
    m_batch.clear();
    m_batchCount = 0;
    m_out.clear();
    m_rx.clear();
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    closeFd(m_master);
}

void StandinSensor::stop()
{
    closeMaster();
    closeFd(m_slave);
}

bool StandinSensor::isRunning() const
{
    return m_master >= 0;
}

QString StandinSensor::portName() const
{
    return m_portName;
}

int StandinSensor::lineSpeed() const
{
    // This is 0 once the master is closed, since ptyLineSpeed rejects a negative fd.
    return ptyLineSpeed(m_master);
}

QList<QByteArray> StandinSensor::receivedLines() const
{
    return m_received;
}

void StandinSensor::clearReceived()
{
    m_received.clear();
}

void StandinSensor::setAnswer(const QByteArray& tag, const QByteArray& value)
{
    const QByteArray t = bareTag(tag);
    if (t == "prt") {
        m_protocolWords[wordPort(value)] = value;
        return;
    }
    m_values.insert(t, value);
    m_gettable.insert(t);
    // As with a $setfrq, a running stream is retimed.
    if (t == "frq")
        setStreamRate(value.toInt());
}

QByteArray StandinSensor::answer(const QByteArray& tag) const
{
    const QByteArray t = bareTag(tag);
    // For prt, only port 0's word is reported.
    return t == "prt" ? m_protocolWords[0] : m_values.value(t);
}

bool StandinSensor::setValue(const QByteArray& tag, const QByteArray& value)
{
    const QByteArray t = bareTag(tag);
    if (!settableTags().contains(t))
        return false;
    applySet(t, value);
    return true;
}

void StandinSensor::setProtocolWord(int port, const QByteArray& fourBytes)
{
    if (port >= 0 && port <= 3)
        m_protocolWords[port] = dottedBytes(fourBytes) + ':' + QByteArray::number(port);
}

QByteArray StandinSensor::protocolWord(int port) const
{
    // A malformed word gives an empty result, which streamTick skips through its size check.
    return port >= 0 && port <= 3 ? parseDottedBytes(m_protocolWords[port]) : QByteArray();
}

void StandinSensor::setIgnored(const QByteArray& command, bool ignored)
{
    // handleLine compares whole lines, and for sets also the "$setxxx#" part, so ignoring
    // "$setfrq#" drops every frq set, whatever its value.
    if (ignored)
        m_ignored.insert(command);
    else
        m_ignored.remove(command);
}

void StandinSensor::setSilent(bool silent)
{
    m_silent = silent;
}

void StandinSensor::setAnswerBaud(int baud)
{
    // 0 turns the speed check off. Otherwise answers and samples only go out while the slave's
    // speed equals this.
    m_answerBaud = baud;
}

int StandinSensor::answerBaud() const
{
    return m_answerBaud;
}

void StandinSensor::setAnswerMode(AnswerMode mode)
{
    // Leaving Batched sends any pending partial batch now rather than when its timer fires.
    if (m_mode == AnswerMode::Batched && mode != AnswerMode::Batched)
        flushBatch();
    m_mode = mode;
}

void StandinSensor::setSplitGap(int ms)
{
    m_splitGapMs = qMax(0, ms);
}

void StandinSensor::setBatchSize(int answers)
{
    // At least one answer per batch, so deliverAnswer's count can always reach the size.
    m_batchSize = qMax(1, answers);
}

void StandinSensor::setInterleavedLines(const QList<QByteArray>& lines)
{
    m_interleaved = lines;
    m_interleaveNext = 0;
}

void StandinSensor::sendRaw(const QByteArray& bytes)
{
    schedule(bytes, 0);
}

void StandinSensor::sendChunks(const QList<QByteArray>& chunks, int gapMs)
{
    // The first chunk has no gap. Each later one waits gapMs after the one before was written, so
    // three chunks with gap 10 take about 20 ms.
    for (int i = 0; i < chunks.size(); ++i)
        schedule(chunks.at(i), i == 0 ? 0 : qMax(0, gapMs));
}

void StandinSensor::setCustomLayout(const QByteArray& formatBytes, const QString& header)
{
    // Truncated or zero-padded to exactly four bytes, the size of a protocol word.
    m_customFormat = formatBytes.left(4).leftJustified(4, '\0');
    m_values.insert("hdr", header.toLatin1());
    // While a Custom stream runs, the active port's word is the layout itself, so it is rewritten
    // to carry the new layout.
    if (m_streaming && protocolForValue(qFromBigEndian<quint32>(protocolWord(activePort()).constData()))
                           == Protocol::Custom)
        setProtocolWord(activePort(), m_customFormat);
}

void StandinSensor::startStream(Protocol p, int rateHz)
{
    stopStream();
    if (rateHz <= 0)
        return;
    // For Custom the word is the layout bytes. Otherwise it is zero bytes with the protocol value
    // in the last one, so BinaryData gives 0.0.0.18.
    QByteArray word(4, '\0');
    if (p == Protocol::Custom)
        word = m_customFormat;
    else
        word[3] = char(protocolValue(p));
    setProtocolWord(activePort(), word);
    m_values.insert("frq", QByteArray::number(rateHz));
    // The counter and the motion both restart at zero.
    m_sampleNo = 0;
    m_samplesAtRate = 0;
    m_timeBase = 0.0;
    m_rateHz = rateHz;
    m_streaming = true;
    // The interval is rounded to milliseconds with a floor of 1: 100 Hz gives 10 ms, 3 Hz gives
    // 333 ms, and 2000 Hz gives 1 ms. Sample times are computed from rateHz, so timer rounding
    // does not bend the motion.
    m_streamTimer.start(qMax(1, int(std::lround(1000.0 / rateHz))));
}

void StandinSensor::stopStream()
{
    m_streaming = false;
    m_streamTimer.stop();
}

bool StandinSensor::isStreaming() const
{
    return m_streaming;
}

quint32 StandinSensor::samplesStreamed() const
{
    return m_sampleNo;
}

StandinSensor::Sample StandinSensor::motionAt(double t)
{
    return standin::motionAt(t);
}

void StandinSensor::onReadable()
{
    // The nonblocking master is drained until it would block, since one notifier activation can
    // cover more than one buffer's worth.
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_rx.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more for now; anything but "try again" means the terminal
        // is gone for reading, so stop being woken for it.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_readNotifier->setEnabled(false);
        break;
    }

    int end;
    // Only CR LF ends a command; a bare CR or LF stays inside the line.
    while ((end = m_rx.indexOf(CrLf)) >= 0) {
        const QByteArray line = m_rx.left(end);
        m_rx.remove(0, end + 2);
        handleLine(line);
        // handleLine emits signals, and a connected slot may close the master, which has already
        // cleared m_rx.
        if (m_master < 0)
            return;
    }
    // A remainder longer than MaxPendingCommand with no CR LF is dropped whole.
    if (m_rx.size() > MaxPendingCommand)
        m_rx.clear();
}

// As much of m_out is written as the master takes, with bytesSent emitted per accepted part. On
// EAGAIN the rest waits for the write notifier; on any other failure it is discarded.
void StandinSensor::onWritable()
{
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
        if (n > 0) {
            emit bytesSent(m_out.left(int(n)));
            m_out.remove(0, int(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                m_out.clear();
            break;
        }
    }
    // A slot on bytesSent may have closed the master, which deletes the notifier.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void StandinSensor::handleLine(const QByteArray& line)
{
    // Every line, even an empty or ignored one, is recorded and signalled before any filter
    // applies.
    m_received.append(line);
    emit lineReceived(line);
    if (line.isEmpty() || m_silent || m_master < 0)
        return;
    const int hash = line.indexOf('#');
    const QByteArray name = hash >= 0 ? line.left(hash + 1) : QByteArray();
    if (m_ignored.contains(line) || (name.startsWith("$set") && m_ignored.contains(name)))
        return;
    // A device at another speed would not make sense of the bytes at all.
    if (!lineSpeedAccepted())
        return;
    // respond's answer has no terminator, so CR LF is added here and every mode delivers complete
    // lines.
    deliverAnswer(respond(line) + CrLf);
}

QByteArray StandinSensor::respond(const QByteArray& line)
{
    const int hash = line.indexOf('#');
    if (!line.startsWith('$') || hash < 0)
        return DeviceErrorLine;
    // For "$getfrq#" the name is "getfrq", the value is empty and the tag is "frq", answered
    // "$frq#100" with the initial values. For "$setfrq#50" the value is "50".
    const QByteArray name = line.mid(1, hash - 1);
    const QByteArray value = line.mid(hash + 1);
    const QByteArray tag = name.mid(3);

    if (name.startsWith("get")) {
        if (tag == "prt") {
            bool ok = true;
            // "$getprt#" with no value means port 0, and "$getprt#2" answers port 2's word.
            const int port = value.isEmpty() ? 0 : value.toInt(&ok);
            if (!ok || port < 0 || port > 3)
                return DeviceErrorLine;
            return "$prt#" + m_protocolWords[port];
        }
        // A get with a trailing value, such as "$getfrq#1", is an error.
        if (value.isEmpty() && m_gettable.contains(tag))
            return '$' + tag + '#' + m_values.value(tag);
    } else if (name.startsWith("set") && settableTags().contains(tag)) {
        return applySet(tag, value);
    }
    return DeviceErrorLine;
}

QByteArray StandinSensor::applySet(const QByteArray& tag, const QByteArray& value)
{
    if (tag == "prt") {
        m_protocolWords[wordPort(value)] = value;
        return "$prt#" + value;
    }
    // "$setsrn#" carries no value: the serial number stays as it is.
    if (!(tag == "srn" && value.isEmpty())) {
        m_values.insert(tag, value);
        if (tag == "frq")
            setStreamRate(value.toInt());
    }
    // The port the program talks through moves to its new rate once this
    // answer is out; the answer itself still goes at the old one.
    if (m_answerBaud != 0 && tag == "bd" + QByteArray::number(activePort() + 1) && value.toInt() > 0)
        m_answerBaud = value.toInt();
    emit valueSet(tag);
    // The echo reports the stored value, so "$setsrn#" answers with the unchanged serial number.
    return '$' + tag + '#' + m_values.value(tag);
}

void StandinSensor::deliverAnswer(const QByteArray& answerLine)
{
    QByteArray extra;
    // One interleaved line, taken round-robin, precedes each answer. With lines A and B, three
    // answers go out as A, answer, B, answer, A, answer.
    if (!m_interleaved.isEmpty()) {
        extra = m_interleaved.at(m_interleaveNext) + CrLf;
        m_interleaveNext = (m_interleaveNext + 1) % m_interleaved.size();
    }

    switch (m_mode) {
    case AnswerMode::Whole:
        if (!extra.isEmpty())
            schedule(extra, 0);
        schedule(answerLine, 0);
        break;
    case AnswerMode::Split: {
        if (!extra.isEmpty())
            schedule(extra, 0);
        // The cut falls at the middle byte: a 9-byte answer goes out as 4 bytes, then 5 more after
        // m_splitGapMs.
        const int half = answerLine.size() / 2;
        schedule(answerLine.left(half), 0);
        schedule(answerLine.mid(half), m_splitGapMs);
        break;
    }
    case AnswerMode::Batched:
        m_batch += extra + answerLine;
        // The batch goes out once m_batchSize answers have gathered, or BatchWaitMs after the
        // first answer of a partial batch. Later answers do not restart the timer.
        if (++m_batchCount >= m_batchSize)
            flushBatch();
        else if (!m_batchTimer.isActive())
            m_batchTimer.start(BatchWaitMs);
        break;
    }
}

void StandinSensor::flushBatch()
{
    m_batchTimer.stop();
    if (!m_batch.isEmpty())
        schedule(m_batch, 0);
    m_batch.clear();
    m_batchCount = 0;
}

void StandinSensor::schedule(const QByteArray& bytes, int gapMs)
{
    // Nothing is queued while the master is closed or for empty bytes.
    if (m_master < 0 || bytes.isEmpty())
        return;
    m_schedule.append({bytes, gapMs});
    // While the timer waits on a gap, new entries queue behind it, so their order is kept.
    if (!m_scheduleTimer.isActive())
        pumpSchedule();
}

void StandinSensor::pumpSchedule()
{
    while (!m_schedule.isEmpty()) {
        // The gap counts from when the entries before it were handed to writeNow, not from when it
        // was queued.
        if (m_schedule.first().gapMs > 0) {
            m_scheduleTimer.start(m_schedule.first().gapMs);
            return;
        }
        writeNow(m_schedule.takeFirst().bytes);
    }
}

void StandinSensor::writeNow(const QByteArray& bytes)
{
    if (m_master < 0)
        return;
    // Appending before onWritable keeps these bytes behind anything the master has not yet taken.
    m_out += bytes;
    onWritable();
}

bool StandinSensor::lineSpeedAccepted() const
{
    return m_answerBaud == 0 || lineSpeed() == m_answerBaud;
}

int StandinSensor::activePort() const
{
    // A pid outside 0..3, or one that is not a number, counts as port 0.
    const int port = m_values.value("pid").toInt();
    return port >= 0 && port <= 3 ? port : 0;
}

void StandinSensor::setStreamRate(int rateHz)
{
    // Ignored when no stream runs, so a frq set before startStream is only stored, and startStream
    // then overwrites it with its own rate.
    if (!m_streaming || rateHz <= 0 || rateHz == m_rateHz)
        return;
    // Keep the motion continuous across the change of rate.
    m_timeBase += double(m_samplesAtRate) / m_rateHz;
    m_samplesAtRate = 0;
    m_rateHz = rateHz;
    m_streamTimer.start(qMax(1, int(std::lround(1000.0 / rateHz))));
}

void StandinSensor::streamTick()
{
    // The counter and the time advance even when this sample is not sent, so dropped samples leave
    // gaps in both.
    const quint32 counter = m_sampleNo++;
    const double t = m_timeBase + double(m_samplesAtRate++) / m_rateHz;
    // The sample is dropped while the speeds differ or while more than MaxStreamBacklog bytes wait
    // for the master.
    if (m_master < 0 || !lineSpeedAccepted() || m_out.size() > MaxStreamBacklog)
        return;
    // The serial link carries the active port's output: stream whatever its
    // protocol word names, so a changed word changes the stream.
    const QByteArray word = protocolWord(activePort());
    if (word.size() != 4)
        return;
    const std::optional<Protocol> p = protocolForValue(qFromBigEndian<quint32>(word.constData()));
    if (!p)
        return;
    // The word itself is passed as the custom format, so a Custom stream uses the layout that the
    // active port's word holds.
    schedule(buildSampleFrame(*p, standin::motionAt(t, m_motion), counter, t, word, m_values.value("hdr")), 0);
}
