// Status texts and LEDs, the enabling of actions and buttons on the worker's
// request, the event log's lines, and the data-logging and view actions.
#include "mainwindow.h"

#include "dialogchart.h"
#include "eventlog.h"
#include "settingsdialog.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimerEvent>

#include <algorithm>
#include <utility>

namespace {

// Picks the LED image and action tooltip for a status text.
struct StatusLook
{
    const char *led;
    bool disconnected;
    bool live; // green: the link works
};

StatusLook statusLook(const QString &text)
{
    if (text.contains(QLatin1String("Disconnected")))
        return {":/images/red-led.png", true, false};
    if (text.contains(QLatin1String("Connected")))
        return {":/images/green-led.png", false, true};
    return {":/images/orange-led.png", false, false};
}

} // namespace

void MainWindow::showStatusMessage(const QString &text)
{
    labelSerialPortStatus->setText(text);
    const StatusLook look = statusLook(text);
    m_serialLedImage = QLatin1String(look.led);
    m_serialLedTurned = false;
    label_SerialLed->setPixmap(QPixmap(m_serialLedImage));
    ui->actionConnect->setToolTip(look.disconnected ? QStringLiteral("Connect to serial port")
                                                    : QStringLiteral("Disconnect serial port"));
    changeLink([&look](LinkState &s) { s.serialStatusLive = look.live; });
}

QString MainWindow::ethernetStatusShown(const QString &text) const
{
    // The linked sensor by its serial number: with several on one network
    // the address alone does not say which it is.
    const QString connected = QStringLiteral("Connected");
    const QString &serial = factorysettings.serialNr;
    // Before the sensor has told its number the window holds a placeholder.
    const bool told = !serial.isEmpty() && std::all_of(serial.cbegin(), serial.cend(), [](QChar c) { return c.isDigit(); });
    if (!(connectionMode & 1) || !told || !text.startsWith(connected))
        return text;
    return tr("Connected to SN %1").arg(factorysettings.serialNr) + text.mid(connected.size());
}

void MainWindow::showEthernetStatusMessage(const QString &text)
{
    m_ethernetStatusText = text;
    labelEthernetStatus->setText(ethernetStatusShown(text));
    const StatusLook look = statusLook(text);
    m_ethernetLedImage = QLatin1String(look.led);
    m_ethernetLedTurned = false;
    label_EthernetLed->setPixmap(QPixmap(m_ethernetLedImage));
    ui->actionEthernetConnect->setToolTip(look.disconnected ? QStringLiteral("Connect Ethernet")
                                                            : QStringLiteral("Disconnect Ethernet"));
    setLinkStatus(look.live ? 1 : 0);
    changeLink([&look](LinkState &s) { s.ethernetStatusLive = look.live; });
}

void MainWindow::showStatusMessageSlot(QString text)
{
    showStatusMessage(text);
}

void MainWindow::showEthernetStatusMessageSlot(QString text)
{
    showEthernetStatusMessage(text);
}

void MainWindow::setLinkStatus(int status)
{
    ui->labelLinkStatus->setPixmap(
        QPixmap(status ? QStringLiteral(":/images/green-led.png") : QStringLiteral(":/images/gray-led.png")));
}

void MainWindow::setProgressBar(int mode, int value)
{
    switch (mode) {
    case 0:
        labelSerialPortStatus->hide();
        progressBar->setValue(0);
        progressBar->setRange(0, value);
        progressBar->show();
        break;
    case 1:
    case 2:
        progressBar->setValue(value);
        break;
    case -1:
        progressBar->hide();
        labelSerialPortStatus->show();
        break;
    default:
        break;
    }
}

// The worker's reports that a data log file could not be opened or written;
// the report is kept for the message the user gets with its answer.
static const char dataLogOpenFailure[] = "msg Error : Worker : startDataLogging : cannot open ";
static const char dataLogWriteFailure[] = "msg Error : Worker : data log : cannot write ";

void MainWindow::errorLoggerWrite(QByteArray message)
{
    if (message.startsWith(dataLogOpenFailure) || message.startsWith(dataLogWriteFailure))
        m_dataLogFailure = QString::fromUtf8(message);
    m_eventLog->write(message);
}

void MainWindow::setEventLogDirectory(const QString &dir)
{
    EventLog::setDirectory(dir);
}

QString MainWindow::eventLogDirectory()
{
    return EventLog::directory();
}

QString MainWindow::eventLogPath() const
{
    return m_eventLog->path();
}

// The event log's lines are lost: shown at the bottom of the window.
void MainWindow::showEventLogFailure(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("labelEventLogFailure"));
    statusBar()->addPermanentWidget(label, 1);
    statusBar()->show();
}

void MainWindow::timerEvent(QTimerEvent *event)
{
    event->accept();
    rotateLabel();
}

// The green file name that the active link's status text carries while logging.
static QString dataLogSuffix(const QString &fileName)
{
    return MainWindow::tr("<font color=green>, %1</font>").arg(QFileInfo(fileName).fileName());
}

