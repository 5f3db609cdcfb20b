// Output-protocol decoders: the Worker's side. The decoding itself lives in
// decode.cpp; here the frame meets the worker's sample and protocol records.
#include "decode.h"
#include "framing.h"
#include "worker.h"
#include "replaylink.h"

#include <QDebug>
#include <QTimer>
#include <QtEndian>

#include <cstring>

float getFloatFromDatagram(const QByteArray &data, int offset)
{
    if (offset < 0 || offset > data.size() - 4)
        return 0.0f;
    const quint32 bits = qFromBigEndian<quint32>(data.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

OutputProtocolType &Worker::slotInUse()
{
    if ((m_linkMode & 1u) || (m_replay && m_replay->kind() == datalog::LogKind::Ethernet))
        return m_protocol[EthernetRecord];
    // The active port comes from the device; never index past the records.
    return m_protocol[m_activePort < m_protocol.size() ? m_activePort : 0];
}

void Worker::formatPendingBinary()
{
    if (m_binaryUnformatted) {
        m_binaryUnformatted = false;
        formatBinarySample(m_binaryValues, m_outputData);
    }
}

const OutputDataType &Worker::currentSample()
{
    formatPendingBinary();
    return m_outputData;
}

bool Worker::sentenceChecksumFails(const QByteArray &line)
{
    if (sentenceChecksum(line) != SentenceChecksum::Fails)
        return false;
    ++m_checksumUnnoted;
    if (m_checksumNoteQueued)
        return true;
    const qint64 sinceNote = m_checksumNotedMs < 0 ? 1000 : m_clock->elapsedMs() - m_checksumNotedMs;
    if (sinceNote >= 1000) {
        tellChecksumFailures();
    } else {
        // The rest of a burst is told when the second is over.
        m_checksumNoteQueued = true;
        QTimer::singleShot(1000 - sinceNote, this, &Worker::tellChecksumFailures);
    }
    return true;
}

void Worker::tellChecksumFailures()
{
    m_checksumNoteQueued = false;
    const int count = std::exchange(m_checksumUnnoted, 0);
    if (count == 0)
        return;
    m_checksumNotedMs = m_clock->elapsedMs();
    if (!m_halt)
        showConsoleLine("Checksum : " + QByteArray::number(count) + (count == 1 ? " sentence" : " sentences")
                            + " with a wrong checksum not shown\r\n",
                        0);
}

bool Worker::processPredefinedProtocols(uint8_t value, QByteArray frame)
{
    // The sample keeps what the last good sentence gave; the flags too.
    if (framing::isTextProtocol(value) && sentenceChecksumFails(frame))
        return false;
    OutputProtocolType &slot = slotInUse();
    if (value == ProtoBinaryData || value == ProtoBinaryDataEth) {
        // Kept as floats; currentSample() writes them out when the sample is read.
        std::memset(slot.dataFlg, 0, sizeof slot.dataFlg);
        if (!readBinaryData(frame, value == ProtoBinaryDataEth ? BinaryMarkerSize : 0, m_binaryValues, slot.dataFlg))
            return false;
        m_binaryUnformatted = true;
        return true;
    }
    // Other decoders write into the sample as it stands, newest frame included.
    formatPendingBinary();
    const bool eulerBigEndian = slot.value == ProtoEulerB;
    if (decodeFrame(value, frame, eulerBigEndian, m_outputData, slot.dataFlg))
        return true;
    if (!isKnownProtocol(value))
        qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Unknown output protocol#" << value;
    return false;
}

bool Worker::processOutputData(QByteArray line)
{
    if (m_readPass->isOn() || m_autoDetect || m_activePort >= m_protocol.size())
        return false;
    OutputProtocolType &record = m_protocol[m_activePort];
    if (!carriesProtocol(record))
        return false;

    if (record.value <= LastPredefinedProtocol)
        return processPredefinedProtocols(static_cast<uint8_t>(record.value), line);

    if (sentenceChecksumFails(line))
        return false;
    QString header;
    formatPendingBinary();
    decodeCustom(line, record.Format, m_outputData, record.dataFlg, &header);
    if (m_headerChanged) {
        m_headerChanged = false;
        record.header = header;
        Q_EMIT signalProtocolHeaderSetText(QStringLiteral("HEADER"), header);
    }
    return (record.dataFlg[0] | record.dataFlg[1] | record.dataFlg[2] | record.dataFlg[3]) != 0;
}

OutputData_t Worker::processBinryData(QByteArray frame, int offset)
{
    OutputData_t out;
    readBinarySample(frame, offset, out.value);
    return out;
}

void Worker::buildOutputString(OutputData_t data)
{
    m_binaryUnformatted = false; // older than these
    formatBinarySample(data.value, m_outputData);
}
