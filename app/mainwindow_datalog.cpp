// The main window's data-log tools: a replay of a recorded log through the
// receive path in place of a link, and the export of its decoded values as CSV.
#include "logchoicedialog.h"
#include "mainwindow.h"

#include <QStyle>
#include "replaybar.h"
#include "ui_mainwindow.h"
#include "worker.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <thread>

namespace {

// The filter for both open dialogs: the three log extensions first, then any file, the two kept
// apart by the double semicolon that Qt file dialogs read as a list; it passes through tr so a
// translation can replace it.
const char LogFilter[] = "Data logs (*.txt *.dat *.csv);;All files (*)";

} // namespace

// Wires the replay round trip: the window asks the worker through its own signals, the worker
// answers with started, position, failed and stopped, and the bar's controls feed the same
// signals. Must run once m_worker exists, since every worker connection names it.
void MainWindow::connectReplay()
{
    // Icons, not their long texts, on the toolbar: with the texts the
    // toolbar no longer fits the window and Read IMU Settings is pushed
    // into its overflow menu.
    ui->actionReplayDataLog->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    ui->actionExportDecodedValues->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Made without a parent; addWidget hands it to the toolbar.
    m_replayBar = new ReplayBar;
    m_replayToolBar = new QToolBar(tr("Replay"), this);
    m_replayToolBar->setObjectName(QStringLiteral("replayToolBar"));
    m_replayToolBar->setMovable(false);
    m_replayToolBar->addWidget(m_replayBar);
    addToolBar(Qt::BottomToolBarArea, m_replayToolBar);
    // Hidden until the worker reports a started replay; replayStopped hides it again.
    m_replayToolBar->hide();
    m_replayEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Off until replayStarted, so Escape is not taken from the rest of the window while nothing
    // plays.
    m_replayEscape->setEnabled(false);
    connect(m_replayEscape, &QShortcut::activated, this, &MainWindow::endReplay);

    // If the worker lives in another thread these calls are queued, so the window changes no
    // replay state until the worker's answer comes back.
    connect(this, &MainWindow::signalStartReplay, m_worker, &Worker::startReplay);
    connect(this, &MainWindow::signalPauseReplay, m_worker, &Worker::pauseReplay);
    connect(this, &MainWindow::signalReplaySpeed, m_worker, &Worker::setReplaySpeed);
    connect(this, &MainWindow::signalSeekReplay, m_worker, &Worker::seekReplay);
    connect(this, &MainWindow::signalStopReplay, m_worker, &Worker::stopReplay);
    connect(m_worker, &Worker::signalReplayStarted, this, &MainWindow::replayStarted);
    connect(m_worker, &Worker::signalReplayPosition, this, &MainWindow::replayPosition);
    connect(m_worker, &Worker::signalReplayFailed, this, &MainWindow::replayFailed);
    connect(m_worker, &Worker::signalReplayStopped, this, &MainWindow::replayStopped);
    // Pause, speed and seek go straight on to the worker; only the end request passes through
    // endReplay, which drops it when nothing plays.
    connect(m_replayBar, &ReplayBar::pauseToggled, this, &MainWindow::signalPauseReplay);
    connect(m_replayBar, &ReplayBar::speedChanged, this, &MainWindow::signalReplaySpeed);
    connect(m_replayBar, &ReplayBar::seekRequested, this, &MainWindow::signalSeekReplay);
    connect(m_replayBar, &ReplayBar::endRequested, this, &MainWindow::endReplay);
}

// Empty when no replay name is stored; applyReplayState takes the empty text to mean there is
// nothing to do.
QString MainWindow::replayText() const
{
    return m_link.replaying.isEmpty() ? QString() : tr("Replaying %1").arg(m_link.replaying);
}

// Greys out every control that would send to a device or start a log, and gives each the replay
// text as its tooltip so the reason shows on hover.
void MainWindow::applyReplayState()
{
    const QString why = replayText();
    if (why.isEmpty())
        return;
    // A replay writes nowhere and records nothing.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->pushButtonSendCmd, ui->pushButtonApplyChangesIMU,
                                                       ui->pushButtonApplyProtocol,
                                                       ui->pushButtonApplyChangesIMUOutputSettings,
                                                       ui->pushButtonApplyChangesEthernet}) {
        w->setEnabled(false);
        w->setToolTip(why);
    }
    ui->actionReadSettings->setEnabled(false);
    // Keeps the action's own name in the tooltip, e.g. "Read IMU Settings (Replaying run.dat)".
    ui->actionReadSettings->setToolTip(tr("Read IMU Settings (%1)").arg(why));
    for (QAction *action : {ui->actionConnect, ui->actionEthernetConnect, ui->actionConfigure,
                            ui->actionDataLogging, ui->actionSelectFile, ui->actionReplayDataLog}) {
        action->setEnabled(false);
        action->setToolTip(why);
    }
}

