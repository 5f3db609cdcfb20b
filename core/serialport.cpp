// The serial link: open, close, the one write path, port errors and auto-detection.
#include "answertags.h"
#include "ethernetlink.h"
#include "worker.h"

#include "portaccess.h"

#include <QDebug>

#include <utility>

bool Worker::writeSerialData(const QByteArray &data, bool logged)
{
    // A replay is the link while it runs: nothing goes to a port.
    if (!m_serialConnected || m_halt || !m_serial->isOpen() || m_replay)
        return false;
    m_serial->write(data);
    if (logged)
        Q_EMIT signalErrorLoggerWrite("msg Info : Worker : serial->write : " + data.trimmed());
    return true;
}

void Worker::sendSerialCmd(QString text)
{
    const QByteArray command = text.toUtf8();
    m_commandTags = answers::commandTags(command);
    writeSerialData(command + "\r\n");
}

void Worker::forgetLastDevice()
{
    // What the last device said about itself is not the new link's.
    m_factorySettings = FactorySettingsT();
    m_firmwareVersion = FirmwareVersion();
    m_heldAnswers.clear();
    // Nor where it streamed, or which port of ours another program held.
    m_link->forgetTargets();
}

void Worker::openSerialPort(UserSettingsType settings)
{
    // The window shows the Ethernet link off once the serial one is asked
    // for: it ends, as its own Disconnect ends it.
    if (m_link->isBound()) {
        Q_EMIT signalErrorLoggerWrite("msg Info : Worker : openSerialPort : Ethernet link ended");
        endEthernetLink();
    }
    forgetLastDevice();
    openPort(settings);
}

void Worker::openPort(const UserSettingsType &settings)
{
    m_rxBuffer.clear();
    if (m_serial->isOpen())
        m_serial->close();

    m_statisticsTime = settings.statisticsTime;

    m_serial->setPortName(settings.portName);
    m_serial->setBaudRate(settings.baudRate, QSerialPort::AllDirections);
    m_serial->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    m_serial->setParity(static_cast<QSerialPort::Parity>(settings.parity));
    m_serial->setStopBits(static_cast<QSerialPort::StopBits>(settings.stopBits));
    // The sensor has no handshake lines: never open with flow control.
    m_serial->setFlowControl(QSerialPort::NoFlowControl);

    if (m_serial->open(QIODevice::ReadWrite)) {
        m_serialConnected = true;
        Q_EMIT signalActionsSetChecked(false, 4);
        Q_EMIT signalActionsSetChecked(true, 2);
        // What the device sent before the port was opened is stale; every
        // byte read from here on is framed and logged.
        m_serial->clear(QSerialPort::Input);
        m_answerQueue.clear();
        m_readIndex = 0;
        m_readFlag = true;
        m_readAfterSets = false; // this pass reads everything anyway
        m_headerChanged = true;
        m_linkMode = 2;
        m_portSettings = settings;
        m_baudChange = BaudChange();
        Q_EMIT enableAllButtons(false);

        QString name = settings.portName;
        if (name.startsWith(QLatin1String("cu.")))
            name = name.mid(3);
        // The rate the port really has: after auto-detection the stored text
        // may still name another one.
        m_connectedText = QStringLiteral("Connected to %1 : %2, %3, %4, %5")
                              .arg(name, QString::number(m_serial->baudRate()), settings.stringDataBits,
                                   settings.stringParity, settings.stringStopBits);
        m_linkName = name;
        m_statusNote = StatusNote::None;
        m_passAnswered = false;
        m_silenceLogged = false;
        m_passCommandsSent = 0;
        resetStreamWatch();
        Q_EMIT showStatusMessage(m_connectedText);
    } else {
        m_serialConnected = false;
        m_linkMode = 0;
        const QString name = settings.portName;
        const QString reason = m_serial->errorString();
        Q_EMIT signalErrorLoggerWrite(
            QStringLiteral("msg Error : Worker : openSerialPort : cannot open %1 : %2").arg(name, reason).toUtf8());
        Q_EMIT showStatusMessage(QStringLiteral("Open error"));
        // The window took the Connect press as a link; give it back its
        // disconnected controls.
        m_connectedText.clear();
        m_statusNote = StatusNote::None;
        Q_EMIT signalActionsSetChecked(false, 2);
        Q_EMIT signalEnableActions(true, 4);
        Q_EMIT signalSerialOpenFailed(name);
        const QString advice = portaccess::openFailureAdvice(
            m_serial->error(), name, portaccess::deviceAccess(portaccess::deviceFileOf(name)));
        Q_EMIT showMessageBox(QStringLiteral("Error Message"), reason + QStringLiteral("\r\n") + advice);
    }
}

