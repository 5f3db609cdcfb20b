// Serial receive path: cuts the byte stream into answers, device error lines,
// output lines and binary frames.
#include "worker.h"

bool verifyNEMAChecksum(const QByteArray &data, int start)
{
    if (data.isEmpty())
        return false;
    uint8_t sum = 0;
    for (int i = qMax(0, start); i < data.size() - 1; ++i)
        sum ^= static_cast<uint8_t>(data.at(i));
    return sum == static_cast<uint8_t>(data.back());
}

void Worker::noteSignOfLife()
{
    if (!m_autoDetect)
        return;
    const QString name = m_serial->portName();
    if (!m_foundPorts.contains(name)) {
        m_foundPorts.append(name);
        m_foundBaudRates.append(static_cast<int>(m_serial->baudRate()));
        m_answerSeen = true;
    }
}

void Worker::readSerialData()
{
    const QByteArray chunk = m_serial->readAll();
    m_rxBuffer.append(chunk);
    m_serialWatchdog = 0;

    int end;
    while ((end = m_rxBuffer.indexOf("\r\n")) >= 0) {
        const QByteArray line = m_rxBuffer.left(end + 2);
        m_rxBuffer.remove(0, end + 2);
        processAsciiLine(line, m_activePort);
    }

    if (m_logging && m_dataLogFile.isOpen())
        m_dataLogFile.write(chunk);
}

void Worker::processAsciiLine(const QByteArray &line, uint8_t port)
{
    Q_UNUSED(port);
    noteSignOfLife();
    if (line.startsWith('$')) {
        m_answerQueue.append(line);
        cmdProcessor();
    }
}

void Worker::processNoneAsciiLine(uint8_t port)
{
    Q_UNUSED(port);
}

void Worker::emitSampleIfAllowed(uint8_t port)
{
    if (!m_displayAllowed)
        return;
    m_displayAllowed = false;
    Q_EMIT signalDispalyOutputData(m_outputData, m_protocol[port < m_protocol.size() ? port : 0]);
}
