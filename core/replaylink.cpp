#include "replaylink.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace {

// Bytes between two seek marks: a log of any size keeps few of them.
constexpr qint64 MarkStride = 1 << 20;
// What "as fast as possible" hands on per step: the window still gets one
// sample a tick, the receive path every one.
constexpr qint64 FastBatch = 1024 * 1024;
constexpr qint64 MaxLine = 64 * 1024;

} // namespace

bool ReplayLink::open(const QString &path, datalog::LogKind kind, const datalog::LogProtocol &protocol,
                      double frequency, QString *error)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_kind = kind;
    m_protocol = protocol;
    m_frequency = frequency > 0 ? frequency : 100;

    // One pass to count the samples and mark where a seek may go.
    datalog::LogDecoder counter(kind, protocol, {});
    QByteArray chunk(MarkStride, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        m_marks.append({offset, counter.samples()});
        const qint64 n = m_file.read(chunk.data(), chunk.size());
        if (n < 0) {
            if (error)
                *error = m_file.errorString();
            close();
            return false;
        }
        if (n == 0)
            break;
        counter.feed(chunk.constData(), n);
        offset += n;
    }
    counter.finish();
    m_total = counter.samples();
    if (m_total == 0) {
        if (error)
            *error = QStringLiteral("it holds no sample of %1").arg(datalog::protocolName(protocol, kind));
        close();
        return false;
    }
    seek(0);
    return true;
}

void ReplayLink::close()
{
    m_file.close();
    m_marks.clear();
    m_counter.reset();
    m_total = 0;
    m_position = 0;
    m_due = 0;
    m_paused = false;
    m_partialLine.clear();
}

void ReplayLink::restartCounter()
{
    m_counter = std::make_unique<datalog::LogDecoder>(m_kind, m_protocol, datalog::LogDecoder::SampleFn());
    m_partialLine.clear();
    m_due = 0;
}

void ReplayLink::seek(qint64 sample)
{
    if (!m_file.isOpen())
        return;
    sample = qBound<qint64>(0, sample, m_total);
    Mark mark{0, 0};
    for (const Mark &m : m_marks) {
        if (m.samples > sample)
            break;
        mark = m;
    }
    m_file.seek(mark.offset);
    restartCounter();
    m_position = mark.samples;
    // Skipped unseen: only the count follows them, in pieces shorter than
    // any frame, so that it stops at the sample asked for.
    while (m_position < sample && !m_file.atEnd()) {
        const QByteArray piece = m_kind == datalog::LogKind::Ethernet ? m_file.readLine(MaxLine) : m_file.read(8);
        m_counter->feed(piece.constData(), piece.size());
        m_position = mark.samples + m_counter->samples();
    }
}

void ReplayLink::handOn(const QByteArray &bytes, const Sink &sink)
{
    if (m_kind == datalog::LogKind::Serial) {
        if (sink.serialBytes)
            sink.serialBytes(bytes);
        return;
    }
    // One line of hexadecimal is one datagram, as the data socket had it.
    QByteArray line = bytes.trimmed();
    if (line.isEmpty() || line.size() % 2 != 0)
        return;
    for (char c : line) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return;
    }
    if (sink.datagram)
        sink.datagram(QByteArray::fromHex(line));
}

void ReplayLink::step(int elapsedMs, const Sink &sink)
{
    if (!m_file.isOpen() || m_paused || atEnd())
        return;
    const qint64 base = m_position - m_counter->samples();
    qint64 budget = FastBatch;
    qint64 target = m_total;
    if (m_speed != AsFastAsPossible) {
        m_due += m_frequency * m_speed * elapsedMs / 1000.0;
        target = qMin(m_total, m_position + qint64(std::floor(m_due)));
        if (target == m_position)
            return;
        budget = std::numeric_limits<qint64>::max();
    }
    // Pieces about one sample long, so that the count stops where it should.
    const qint64 pieceSize = qBound(qint64(16), m_file.size() / qMax(qint64(1), m_total), qint64(4096));
    const qint64 before = m_position;
    qint64 read = 0;
    while (m_position < target && read < budget && !m_file.atEnd()) {
        const QByteArray piece =
            m_kind == datalog::LogKind::Ethernet ? m_file.readLine(MaxLine) : m_file.read(pieceSize);
        if (piece.isEmpty())
            break;
        read += piece.size();
        m_counter->feed(piece.constData(), piece.size());
        handOn(piece, sink);
        m_position = base + m_counter->samples();
    }
    if (m_file.atEnd()) {
        m_counter->finish();
        m_position = m_total;
    }
    if (m_speed != AsFastAsPossible)
        m_due = qMax(0.0, m_due - double(m_position - before));
}