// Opens the log and lets prepareExport read it with the given options. Each failure is shown in a
// message box under the caller's title and yields nullopt, so callers only test for a value; only
// a Written status counts as success.
std::optional<datalog::ExportResult> MainWindow::readDataLog(const QString &path, datalog::ExportOptions options,
                                                             const QString &title)
{
    QFile log(path);
    // A folder is refused before open and given its own reason instead of open's error string.
    if (QFileInfo(path).isDir() || !log.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, title,
                              tr("Cannot read %1: %2")
                                  .arg(path, QFileInfo(path).isDir() ? tr("it is a folder") : log.errorString()));
        return std::nullopt;
    }
    const datalog::ExportResult prepared = datalog::prepareExport(log, options);
    // Unreadable concerns the file and names its full path; any other status but Written concerns
    // the content and names the file alone.
    if (prepared.status == datalog::ExportResult::Unreadable) {
        QMessageBox::critical(this, title, tr("Cannot read %1: %2").arg(path, prepared.message));
        return std::nullopt;
    }
    if (prepared.status != datalog::ExportResult::Written) {
        QMessageBox::critical(this, title, tr("%1: %2").arg(QFileInfo(path).fileName(), prepared.message));
        return std::nullopt;
    }
    return prepared;
}

// The menu path to a replay: refused while one runs or is starting, and while a link is open. The
// log is read once with default options, and the choice dialog then supplies protocol and
// frequency.
void MainWindow::on_actionReplayDataLog_triggered()
{
    const QString title = tr("Replay data log");
    // m_replayStarting covers the time between the request and the worker's answer.
    if (isReplaying() || m_replayStarting)
        return;
    if (connectionMode != 0) {
        QMessageBox::information(this, title, tr("Disconnect first: a replay takes the place of the link."));
        return;
    }
    const QString path = QFileDialog::getOpenFileName(this, title, QString(), tr(LogFilter));
    if (path.isEmpty())
        return;
    const std::optional<datalog::ExportResult> prepared = readDataLog(path, {}, title);
    if (!prepared)
        return;
    LogChoiceDialog choice(path, *prepared, this);
    choice.setWindowTitle(title);
    // Accepted with no protocol chosen counts as cancelled.
    if (choice.exec() != QDialog::Accepted || !choice.protocol())
        return;
    startReplay(path, prepared->kind, *choice.protocol(), choice.frequency());
}

// The same replay without dialogs: the kind comes from the file's first DetectionBytes bytes, and
// a protocol name other than "auto" is looked up for that kind; with "auto" or an empty name the
// protocol stays unset and prepareExport is left to settle it.
void MainWindow::replayFromCommandLine(const QString &path, const QString &protocolName, double frequency,
                                       const QByteArray &customFormat, const QByteArray &customHeader)
{
    const QString title = tr("Replay data log");
    datalog::ExportOptions options;
    options.frequency = frequency;
    QFile log(path);
    // If the file cannot be opened here, the options keep only the frequency and readDataLog
    // reports the failure.
    if (log.open(QIODevice::ReadOnly)) {
        options.kind = datalog::detectKind(log.read(datalog::DetectionBytes));
        if (!protocolName.isEmpty() && protocolName.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0)
            options.protocol = datalog::protocolByName(protocolName, *options.kind, customFormat, customHeader);
    }
    const std::optional<datalog::ExportResult> prepared = readDataLog(path, options, title);
    if (prepared)
        startReplay(path, prepared->kind, *prepared->protocol, prepared->frequency);
}

