// The window's one record of the link (what was asked for, what the worker
// reports of it, the console's halt) and the one function that sets the
// controls, the LEDs and the stale looks of the data from it.
#include "mainwindow.h"

#include "console.h"
#include "dialogchart.h"
#include "ui_mainwindow.h"

#include <QLabel>

#include <utility>

void MainWindow::applyLinkState()
{
    const LinkState &s = m_link;
    const bool serial = s.connectionMode & 2;
    const bool ethernet = s.connectionMode & 1;
    // Nothing reaches a lost device, halted or not.
    const bool lost = serial && !s.lostPort.isEmpty();
    const QString lostText = tr("Device lost on %1: waiting for it to come back").arg(s.lostPort);
    const bool searching = ethernet && s.searching;

    // The worker holds the writes off until it has read the device (a port
    // that does not answer is read again and again), and while it sends
    // settings to it.
    const QString busyText = s.buttonsAllowed        ? QString()
                             : s.connectionMode == 0 ? tr("Not connected: there is no IMU to write to")
                             : searching             ? tr("The link is looking for the sensor")
                                                     : tr("The IMU's settings are being read or sent: wait for its answers");
    // A halted console keeps off what would write to the serial port, as the
    // worker writes nothing there while halted.
    const QString sendOff = lost       ? lostText
                            : s.halted ? tr("Terminal window halted: commands are not sent")
                                       : busyText;
    ui->pushButtonSendCmd->setEnabled(s.buttonsAllowed && serial && sendOff.isEmpty());
    ui->pushButtonSendCmd->setToolTip(sendOff);
    // Settings go out as datagrams on Ethernet, which a halt does not stop.
    const QString applyOff =
        lost ? lostText : (s.halted && serial) ? tr("Terminal window halted: settings are not sent") : busyText;
    for (QPushButton *button : {ui->pushButtonApplyChangesIMU, ui->pushButtonApplyProtocol,
                                ui->pushButtonApplyChangesIMUOutputSettings, ui->pushButtonApplyChangesEthernet}) {
        button->setEnabled(s.buttonsAllowed && applyOff.isEmpty());
        button->setToolTip(applyOff);
    }
    ui->pushButtonSelectAllPrtParameters->setEnabled(s.buttonsAllowed);
    ui->pushButtonClearAllPrtParameters->setEnabled(s.buttonsAllowed);

    // A read writes its get commands to the serial port like a typed command.
    const QString readOff = s.connectionMode == 0    ? tr("Not connected: there is no IMU to read")
                            : lost                   ? lostText
                            : (s.halted && serial)   ? tr("Terminal window halted: settings are not read")
                            : searching              ? tr("The link is looking for the sensor: its settings are read once "
                                                          "it is found")
                                                     : QString();
    ui->actionReadSettings->setEnabled(readOff.isEmpty());
    ui->actionReadSettings->setToolTip(readOff.isEmpty() ? tr("Read IMU Settings")
                                                         : tr("Read IMU Settings (%1)").arg(readOff));

    // The worker turns the actions off while it probes ports; the serial
    // settings cannot change under a serial link that was asked for.
    ui->actionConnect->setEnabled(!s.connectOff);
    ui->actionEthernetConnect->setEnabled(!s.ethernetConnectOff && s.ethernetHardware);
    ui->actionHaltSerialPort->setEnabled(!s.haltOff);
    ui->actionConfigure->setEnabled(!s.configureOff && !serial);
    ui->actionConfigure->setToolTip(serial ? tr("%1 (disconnect the serial port first)").arg(m_configureToolTip)
                                           : m_configureToolTip);

    applyReplayState();

    showReadoutsStale(readoutsStaleText());
    m_attitude.setStale(instrumentStaleText(s.attitudeCarried, tr("Roll and pitch are not in the sensor's output")));
    m_compass.setStale(instrumentStaleText(s.headingCarried, tr("The heading is not in the sensor's output")));

    // The charts draw no line across a time without data: a stream that
    // stopped, a lost device, a search, a link ended or begun.
    const bool flowing = (s.connectionMode != 0 || !s.replaying.isEmpty()) && !s.stale && !s.replayAtEnd && !lost && !searching;
    if (std::exchange(m_dataFlowing, flowing) && !flowing && m_chartDialog)
        m_chartDialog->streamStopped();

    // A logging LED turned last while data arrived shows the link's own
    // colour again once they stop.
    if (!activeLinkLive()) {
        if (m_serialLedTurned)
            label_SerialLed->setPixmap(QPixmap(m_serialLedImage));
        if (m_ethernetLedTurned)
            label_EthernetLed->setPixmap(QPixmap(m_ethernetLedImage));
        m_serialLedTurned = m_ethernetLedTurned = false;
    }
}

bool MainWindow::activeLinkLive() const
{
    const LinkState &s = m_link;
    if (s.stale)
        return false;
    if (s.connectionMode & 2)
        return s.serialStatusLive && s.lostPort.isEmpty();
    if (s.connectionMode & 1)
        return s.ethernetStatusLive && !s.searching;
    return false;
}

