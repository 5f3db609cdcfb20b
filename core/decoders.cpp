// Output-protocol decoders.
#include "worker.h"

#include <QtEndian>

#include <cstring>

float getFloatFromDatagram(const QByteArray &data, int offset)
{
    if (offset < 0 || offset + 4 > data.size())
        return 0.0f;
    const quint32 bits = qFromBigEndian<quint32>(data.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

OutputProtocolType &Worker::slotInUse()
{
    if (m_linkMode & 1u)
        return m_protocol[EthernetRecord];
    return m_protocol[m_activePort < 4 ? m_activePort : 0];
}

void Worker::processPredefinedProtocols(uint8_t value, QByteArray frame)
{
    Q_UNUSED(value);
    Q_UNUSED(frame);
}

void Worker::processOutputData(QByteArray line)
{
    Q_UNUSED(line);
}

OutputData_t Worker::processBinryData(QByteArray frame, int offset)
{
    OutputData_t out;
    for (int i = 0; i < 18; ++i)
        out.value[i] = getFloatFromDatagram(frame, offset + 4 * i);
    return out;
}

void Worker::buildOutputString(OutputData_t data)
{
    Q_UNUSED(data);
}