void MainWindow::startReplay(const QString &path, datalog::LogKind kind, const datalog::LogProtocol &protocol,
                             double frequency)
{
    // Checked again because the command-line path reaches here without the menu's checks.
    if (isReplaying() || connectionMode != 0)
        return;
    // Set before the emit so a second request is refused until replayStarted or replayFailed
    // clears it.
    m_replayStarting = true;
    // Decides which status bar the position reports go to.
    m_replayEthernet = kind == datalog::LogKind::Ethernet;
    // The data log is not written while a recorded one plays.
    if (ui->actionDataLogging->isChecked())
        on_actionDataLogging_triggered(false);
    // The format goes as exactly four raw bytes and the header as Latin-1 text.
    Q_EMIT signalStartReplay(path, m_replayEthernet, protocol.value,
                             QByteArray(reinterpret_cast<const char *>(protocol.format), 4),
                             QString::fromLatin1(protocol.header), frequency);
}

// Answer to a successful start: clears the starting flag, empties the read-outs so no value from
// before shows as recorded, and stores the file name that replayText goes by.
void MainWindow::replayStarted(QString path, qint64 total)
{
    m_replayStarting = false;
    m_replayPath = path;
    clearDataDisplay();
    changeLink([&path](LinkState &s) {
        s.replaying = QFileInfo(path).fileName();
        s.replayAtEnd = false;
    });
    m_replayEscape->setEnabled(true);
    m_replayBar->begin(QFileInfo(path).fileName(), total);
    m_replayToolBar->show();
    // Reports sample 0 at once so the status bar is right before the first sample arrives.
    replayPosition(0, total);
    errorLoggerWrite("msg Info : From main : replay started : " + path.toUtf8());
}

void MainWindow::replayPosition(qint64 sample, qint64 total)
{
    // Reports that arrive after replayStopped has cleared the state are dropped.
    if (!isReplaying())
        return;
    m_replayBar->setPosition(sample, total);
    // Played to its end, the log shows its last values: not a stream that goes on.
    const bool atEnd = total > 0 && sample >= total;
    // The link state changes only when the flag flips, not on every report.
    if (atEnd != m_link.replayAtEnd)
        changeLink([atEnd](LinkState &s) { s.replayAtEnd = atEnd; });
    const QString text = atEnd ? tr("%1 : end of the log, sample %2 of %3").arg(replayText()).arg(sample).arg(total)
                               : tr("%1 : sample %2 of %3").arg(replayText()).arg(sample).arg(total);
    if (m_replayEthernet)
        showEthernetStatusMessage(text);
    else
        showStatusMessage(text);
}

// Clears the flag so a new replay can be asked for; nothing else was changed, since replayStarted
// never ran.
void MainWindow::replayFailed(QString path, QString reason)
{
    m_replayStarting = false;
    errorLoggerWrite("msg Error : From main : replay not started : " + path.toUtf8() + " : " + reason.toUtf8());
    QMessageBox::critical(this, tr("Replay data log"),
                          tr("Cannot replay %1: %2").arg(QFileInfo(path).fileName(), reason));
}

// Serves Escape and the bar's end button; the teardown waits for the worker's stopped signal.
void MainWindow::endReplay()
{
    if (isReplaying())
        Q_EMIT signalStopReplay();
}

// A second stopped signal does nothing once the state is cleared. The actions that
// applyReplayState disabled are restored here by hand with their usual tooltips.
void MainWindow::replayStopped(QString path)
{
    if (!isReplaying())
        return;
    m_replayToolBar->hide();
    m_replayEscape->setEnabled(false);
    m_replayPath.clear();
    changeLink([](LinkState &s) {
        s.replaying.clear();
        s.replayAtEnd = false;
    });
    // Back as a window without a link has them.
    ui->actionDataLogging->setEnabled(true);
    ui->actionDataLogging->setToolTip(QStringLiteral("start data logging"));
    // File choice stays off while logging goes on.
    ui->actionSelectFile->setEnabled(!m_logging);
    ui->actionSelectFile->setToolTip(QStringLiteral("select file"));
    ui->actionReplayDataLog->setEnabled(true);
    ui->actionReplayDataLog->setToolTip(tr("Play a data log through the window as it was received (Ctrl+R)"));
    showStatusMessage(tr("Disconnected"));
    showEthernetStatusMessage(tr("Disconnected"));
    clearDataDisplay();
    errorLoggerWrite("msg Info : From main : replay ended : " + path.toUtf8());
}