void Worker::closeSerialPort()
{
    flushHandOver();
    m_serialConnected = false;
    m_connectedText.clear();
    m_statusNote = StatusNote::None;
    m_rxBuffer.clear();
    m_baudChange = BaudChange();
    resetStreamWatch();
    // Set commands still held (by a halt) were meant for this link's device.
    m_pendingSetMask = 0;
    m_readAfterSets = false;
    if (!m_serial->portName().isEmpty() && m_serial->isOpen()) {
        m_serial->clear();
        m_serial->close();
    }
    m_linkMode = 0;
    Q_EMIT signalActionsSetChecked(false, 6);
    Q_EMIT signalEnableActions(!m_autoDetect, 4);
    Q_EMIT enableAllButtons(false);
    Q_EMIT showStatusMessage(QStringLiteral("Disconnected"));
}

void Worker::refreshSerialPort()
{
    closeSerialPort();
    // Configure serial port shows the Ethernet link off: it ends too.
    if (m_link->isBound()) {
        Q_EMIT signalErrorLoggerWrite("msg Info : Worker : Configure serial port : Ethernet link ended");
        endEthernetLink();
    }
    Q_EMIT signalConfigureSerialPort();
}

void Worker::configureSerialPort(bool applied)
{
    m_headerChanged = true;
    m_readFlag = m_autoDetect ? false : (m_readFlag || applied);
    m_foundPorts.clear();
    m_foundBaudRates.clear();
}

void Worker::setAutoDetect(QList<QString> ports, int count)
{
    m_candidatePorts = ports;
    m_autoDetect = true;
    m_autoDetectStart = true;
    m_autoDetectStartMs = m_clock->elapsedMs();
    m_progressCount = count;
    m_probesSent = 0;
}

void Worker::handleError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    if (m_autoDetect)
        m_answerSeen = true;
    // A device that vanished (pseudo-terminal ended, USB adapter pulled) makes
    // reads find nothing although the port signals data: Qt reports ReadError,
    // or ResourceError, on every poll of the port from then on.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !m_serial->isOpen())
        return;
    if (m_autoDetect) {
        // A probed candidate, not the user's device: release it so it does
        // not spin, and let the scan move on to the next port.
        const QString text = QStringLiteral("msg Error : Worker : handleError : probe of %1 failed : %2")
                                 .arg(m_serial->portName(), m_serial->errorString());
        m_serial->close();
        m_rxBuffer.clear();
        Q_EMIT signalErrorLoggerWrite(text.toUtf8());
        return;
    }
    deviceLost(m_serial->errorString());
}

void Worker::deviceLost(const QString &systemError)
{
    // The port as the user named it, as "Connected to" and "No data from"
    // name it: the port's own name lacks the "/dev/" of a typed path.
    const QString name = m_autoDetect || m_linkName.isEmpty() ? m_serial->portName() : m_linkName;
    // Release the device at once so the worker does not spin on it and the
    // user hears of it once. The link state stays until the user disconnects.
    m_serial->close();
    m_rxBuffer.clear();
    m_baudChange = BaudChange();
    m_statusNote = StatusNote::None;
    // Its stream ended with it: the loss says more than a silence would.
    resetStreamWatch();
    Q_EMIT signalErrorLoggerWrite(
        QStringLiteral("msg Error : Worker : handleError : device lost on %1 : %2").arg(name, systemError).toUtf8());
    Q_EMIT showStatusMessage(QStringLiteral("Device lost on %1").arg(name));
    Q_EMIT signalSerialDeviceLost(name);
    Q_EMIT showMessageBox(QStringLiteral("Critical Error"),
                          QStringLiteral("The device on %1 was lost: it was unplugged, switched off or its port "
                                         "was closed.\r\nCheck the connection, then disconnect and connect again.")
                              .arg(name));
}

