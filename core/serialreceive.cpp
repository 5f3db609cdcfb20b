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
    const QString name = m_serialLink->port()->portName();
    if (!m_foundPorts.contains(name)) {
        m_foundPorts.append(name);
        m_foundBaudRates.append(static_cast<int>(m_serialLink->port()->baudRate()));
        m_answerSeen = true;
        Q_EMIT signalErrorLoggerWrite(QStringLiteral("msg Info : Worker : Auto Detect : the IMU answers on %1 at %2 baud")
                                          .arg(name)
                                          .arg(m_serialLink->port()->baudRate())
                                          .toUtf8());
    }
}

void Worker::receiveSerialBytes(const QByteArray &bytes)
{
    const uint8_t port = m_activePort;
    m_rxBuffer.append(bytes);

    // A long silence may mean the device was restarted or replaced: read it again.
    if (m_serialWatchdog > 100) {
        Q_EMIT signalErrorLoggerWrite(
            QStringLiteral("msg Info : Worker : readSerialData : %1 sends again after a silence: its settings are "
                           "read again")
                .arg(m_serialLink->name())
                .toUtf8());
        rearmReadPass();
        Q_EMIT enableAllButtons(false);
    }
    m_serialWatchdog = 0;

    m_answerInChunk = false;
    processNoneAsciiLine(port);
    // Bytes of the stream, decoded or not; a read that answers is no stream.
    if (!m_answerInChunk)
        m_liveness->bytesArrived();

    // Counted on what is left: a read larger than the limit is no overflow
    // when its frames and lines have all been cut.
    if (m_rxBuffer.size() > framing::RxBufferLimit) {
        m_rxBuffer.clear();
        // A run of overflows is one note: the window shows it already and
        // the pass is armed, until the pass completes again.
        const bool shown = m_serialLink->state() == SerialLink::State::Overflow && m_readPass->isOn();
        if (!shown)
            m_serialLink->noteOverflow(true);
        if (!m_autoDetect)
            rearmReadPass();
        if (!shown)
            Q_EMIT enableAllButtons(false);
    }

    writeDataLog(bytes);
}

QByteArray Worker::customHeader(uint8_t port) const
{
    const OutputProtocolType *record = serialRecord(port);
    if (!record || !record->valid || record->value <= LastPredefinedProtocol)
        return {};
    // A layout whose header is not learned yet (the device streamed it before
    // this link began) may begin its lines with "$" and a tag of its own:
    // such lines are its output, so that the decoder can learn the header.
    if (record->header.isEmpty())
        return QByteArrayLiteral("$");
    return record->header.toLatin1();
}

