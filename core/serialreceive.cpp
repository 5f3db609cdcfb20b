// Serial receive path: cuts the byte stream into answers, device error lines,
// output lines and binary frames, and hands each to its consumer.
#include "framing.h"
#include "worker.h"

#include <utility>

bool verifyNEMAChecksum(const QByteArray &data, int start)
{
    // With no check byte there is nothing to compare against.
    if (data.isEmpty())
        return false;
    uint8_t sum = 0;
    for (int i = qMax(0, start); i < data.size() - 1; ++i)
        sum ^= static_cast<uint8_t>(data.at(i));
    return sum == static_cast<uint8_t>(data.back());
}

const OutputProtocolType *Worker::serialRecord(uint8_t port) const
{
    // The active port comes from the device's "pid" answer and may name no record.
    return port < m_protocol.size() ? &m_protocol[port] : nullptr;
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
    receiveSerialBytes(m_serial->readAll());
}

void Worker::receiveSerialBytes(const QByteArray &bytes)
{
    const uint8_t port = m_activePort;
    m_rxBuffer.append(bytes);

    // A long silence may mean the device was restarted or replaced: read it again.
    if (m_serialWatchdog > 100) {
        rearmReadPass();
        Q_EMIT enableAllButtons(false);
    }
    m_serialWatchdog = 0;

    processNoneAsciiLine(port);

    // Counted on what is left: a read larger than the limit is no overflow
    // when its frames and lines have all been cut.
    if (m_rxBuffer.size() > framing::RxBufferLimit) {
        Q_EMIT showStatusMessage(QStringLiteral("Rx Buffer Overflow"));
        m_rxBuffer.clear();
        if (!m_autoDetect)
            rearmReadPass();
        Q_EMIT enableAllButtons(false);
    }

    writeDataLog(bytes);
}

QByteArray Worker::customHeader(uint8_t port) const
{
    const OutputProtocolType *record = serialRecord(port);
    if (!record || !record->valid || record->value <= LastPredefinedProtocol)
        return {};
    return record->header.toLatin1();
}

void Worker::processAsciiLine(const QByteArray &line, uint8_t port)
{
    switch (framing::classifyLine(line, customHeader(port))) {
    case framing::LineKind::Answer:
        if (!m_halt)
            showConsoleLine(line, 1);
        noteSignOfLife();
        m_answerQueue.append(line);
        cmdProcessor();
        Q_EMIT signalErrorLoggerWrite("msg Info : Worker : readSerialData : cmdProcessor : " + line.trimmed());
        return;
    case framing::LineKind::DeviceError:
        if (!m_halt)
            showConsoleLine(line, 0);
        noteSignOfLife();
        Q_EMIT signalErrorLoggerWrite("msg Error : Worker : readSerialData : " + line.trimmed());
        return;
    case framing::LineKind::Output: {
        if (!m_halt && !m_readFlag)
            queueConsoleText(ConsoleBatch::Lines, line);
        noteSignOfLife();
        const OutputProtocolType *record = serialRecord(port);
        if (!record || !record->valid)
            return;
        // Frames of these protocols are cut by processNoneAsciiLine, never as lines.
        const uint32_t value = record->value;
        if (value == ProtoEulerL || value == ProtoEulerB || value == ProtoBinaryData
            || value == ProtoFansweep)
            return;
        processOutputData(line);
        emitSampleIfAllowed(port);
        return;
    }
    case framing::LineKind::Ignored:
        // A bare CR LF still tells auto-detection that something answers.
        noteSignOfLife();
        return;
    }
}

void Worker::processNoneAsciiLine(uint8_t port)
{
    cutReceiveBuffer(port, false);
}

void Worker::releaseHeldFrame()
{
    // A frame cut short by a device that then fell silent would hold the
    // answers behind it for good.
    if (!m_rxBuffer.isEmpty())
        cutReceiveBuffer(m_activePort, true);
}

void Worker::cutReceiveBuffer(uint8_t port, bool quiet)
{
    const OutputProtocolType *record = serialRecord(port);
    const bool usable = record && record->valid;
    framing::ReceiveMode mode;
    mode.value = usable ? record->value : 0;
    // While the pass runs the whole stream is text.
    mode.frames = usable && !m_readFlag;
    // Binary bytes serve no line unless output lines are decoded as text.
    mode.dropBinary = m_readFlag || m_autoDetect || !usable || !carriesProtocol(*record)
                      || !framing::isTextProtocol(record->value);
    mode.quiet = quiet;
    mode.outputHeader = customHeader(port);

    const QList<framing::Piece> pieces = framing::cutReceived(m_rxBuffer, mode);
    for (const framing::Piece &piece : pieces) {
        if (piece.kind == framing::Piece::Line)
            processAsciiLine(piece.bytes, port);
        else
            handleFrame(mode.value, piece.bytes, port);
    }
}

void Worker::handleFrame(uint32_t value, const QByteArray &frame, uint8_t port)
{
    if (!m_halt)
        queueConsoleText(ConsoleBatch::Hex, frame.toHex().toUpper() + "\r\n");

    if (value == ProtoBinaryData) {
        const QByteArray rest = frame.mid(framing::BinaryDataMarkerSize);
        if (!verifyNEMAChecksum(rest, 0))
            return;
        processPredefinedProtocols(ProtoBinaryData, rest);
    } else {
        processPredefinedProtocols(static_cast<uint8_t>(value), frame);
    }
    emitSampleIfAllowed(port);
}

void Worker::queueConsoleText(ConsoleBatch kind, const QByteArray &text)
{
    if (kind != m_consoleBatchKind || m_consoleBatchAutodetect != m_autoDetect)
        flushConsoleText();
    m_consoleBatchKind = kind;
    m_consoleBatchAutodetect = m_autoDetect;
    m_consoleBatch += text;
}

void Worker::showConsoleLine(const QByteArray &line, int type)
{
    flushConsoleText();
    Q_EMIT m_consoleDisplayData(line, type, m_autoDetect);
}

void Worker::flushConsoleText()
{
    const ConsoleBatch kind = std::exchange(m_consoleBatchKind, ConsoleBatch::None);
    if (kind == ConsoleBatch::None)
        return;
    const QByteArray text = std::exchange(m_consoleBatch, QByteArray());
    if (kind == ConsoleBatch::Hex)
        Q_EMIT m_consoleInsertPlainText(text);
    else
        Q_EMIT m_consoleDisplayData(text, 2, m_consoleBatchAutodetect);
}

void Worker::emitSampleIfAllowed(uint8_t port)
{
    const OutputProtocolType *record = serialRecord(port);
    if (!m_displayAllowed || !record)
        return;
    m_displayAllowed = false;
    Q_EMIT signalDispalyOutputData(currentSample(), *record);
}
