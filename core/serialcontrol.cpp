// The worker's side of the serial link: connect, disconnect, the one write
// path, a lost device and its return, and auto-detection. The port and the
// link's state are SerialLink's.
#include "answertags.h"
#include "ethernetlink.h"
#include "worker.h"

#include "portaccess.h"

#include <QDebug>

#include <utility>

bool Worker::writeSerialData(const QByteArray &data, bool logged)
{
    // A replay is the link while it runs: nothing goes to a port.
    if (m_halt || m_replay || !m_serialLink->write(data))
        return false;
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
    m_statisticsTime = settings.statisticsTime;
    // Whatever the last link awaited, this one awaits its own stream.
    m_liveness->reset();
    m_baudChange = BaudChange();

    if (m_serialLink->open(settings)) {
        Q_EMIT signalActionsSetChecked(false, 4);
        Q_EMIT signalActionsSetChecked(true, 2);
        m_answerQueue.clear();
        m_headerChanged = true;
        m_linkMode = 2;
        m_passAnswered = false;
        m_passCommandsSent = 0;
        holdPasses();
        m_readPass->start(ReadPass::Tell::Busy);
    } else {
        m_linkMode = 0;
        const QString name = settings.portName;
        QSerialPort *port = m_serialLink->port();
        const QString reason = port->errorString();
        Q_EMIT signalErrorLoggerWrite(
            QStringLiteral("msg Error : Worker : openSerialPort : cannot open %1 : %2").arg(name, reason).toUtf8());
        Q_EMIT showStatusMessage(QStringLiteral("Open error"));
        // The window took the Connect press as a link; give it back its
        // disconnected controls.
        Q_EMIT signalActionsSetChecked(false, 2);
        Q_EMIT signalEnableActions(true, 4);
        Q_EMIT signalSerialOpenFailed(name);
        const QString advice = portaccess::openFailureAdvice(
            port->error(), name, portaccess::deviceAccess(portaccess::deviceFileOf(name)));
        Q_EMIT showMessageBox(QStringLiteral("Error Message"), reason + QStringLiteral("\r\n") + advice);
    }
}

void Worker::closeSerialPort()
{
    flushHandOver();
    m_rxBuffer.clear();
    m_baudChange = BaudChange();
    m_liveness->reset();
    // Set commands still held (by a halt) were meant for this link's device.
    m_setBurst->drop();
    m_linkMode = 0;
    Q_EMIT signalActionsSetChecked(false, 6);
    Q_EMIT signalEnableActions(!m_autoDetect, 4);
    Q_EMIT enableAllButtons(false);
    // Also ends the waiting for a lost device.
    m_serialLink->close();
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
    if (m_autoDetect)
        m_readPass->finish(ReadPass::Tell::Nothing);
    else if (applied && !m_readPass->isOn())
        m_readPass->start();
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
    if (error == QSerialPort::NoError || !m_autoDetect)
        return;
    // The scan leaves the port at its next step; a probed port that vanished
    // is released by the link.
    m_answerSeen = true;
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        m_rxBuffer.clear();
}

void Worker::serialDeviceLost(const QString &portName)
{
    m_rxBuffer.clear();
    m_baudChange = BaudChange();
    // Its stream ended with it: the loss says more than a silence would.
    m_liveness->reset();
    holdPasses();
    Q_EMIT signalSerialDeviceLost(portName);
    Q_EMIT showMessageBox(QStringLiteral("Critical Error"),
                          QStringLiteral("The device on %1 was lost: it was unplugged, switched off or its port "
                                         "was closed.\r\nIts port is opened again as soon as it is back; "
                                         "Disconnect stops the waiting.")
                              .arg(portName));
}

void Worker::serialDeviceBack()
{
    // Maybe it was restarted, or another device is on the path: read it again.
    m_rxBuffer.clear();
    m_answerQueue.clear();
    m_headerChanged = true;
    m_passAnswered = false;
    m_passCommandsSent = 0;
    m_liveness->reset();
    holdPasses();
    m_readPass->start(ReadPass::Tell::Busy);
    Q_EMIT signalSerialDeviceBack(m_serialLink->name());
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
    holdPasses();
    m_headerChanged = false;
    Q_EMIT signalEnableActions(false, 1);
    m_readPass->finish(ReadPass::Tell::Done);

    if (m_autoDetectStart) {
        Q_EMIT signalErrorLoggerWrite(
            QStringLiteral("msg Info : Worker : Auto Detect : started, ports to probe : %1")
                .arg(m_candidatePorts.isEmpty() ? QStringLiteral("none") : m_candidatePorts.join(QStringLiteral(", ")))
                .toUtf8());
        Q_EMIT setProgressBar(0, 3 * m_progressCount);
        m_autoDetectStart = false;
        m_probeCount = 0;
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

    ++m_probeCount;
    if (m_probeCount > 3 || m_answerSeen) {
        ++m_baudIndex;
        m_probeCount = 0;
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
        m_probeCount = 0;
        m_baudIndex = 0;
        ++m_portIndex;
    }
    // Also covers an empty candidate list: the scan ends with nothing found.
    if (m_portIndex >= m_candidatePorts.size()) {
        m_autoDetectDone = true;
        return;
    }

    if (m_serialLink->openForDetection(m_candidatePorts.at(m_portIndex), BAUD_LIST.at(m_baudIndex))) {
        Q_EMIT signalActionsSetChecked(true, 2);
        Q_EMIT signalActionsSetChecked(false, 8);
        Q_EMIT signalEnableActions(false, 6);
        Q_EMIT showEthernetStatusMessage(m_serialLink->port()->clear() ? QStringLiteral("Disconnected")
                                                                 : QStringLiteral("Disconnected/Clear Error"));
        m_answerQueue.clear();
        m_rxBuffer.clear();
        m_probeCount = 0;
        m_idleCount = setSleepDogValue_ms(500);
        Q_EMIT enableAllButtons(false);
    } else {
        m_answerSeen = true;
        closeSerialPort();
    }
}