void Worker::processAsciiLine(const QByteArray &line, uint8_t port)
{
    switch (framing::classifyLine(line, customHeader(port), m_commandTags)) {
    case framing::LineKind::Answer:
        // The user's command is answered: lines with its tag are the layout's again.
        if (!m_commandTags.isEmpty() && m_commandTags.contains(line.left(line.indexOf('#') + 1)))
            m_commandTags.clear();
        if (!m_halt)
            showConsoleLine(line, 1);
        noteSignOfLife();
        noteAnswered();
        m_answerInChunk = true;
        // A replayed log's answers are shown, not taken: they describe the
        // device of that session, and the settings tabs show a device's own.
        if (m_replay)
            return;
        m_answerQueue.append(line);
        cmdProcessor();
        logReceived("msg Info : Worker : readSerialData : cmdProcessor : " + line.trimmed());
        return;
    case framing::LineKind::DeviceError:
        if (!m_halt)
            showConsoleLine(line, 0);
        noteSignOfLife();
        noteAnswered();
        m_answerInChunk = true;
        logReceived("msg Error : Worker : readSerialData : " + line.trimmed());
        return;
    case framing::LineKind::Output: {
        if (!m_halt && !m_readPass->isOn())
            queueConsoleText(ConsoleBatch::Lines, line);
        noteSignOfLife();
        const OutputProtocolType *record = serialRecord(port);
        if (!record || !record->valid)
            return;
        // Frames of these protocols are cut by processNoneAsciiLine, never as lines.
        if (!framing::linesCarrySamples(record->value))
            return;
        // Only a decoded line makes a sample. A record of no protocol is
        // handed over too: the window then shows that nothing is decoded.
        const bool decoded = processOutputData(line);
        if (decoded)
            m_liveness->decoded();
        if (decoded || !carriesProtocol(*record))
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
    framing::ReceiveMode mode = framing::streamMode(usable ? record->value : 0, usable,
                                                    usable && carriesProtocol(*record), m_readPass->isOn(), m_autoDetect);
    mode.quiet = quiet;
    mode.outputHeader = customHeader(port);
    mode.commandTags = m_commandTags;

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

    if (!framing::frameHoldsSample(value, frame))
        return;
    if (value == ProtoBinaryData) {
        if (!processPredefinedProtocols(ProtoBinaryData, frame.mid(framing::BinaryDataMarkerSize)))
            return;
    } else if (!processPredefinedProtocols(static_cast<uint8_t>(value), frame)) {
        return;
    }
    m_liveness->decoded();
    emitSampleIfAllowed(port);
}

void Worker::queueConsoleText(ConsoleBatch kind, const QByteArray &text)
{
    if (kind != m_consoleBatchKind || m_consoleBatchAutodetect != m_autoDetect) {
        // Past the tick's allowance a flood's lines share the batch they
        // meet, whatever their kind: a line may lose its colour, not its place.
        if (m_consoleBatchKind == ConsoleBatch::None || m_consoleSignals < ConsoleSignalsPerTick) {
            flushConsoleText();
            m_consoleBatchKind = kind;
            m_consoleBatchAutodetect = m_autoDetect;
        }
    }
    m_consoleBatch += text;
}

void Worker::showConsoleLine(const QByteArray &line, int type)
{
    if (m_consoleSignals >= ConsoleSignalsPerTick) {
        queueConsoleText(type == 1 ? ConsoleBatch::Answers : ConsoleBatch::Errors, line);
        return;
    }
    flushConsoleText();
    ++m_consoleSignals;
    Q_EMIT m_consoleDisplayData(line, type, m_autoDetect);
}

void Worker::flushConsoleText()
{
    const ConsoleBatch kind = std::exchange(m_consoleBatchKind, ConsoleBatch::None);
    if (kind == ConsoleBatch::None)
        return;
    const QByteArray text = std::exchange(m_consoleBatch, QByteArray());
    ++m_consoleSignals;
    switch (kind) {
    case ConsoleBatch::Hex:
        Q_EMIT m_consoleInsertPlainText(text);
        break;
    case ConsoleBatch::Lines:
        Q_EMIT m_consoleDisplayData(text, 2, m_consoleBatchAutodetect);
        break;
    case ConsoleBatch::Answers:
        Q_EMIT m_consoleDisplayData(text, 1, m_consoleBatchAutodetect);
        break;
    case ConsoleBatch::Errors:
        Q_EMIT m_consoleDisplayData(text, 0, m_consoleBatchAutodetect);
        break;
    case ConsoleBatch::None:
        break;
    }
}

void Worker::handOverAnswer(int key, std::function<void()> emitter)
{
    if (m_answerSignals < AnswerSignalsPerTick) {
        ++m_answerSignals;
        emitter();
        return;
    }
    // A flood of answers: the window gets the newest value of each at the next tick.
    for (auto &held : m_heldAnswers) {
        if (held.first == key) {
            held.second = std::move(emitter);
            return;
        }
    }
    m_heldAnswers.append({key, std::move(emitter)});
}

void Worker::logReceived(const QByteArray &line, bool udp)
{
    if (m_receivedLogLines >= ReceivedLogLinesPerSecond) {
        ++(udp ? m_udpLogSkipped : m_receivedLogSkipped);
        return;
    }
    ++m_receivedLogLines;
    Q_EMIT signalErrorLoggerWrite(line);
}

void Worker::flushHandOver()
{
    flushConsoleText();
    m_consoleSignals = 0;
    const auto held = std::exchange(m_heldAnswers, {});
    for (const auto &answer : held)
        answer.second();
    m_answerSignals = 0;
    if (++m_logWindowTicks < TicksPerSecond)
        return;
    m_logWindowTicks = 0;
    m_receivedLogLines = 0;
    if (const int skipped = std::exchange(m_receivedLogSkipped, 0))
        Q_EMIT signalErrorLoggerWrite(
            QByteArrayLiteral("msg Info : Worker : readSerialData : ") + QByteArray::number(skipped)
            + " more received lines not logged in the last second");
    if (const int skipped = std::exchange(m_udpLogSkipped, 0))
        Q_EMIT signalErrorLoggerWrite(QByteArrayLiteral("msg Info : Worker : UDP : ") + QByteArray::number(skipped)
                                      + " more received lines not logged in the last second");
}

void Worker::emitSampleIfAllowed(uint8_t port)
{
    const OutputProtocolType *record = serialRecord(port);
    if (!m_displayAllowed || !record)
        return;
    m_displayAllowed = false;
    Q_EMIT signalDispalyOutputData(currentSample(), *record);
}