void Worker::autoDetectSensor()
{
    if (!m_autoDetect)
        return;

    if ((m_clock->elapsedMs() - m_autoDetectStartMs) > 300000) {
        m_timeOutNote = true;
        m_autoDetectDone = true;
    }

    // The probes are written whatever the console's halt: the window's halt ends with the worker's.
    if (std::exchange(m_halt, false))
        Q_EMIT signalConsoleHaltReleased();
    m_readFlag = false;
    m_headerChanged = false;
    Q_EMIT signalEnableActions(false, 1);
    Q_EMIT signalReadUserSettingsDone();

    if (m_autoDetectStart) {
        Q_EMIT signalErrorLoggerWrite(
            QStringLiteral("msg Info : Worker : Auto Detect : started, ports to probe : %1")
                .arg(m_candidatePorts.isEmpty() ? QStringLiteral("none") : m_candidatePorts.join(QStringLiteral(", ")))
                .toUtf8());
        Q_EMIT setProgressBar(0, 3 * m_progressCount);
        m_autoDetectStart = false;
        m_readIndex = 0;
        m_autoDetectDone = false;
        m_answerSeen = false;
        m_portIndex = 0;
        m_baudIndex = 0;
        MoveToNxtSerialPortBaudRate();
        return;
    }

    if (m_autoDetectDone) {
        m_autoDetectDone = false;
        m_autoDetect = false;
        m_portIndex = 0;
        Q_EMIT setProgressBar(1, 3 * m_progressCount);
        Q_EMIT signalEnableActions(true, 1);
        QStringList found;
        for (qsizetype i = 0; i < m_foundPorts.size(); ++i)
            found << QStringLiteral("%1 at %2 baud").arg(m_foundPorts.at(i)).arg(m_foundBaudRates.value(i));
        Q_EMIT signalErrorLoggerWrite(
            (m_foundPorts.isEmpty()
                 ? QStringLiteral("msg Error : Worker : Auto Detect : Couldn't detect the IMU!.%1")
                       .arg(m_timeOutNote ? QStringLiteral(" (given up after 300 s)") : QString())
                 : QStringLiteral("msg Info : Worker : Auto Detect : done after %1 s, the IMU answers on %2")
                       .arg((m_clock->elapsedMs() - m_autoDetectStartMs) / 1000)
                       .arg(found.join(QStringLiteral(", "))))
                .toUtf8());
        if (!m_foundPorts.isEmpty()) {
            closeSerialPort();
            Q_EMIT signalAutoDetectSerialPortDone(m_foundPorts, m_foundBaudRates,
                                                  static_cast<int>((m_clock->elapsedMs() - m_autoDetectStartMs)));
        } else {
            closeSerialPort();
            Q_EMIT setProgressBar(-1, 0);
            Q_EMIT showMessageBox(QStringLiteral("Error"), QStringLiteral("Couldn't detect the IMU!."));
            m_timeOutNote = false;
        }
        return;
    }

    ++m_readIndex; // the probe counter
    if (m_readIndex > 3 || m_answerSeen) {
        ++m_baudIndex;
        m_readIndex = 0;
        MoveToNxtSerialPortBaudRate();
        return;
    }

    writeSerialData(GetCommands().at(0) + "\r\n");
    m_idleCount = setSleepDogValue_ms(500);
    ++m_probesSent;
    Q_EMIT setProgressBar(2, m_probesSent);
}

void Worker::MoveToNxtSerialPortBaudRate()
{
    closeSerialPort();

    if (m_baudIndex > 7 || m_answerSeen) {
        m_answerSeen = false;
        m_answerQueue.clear();
        m_rxBuffer.clear();
        m_readIndex = 0;
        m_baudIndex = 0;
        ++m_portIndex;
    }
    // Also covers an empty candidate list: the scan ends with nothing found.
    if (m_portIndex >= m_candidatePorts.size()) {
        m_autoDetectDone = true;
        return;
    }

    const int baud = BAUD_LIST.at(m_baudIndex);
    m_serial->setPortName(m_candidatePorts.at(m_portIndex));
    m_serial->setBaudRate(baud, QSerialPort::AllDirections);
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setStopBits(QSerialPort::OneStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);

    if (m_serial->open(QIODevice::ReadWrite)) {
        m_serialConnected = true;
        Q_EMIT signalActionsSetChecked(true, 2);
        Q_EMIT signalActionsSetChecked(false, 8);
        Q_EMIT signalEnableActions(false, 6);
        Q_EMIT showEthernetStatusMessage(m_serial->clear() ? QStringLiteral("Disconnected")
                                                           : QStringLiteral("Disconnected/Clear Error"));
        m_answerQueue.clear();
        m_rxBuffer.clear();
        m_readIndex = 0;
        m_idleCount = setSleepDogValue_ms(500);
        Q_EMIT enableAllButtons(false);
        Q_EMIT showStatusMessage(QStringLiteral("Detecting on %1 : %2, %3, %4, %5")
                                     .arg(m_candidatePorts.at(m_portIndex), QString::number(baud),
                                          QStringLiteral("8"), QStringLiteral("None"), QStringLiteral("1")));
    } else {
        m_answerSeen = true;
        closeSerialPort();
    }
}
