// Replay of a data log: the worker's receive path fed from a file on its own
// tick, as a serial port or the data socket would feed it. Nothing is written
// to a port or a socket meanwhile, and nothing is recorded.
#include "ethernetlink.h"
#include "replaylink.h"
#include "udpdatagrams.h"
#include "worker.h"

#include <cstring>

namespace {

// The record a port carries for a protocol value: a predefined protocol's
// word holds its value in the last byte, a Custom layout's is its format.
OutputProtocolType replayRecord(quint32 value, const QByteArray &format, const QString &header)
{
    OutputProtocolType record;
    std::memset(record.Format, 0, sizeof record.Format);
    if (value > LastPredefinedProtocol)
        std::memcpy(record.Format, format.constData(), size_t(qMin<qsizetype>(4, format.size())));
    else
        record.Format[3] = uint8_t(value);
    record.value = value;
    record.header = header;
    record.valid = true;
    return record;
}

} // namespace

void Worker::startReplay(QString path, bool ethernet, quint32 value, QByteArray format, QString header,
                         double frequency)
{
    if (m_replay)
        stopReplay();
    if (m_serialLink->isLinked() || m_link->isBound() || m_autoDetect) {
        Q_EMIT signalReplayFailed(path, tr("a link is connected"));
        return;
    }
    datalog::LogProtocol protocol;
    protocol.value = value;
    std::memcpy(protocol.format, format.constData(), size_t(qMin<qsizetype>(4, format.size())));
    protocol.header = header.toLatin1();
    const datalog::LogKind kind = ethernet ? datalog::LogKind::Ethernet : datalog::LogKind::Serial;
    auto link = std::make_unique<ReplayLink>();
    QString error;
    if (!link->open(path, kind, protocol, frequency, &error)) {
        Q_EMIT signalReplayFailed(path, error);
        return;
    }

    // A replayed log is not recorded again.
    if (m_logging)
        startDataLogging(false, QString());

    m_protocolBeforeReplay = m_protocol;
    m_payloadBeforeReplay = m_ethPayloadProtocol;
    const OutputProtocolType record = replayRecord(value, format, header);
    if (ethernet) {
        m_protocol[EthernetRecord] = record;
        m_ethPayloadProtocol = uint16_t(value);
    } else {
        m_protocol[m_activePort < 4 ? m_activePort : 0] = record;
        m_activePort = m_activePort < 4 ? m_activePort : 0;
    }
    // The stream as a link has it after its read pass.
    m_readPass->finish(ReadPass::Tell::Nothing);
    m_headerChanged = true;
    m_rxBuffer.clear();
    m_serialWatchdog = 0;
    m_replay = std::move(link);
    m_replayShown = -1;
    Q_EMIT signalReplayStarted(path, m_replay->total());
    Q_EMIT signalReplayPosition(0, m_replay->total());
}

void Worker::pauseReplay(bool paused)
{
    if (m_replay)
        m_replay->setPaused(paused);
}

void Worker::setReplaySpeed(int speed)
{
    if (m_replay)
        m_replay->setSpeed(speed);
}

void Worker::seekReplay(qint64 sample)
{
    if (!m_replay)
        return;
    m_replay->seek(sample);
    // What the framing held belongs to the bytes before the jump.
    m_rxBuffer.clear();
    m_replayShown = m_replay->position();
    Q_EMIT signalReplayPosition(m_replay->position(), m_replay->total());
}

void Worker::stopReplay()
{
    if (!m_replay)
        return;
    const QString path = m_replay->path();
    m_replay.reset();
    m_protocol = m_protocolBeforeReplay;
    m_ethPayloadProtocol = m_payloadBeforeReplay;
    m_rxBuffer.clear();
    // A link opened later begins with a read pass, as before the replay.
    m_readPass->start();
    m_headerChanged = true;
    flushConsoleText();
    Q_EMIT signalReplayStopped(path);
}

void Worker::replayStep()
{
    ReplayLink::Sink sink;
    sink.serialBytes = [this](const QByteArray &bytes) { receiveSerialBytes(bytes); };
    sink.datagram = [this](const QByteArray &datagram) { receiveReplayDatagram(datagram); };
    m_replay->step(m_tickInterval, sink);
    if (m_replay->atEnd() && !m_rxBuffer.isEmpty())
        cutReceiveBuffer(m_activePort, true);
    if (m_replay->position() != m_replayShown) {
        m_replayShown = m_replay->position();
        Q_EMIT signalReplayPosition(m_replayShown, m_replay->total());
    }
}

void Worker::receiveReplayDatagram(const QByteArray &datagram)
{
    if (!m_replay || !udp::isOutputDatagram(datagram, m_ethPayloadProtocol))
        return;
    const QByteArray shown = decodeOutputDatagram(datagram).toUtf8();
    if (!m_halt)
        queueConsoleText(ConsoleBatch::Lines, shown + "\r\n");
}