void MainWindow::rotateLabel()
{
    if (!m_logging || connectionMode == 0)
        return;
    if (++m_ledTicks <= m_ledDivisor)
        return;
    m_ledTicks = 0;

    QLabel *led = nullptr;
    QLabel *status = nullptr;
    bool *turned = nullptr;
    if (connectionMode & 2) {
        led = label_SerialLed;
        status = labelSerialPortStatus;
        turned = &m_serialLedTurned;
    } else if (connectionMode & 1) {
        led = label_EthernetLed;
        status = labelEthernetStatus;
        turned = &m_ethernetLedTurned;
    } else {
        return;
    }
    // The LED turns only while data arrive: written to the log or not, a
    // silent, lost or searching link keeps the colour its status gives it.
    if (activeLinkLive()) {
        led->setPixmap(m_ledFrames.at(m_ledFrame % m_ledFrames.size()));
        ++m_ledFrame;
        *turned = true;
    }
    if (!status->text().contains(QFileInfo(m_settings->fileName).fileName()))
        status->setText(status->text() + dataLogSuffix(m_settings->fileName));
}

void MainWindow::dataCapturingStatus(bool on)
{
    m_logging = on;
    ui->actionSelectFile->setEnabled(!on);

    QLabel *status = (connectionMode & 2) ? labelSerialPortStatus : (connectionMode & 1) ? labelEthernetStatus : nullptr;
    if (status) {
        const QString suffix = dataLogSuffix(m_settings->fileName);
        status->setText(on ? status->text() + suffix : status->text().remove(suffix));
    }

    // A refused start: the action must not go on claiming that data are recorded.
    const QString failure = std::exchange(m_dataLogFailure, QString());
    if (!on && ui->actionDataLogging->isChecked()) {
        ui->actionDataLogging->setChecked(false);
        ui->actionDataLogging->setToolTip(QStringLiteral("start data logging"));
        reportDataLogFailure(failure);
    }
}

// failure: the worker's event-log line about the data log, or empty.
void MainWindow::reportDataLogFailure(const QString &failure)
{
    const QString &file = m_settings->fileName;
    const bool writeFailed = failure.startsWith(QLatin1String(dataLogWriteFailure));
    QString reason = failure.mid(int(qstrlen(writeFailed ? dataLogWriteFailure : dataLogOpenFailure)));
    if (reason.startsWith(file + QStringLiteral(" : ")))
        reason.remove(0, file.size() + 3);
    if (failure.isEmpty()) {
        reason = tr("unknown error");
        errorLoggerWrite("msg Error : From main : data capturing not started : " + file.toLatin1());
    }
    const QString text = writeFailed ? tr("Data logging is off: the file %1 cannot be written (%2).")
                                     : tr("Data logging is off: the file %1 cannot be opened (%2).");
    QMessageBox::warning(this, tr("Warning"), text.arg(file, reason), QMessageBox::Ok);
}

void MainWindow::on_actionSelectFile_triggered()
{
    // The file chosen before, or a new one in a folder that exists: the
    // documents folder is missing in a fresh home, and the dialog cannot
    // start in a folder that is not there.
    QFileInfo start(m_settings->fileName);
    if (!start.exists()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        start = QFileInfo(QDir(folder), QStringLiteral("untitled.txt"));
    }

    // Data logging always appends: an existing file is continued, so there
    // is nothing to replace and nothing to ask about.
    QFileDialog dialog(this, tr("Data log file (an existing file is continued, not replaced)"), QString(), QString());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("Data Files (*.dat)"),
                           QStringLiteral("CSV Files (*.csv)")});
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        m_settings->fileName = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
        m_settingsDialog->saveSettings();
    } else {
        QMessageBox::warning(this, tr("Warning"), tr("No file selected!"), QMessageBox::Ok);
    }
}

void MainWindow::on_actionDataLogging_triggered(bool checked)
{
    // Logging asked for before any file was chosen: ask for one now.
    if (checked && m_settings->fileName.isEmpty())
        on_actionSelectFile_triggered();

    const QString &file = m_settings->fileName;
    if (checked && file.isEmpty()) {
        ui->actionDataLogging->setChecked(false);
        ui->actionDataLogging->setToolTip(QStringLiteral("start data logging"));
        errorLoggerWrite("msg Error : From main : on_actionDataLogging_triggered file name is Empty");
        Q_EMIT signalStartDataLogging(false, file);
    } else if (checked) {
        ui->actionDataLogging->setChecked(true);
        ui->actionDataLogging->setToolTip(QStringLiteral("stop data logging"));
        errorLoggerWrite("msg Info : From main : start data capturing : " + file.toLatin1());
        Q_EMIT signalStartDataLogging(true, file);
    } else {
        ui->actionDataLogging->setChecked(false);
        ui->actionDataLogging->setToolTip(QStringLiteral("start data logging"));
        errorLoggerWrite("msg Info : From main : stop data capturing : " + file.toLatin1());
        Q_EMIT signalStartDataLogging(false, file);
    }
}

void MainWindow::on_actionChartViewer_triggered()
{
    if (!m_chartDialog->activeStatus) {
        m_chartDialog->move(pos() + QPoint(10, 10));
        m_chartDialog->show();
        m_chartDialog->raise();
        m_chartDialog->setActiveStatus(true);
    } else {
        m_chartDialog->raise();
    }
}

// Opens an instrument window at its place: the usual spot, or beside the
// other instrument when that one is already open there, so neither hides the other.
static void showInstrument(QWindow &window, const QWindow &other, const QPoint &spot)
{
    if (!window.isVisible()) {
        if (other.isVisible())
            window.setFramePosition(other.frameGeometry().topRight() + QPoint(11, 0));
        else
            window.setPosition(spot);
        window.show();
    }
    window.raise();
}

void MainWindow::on_actionHeading_triggered()
{
    showInstrument(m_compass, m_attitude, pos() + QPoint(50, 100));
}

void MainWindow::on_actionAttitudeMeter_triggered()
{
    showInstrument(m_attitude, m_compass, pos() + QPoint(50, 100));
}