QString MainWindow::readoutsStaleText() const
{
    const LinkState &s = m_link;
    if ((s.connectionMode & 2) && !s.lostPort.isEmpty())
        return tr("Device lost on %1: the last values received").arg(s.lostPort);
    // A read of the user's that nothing answered says more than a stream
    // that stopped with it.
    if ((s.connectionMode & 1) && !s.unanswered.isEmpty())
        return s.unanswered;
    if (s.stale)
        return tr("No data since %1: the last values received").arg(s.staleSince);
    if (s.replayAtEnd)
        return tr("End of %1: the last values replayed").arg(s.replaying);
    return QString();
}

QString MainWindow::instrumentStaleText(bool carried, const QString &notCarried) const
{
    const LinkState &s = m_link;
    if (!s.instrumentsHoldValues)
        return tr("No data");
    if ((s.connectionMode & 2) && !s.lostPort.isEmpty())
        return tr("Device lost on %1: the last values received").arg(s.lostPort);
    // Its fields are written from the sample all the same (as empty, 0): not
    // values the sensor sent, and said so, whether the stream goes on or not.
    if (!carried)
        return notCarried;
    if (s.stale)
        return tr("No data since %1: the last values received").arg(s.staleSince);
    if (s.replayAtEnd)
        return tr("End of %1: the last values replayed").arg(s.replaying);
    return QString();
}

void MainWindow::setConnectionMode(int mode)
{
    changeLink([mode](LinkState &s) {
        // A device without an Ethernet port keeps Ethernet Connect off only
        // while the link to it stands: the next sensor may have one.
        if (s.connectionMode != mode)
            s.ethernetHardware = true;
        s.connectionMode = mode;
        s.lostPort.clear();
        s.searching = false;
        // The new link's stream has not stopped; the old one's is no more.
        s.stale = false;
        s.staleSince.clear();
    });
}

void MainWindow::enableAllButtons(bool on)
{
    changeLink([on](LinkState &s) { s.buttonsAllowed = on; });
}

void MainWindow::enableAllButtonsSlot(bool on)
{
    enableAllButtons(on);
}

// Actions named by the worker's mask bits: 0x1 connect, Ethernet connect and
// halt; 0x2 connect; 0x4 configure; 0x8 Ethernet connect (checked state only).
void MainWindow::enableAllActionsSlot(bool on, int mask)
{
    changeLink([on, mask](LinkState &s) {
        if (mask & 0x3)
            s.connectOff = !on;
        if (mask & 0x1)
            s.ethernetConnectOff = s.haltOff = !on;
        if (mask & 0x4)
            s.configureOff = !on;
    });
}

void MainWindow::actionsSetCheckedSlot(bool on, int mask)
{
    if (mask & 0x3)
        ui->actionConnect->setChecked(on);
    if (mask & 0x9)
        ui->actionEthernetConnect->setChecked(on);
    if (mask & 0x1)
        ui->actionHaltSerialPort->setChecked(on);
    if (mask & 0x4)
        ui->actionConfigure->setChecked(on);
    // An unchecked Connect offers to connect, whatever the status text says.
    if (!on && (mask & 0x3))
        ui->actionConnect->setToolTip(QStringLiteral("Connect to serial port"));
    changeLink([this](LinkState &s) { s.halted = ui->actionHaltSerialPort->isChecked(); });
}

void MainWindow::haltSerialPortAction()
{
    const bool halt = ui->actionHaltSerialPort->isChecked();
    m_console->setHalt(halt);
    Q_EMIT signalConsoleHalt(halt);
    changeLink([halt](LinkState &s) { s.halted = halt; });
}

void MainWindow::consoleHaltReleased()
{
    if (!ui->actionHaltSerialPort->isChecked())
        return;
    ui->actionHaltSerialPort->setChecked(false);
    haltSerialPortAction();
}

void MainWindow::outputStale(bool stale, QString since)
{
    changeLink([stale, &since](LinkState &s) {
        s.stale = stale;
        s.staleSince = stale ? since : QString();
    });
}

void MainWindow::settingsUnanswered(QString text)
{
    changeLink([&text](LinkState &s) { s.unanswered = text; });
    // Short beside the tabs, whose titles need the room; the whole of it on hover.
    m_settingsNote->setText(text.isEmpty() ? QString() : tr("From the last answer"));
    m_settingsNote->setToolTip(text.isEmpty() ? QString() : tr("%1: the values shown are from its last answer").arg(text));
    m_settingsNote->setVisible(!text.isEmpty());
}

void MainWindow::serialOpenFailed(QString)
{
    // The request found no port: nothing may go on treating it as a link
    // (data-logging indicator, send button, the editor). The worker's own
    // status text says why.
    if (connectionMode & 2)
        takeClosedSerialState();
}

void MainWindow::serialDeviceLost(QString portName)
{
    // The link stands until the user ends it, but nothing reaches the device:
    // the controls that would write to it are off, the data shown are old.
    if (!(connectionMode & 2))
        return;
    changeLink([&portName](LinkState &s) { s.lostPort = portName; });
}

void MainWindow::serialDeviceBack(QString)
{
    // Its port is open again and its settings are being read.
    changeLink([](LinkState &s) { s.lostPort.clear(); });
}

void MainWindow::ethernetSearching(bool searching)
{
    changeLink([searching](LinkState &s) { s.searching = searching; });
}