// The log is read twice: once with default options so the choice dialog knows what it holds, then
// with the chosen kind, protocol and frequency to prepare the export itself.
void MainWindow::on_actionExportDecodedValues_triggered()
{
    const QString title = tr("Export decoded values");
    const QString logPath = QFileDialog::getOpenFileName(this, title, QString(), tr(LogFilter));
    if (logPath.isEmpty())
        return;
    const std::optional<datalog::ExportResult> detected = readDataLog(logPath, {}, title);
    if (!detected)
        return;
    LogChoiceDialog choice(logPath, *detected, this);
    choice.setWindowTitle(title);
    if (choice.exec() != QDialog::Accepted || !choice.protocol())
        return;
    datalog::ExportOptions options;
    options.kind = detected->kind;
    options.protocol = choice.protocol();
    options.frequency = choice.frequency();
    const std::optional<datalog::ExportResult> prepared = readDataLog(logPath, options, title);
    if (!prepared)
        return;
    const QFileInfo info(logPath);
    // Suggests the log's own name beside it: /data/run.2.dat gives /data/run.2.csv, as
    // completeBaseName keeps all before the last dot.
    const QString csvPath = QFileDialog::getSaveFileName(this, title, info.path() + QLatin1Char('/')
                                                                          + info.completeBaseName()
                                                                          + QStringLiteral(".csv"),
                                                         tr("CSV Files (*.csv)"));
    if (csvPath.isEmpty())
        return;
    const datalog::ExportResult result = exportDataLog(logPath, csvPath, *prepared);
    switch (result.status) {
    case datalog::ExportResult::Written:
        QMessageBox::information(this, title, tr("%1: %2").arg(QFileInfo(csvPath).fileName(),
                                                               datalog::summaryLine(result)));
        break;
    // A cancel by the user is no error and shows nothing.
    case datalog::ExportResult::Cancelled:
        break;
    default:
        QMessageBox::critical(this, title, tr("%1: %2").arg(info.fileName(), result.message));
        break;
    }
}

// Runs exportLog on its own thread while a local event loop keeps the window live and polls every
// 20 ms. It returns only after the join, so the thread's references to these locals stay valid
// throughout.
datalog::ExportResult MainWindow::exportDataLog(const QString &logPath, const QString &csvPath,
                                                const datalog::ExportResult &prepared)
{
    QProgressDialog progress(tr("Exporting %1...").arg(QFileInfo(logPath).fileName()), tr("Cancel"), 0, 1000, this);
    progress.setWindowTitle(tr("Export decoded values"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only if the export takes more than half a second.
    progress.setMinimumDuration(500);
    progress.setValue(0);

    // The export runs beside the window, which shows its progress and takes
    // a cancel; they share only atomics, and the result after the join. The
    // CSV file appears only when the export is whole.
    std::atomic_bool cancel{false};
    std::atomic_bool done{false};
    std::atomic_int permille{0};
    // Starts as the prepared result, so a failed open keeps its other fields and changes only
    // status and message.
    datalog::ExportResult result = prepared;
    std::thread exporter([&] {
        QFile log(logPath);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // or cancelled export leaves an existing CSV as it was.
        QSaveFile csv(csvPath);
        if (!log.open(QIODevice::ReadOnly)) {
            result.status = datalog::ExportResult::Unreadable;
            result.message = log.errorString();
        } else if (!csv.open(QIODevice::WriteOnly)) {
            result.status = datalog::ExportResult::Unwritable;
            result.message = csv.errorString();
        } else {
            result = datalog::exportLog(
                log, csv, prepared,
                [&permille](qint64 read, qint64 total) { permille = total > 0 ? int(read * 1000 / total) : 0; },
                &cancel);
            if (result.status != datalog::ExportResult::Written) {
                csv.cancelWriting();
            } else if (!csv.commit()) {
                result.status = datalog::ExportResult::Unwritable;
                result.message = csv.errorString();
            }
        }
        // Set last, after commit or cancel, so the poll quits only once result is final.
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        // Also catches a cancel that the canceled signal has not yet delivered.
        if (progress.wasCanceled())
            cancel = true;
        if (done) {
            loop.quit();
            return;
        }
        // Capped at 999, since reaching the maximum of 1000 would let the dialog reset itself
        // while the thread may still be committing.
        progress.setValue(qMin(permille.load(), 999));
    });
    connect(&progress, &QProgressDialog::canceled, &loop, [&cancel] { cancel = true; });
    poll.start(20);
    loop.exec();
    // Joined before result is read, so the thread's last write to it is complete.
    exporter.join();
    // Hides the dialog before the caller shows its own message.
    progress.reset();
    return result;
}
