// The main window shell: construction, the worker thread and its wiring,
// shut-down, and the serial and Ethernet connection actions.
#include "mainwindow.h"

#include "console.h"
#include "dialogautodetect.h"
#include "dialogchart.h"
#include "dialogsensorchoice.h"
#include "eventlog.h"
#include "settingsdialog.h"
#include "shortcutguard.h"
#include "ui_mainwindow.h"
#include "worker.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QThread>
#include <QTransform>

namespace {

// Style shared by the buttons that setAllButtonsStyle lists: grey and rounded, turning darker on
// hover and darker still when pressed.
const char greyButtonSheet[] =
    "QPushButton {    border: none;    border-radius: 15px;    background-color: #D0D0D0;    color: black;    "
    "padding: 8px 16px;    font-weight: bold;}QPushButton:hover {    background-color: #B8B8B8;}"
    "QPushButton:pressed {    background-color: #A0A0A0;}"
    // A button that is off (halted, a write under way) must not look as if a
    // press would do something.
    "QPushButton:disabled {    color: #8A8A8A;}";

// The int weight is cast straight to QFont::Weight, so callers pass values of that enum, such as
// 400 for normal or 500 for medium.
QFont openSans(int points, int weight)
{
    QFont font(QStringLiteral("Open Sans"), points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The identity shown before a device has told its own.
FactorySettingsT unknownIdentity()
{
    FactorySettingsT identity;
    identity.serialNr = QStringLiteral("__ __ __ __");
    return identity;
}

} // namespace

// Steps run in a fixed order. The settings record is fetched before the chart dialog that reads
// its flags, and the worker is wired before its thread starts. The event log begins last, after
// which a store failure from earlier is written to it.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    factorysettings = unknownIdentity();
    // Parented to the window, so it is deleted with it. Its unwritable signal reaches
    // showEventLogFailure.
    m_eventLog = new EventLog(this);
    connect(m_eventLog, &EventLog::unwritable, this, &MainWindow::showEventLogFailure);
    ui = new Ui_MainWindow;
    // Made without a parent; adding it to the console layout further down reparents it into the
    // window.
    m_console = new Console(nullptr);
    m_displayInterval = 100;
    m_ledDivisor = 5;
    // This dialog and the two that follow have no parent; the destructor deletes each of them
    // itself.
    m_settingsDialog = new SettingsDialog(nullptr);
    m_autoDetectDialog = new DialogAutoDetect(nullptr);
    m_sensorChoiceDialog = new DialogSensorChoice(nullptr);

    ui->setupUi(this);
    // Sits in the tab bar's top-right corner and stays hidden until a settings note is shown.
    m_settingsNote = new QLabel(ui->tabWidget);
    m_settingsNote->setObjectName(QStringLiteral("labelSettingsNote"));
    m_settingsNote->setStyleSheet(QStringLiteral("QLabel { color: #b35900; }"));
    m_settingsNote->hide();
    ui->tabWidget->setCornerWidget(m_settingsNote, Qt::TopRightCorner);
    m_configureToolTip = ui->actionConfigure->toolTip();
    ui->action3D_Viewer->setEnabled(false);
    setupStatusGroupBox();

    // Replaces the default locale that main set before making the window. Widgets and number
    // formatting created after this use US English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setAllButtonsStyle(QString::fromLatin1(greyButtonSheet));

    // Brand logo
    ui->groupBoxLogo->setFlat(true);
    ui->groupBoxLogo->setContentsMargins(0, 0, 0, 0);
    // Made without a parent. Only the Pelmo Marine branch puts it into a layout, which parents it,
    // so the destructor deletes it only while it still has no parent.
    m_logo = new QLabel;
    if (s_deployVexlocp) {
        // the maker's own brand shows no logo
    } else if (s_deployForPelmoMarine) {
        m_logoLayout = new QGridLayout(ui->groupBoxLogo);
        m_logoLayout->setObjectName(QStringLiteral("gridLayoutLogo"));
        m_logoLayout->setSpacing(1);
        m_logoLayout->setContentsMargins(1, 0, 1, 0);
        m_logo->setObjectName(QStringLiteral("logo"));
        m_logo->setMaximumSize(200, 100);
        m_logo->setFrameShadow(QFrame::Sunken);
        m_logo->setPixmap(QPixmap(QStringLiteral(":/images/Pelmo Marine logo.png")));
        m_logo->setScaledContents(true);
        m_logo->setAlignment(Qt::AlignCenter);
        m_logo->setMargin(0);
        m_logo->setIndent(-1);
        m_logoLayout->addWidget(m_logo, 0, 0, 1, 1, Qt::AlignVCenter);
    } else if (s_deployTarnock) {
        ui->groupBoxLogo->hide();
    }

    // QT_POINTER_SIZE is in bytes, so a 64-bit build reads "Build <Qt version>.64-WIN".
    m_buildText = QStringLiteral("<center>Build %1.%2-WIN</center>")
                      .arg(QStringLiteral(QT_VERSION_STR), QString::number(QT_POINTER_SIZE * 8));

    // Weight 500 is QFont::Medium.
    const QFont statusFont = openSans(9, 500);
    progressBar->hide();
    ui->actionQuit->setEnabled(true);
    ui->actionConfigure->setEnabled(true);
    labelSerialPort->setText(QStringLiteral("<font color='Blue'> Serial Port </font>"));
    labelEthernet->setText(QStringLiteral("<font color='Blue'> Ethernet </font>"));
    setWindowTitle(tr("Trelvix"));

    showStatusMessage(tr("Disconnected"));
    showEthernetStatusMessage(tr("Disconnected"));
    for (QLabel *label : {labelSerialPort, labelSerialPortStatus, labelEthernet, labelEthernetStatus})
        label->setFont(statusFont);

    // Frames of the rotating data LED: quarter turns of the plain and the 45-degree LED.
    m_ledFrames.clear();
    // The transform accumulates across passes. Frames come out at 90, 180, 270 and 360 degrees,
    // each as a plain then a diagonal frame, eight in all, ending upright.
    QTransform turn;
    const QPixmap plain(QStringLiteral(":/images/green-led.png"));
    const QPixmap diagonal(QStringLiteral(":/images/green-led-45"));
    for (int i = 0; i < 4; ++i) {
        turn.rotate(90.0, Qt::ZAxis);
        m_ledFrames << plain.transformed(turn, Qt::SmoothTransformation);
        m_ledFrames << diagonal.transformed(turn, Qt::SmoothTransformation);
    }

    ui->verticalLayout_Console->addWidget(m_console);
    // Every button starts off; only a connected link turns them on.
    enableAllButtons(false);
    initActionsConnections();
    ui->tabWidget->setCurrentIndex(0);

    // Selectors
    for (QComboBox *box : {ui->RS232BaudRateBox, ui->RS422BaudRateBox, ui->GPSRS232BaudRateBox,
                           ui->comboBoxAuxRS422BaudRate})
        populateBaudRateComboBox(box);
    // Index 0, "custom", carries no data; each listed rate carries its Hz value as item data.
    ui->IMUfreqBox->addItem(tr("custom"));
    for (const int hz : {1, 2, 4, 5, 10, 20, 25, 50, 100})
        ui->IMUfreqBox->addItem(QString::number(hz), hz);
    ui->IMUfreqBox->setCurrentIndex(0);
    // Each output-port box gets its protocols followed by a final "unknown" entry, and that entry
    // is shown first.
    for (QComboBox *box : {ui->comboBoxPrt0Prtc, ui->comboBoxPrt1Prtc, ui->comboBoxPrt2Prtc, ui->comboBoxPrt3Prtc}) {
        initProtocolComboBox(box, 1);
        // Nothing is known of the ports' protocols before the device says, as
        // with their baud rates.
        box->addItem(tr("unknown"));
        box->setCurrentIndex(box->count() - 1);
    }
    initProtocolComboBox(ui->comboBoxEthProtocol, 2);
    ui->comboBoxEthTransporter->addItem(QStringLiteral("UDP"));
    ui->label_Protocol->setText(QStringLiteral("HEADER"));
    // Clearing and then disabling leaves every protocol parameter unticked and untouchable until
    // something re-enables them.
    on_pushButtonClearAllPrtParameters_clicked();
    EnableAllPrtParameters(false);

    // Ethernet fields
    ui->lineEditIMUUdpPort->setText(QStringLiteral("8088"));
    ui->lineEditLocalUdpPort->setText(QStringLiteral("8080"));
    ui->radioButtonDynamicIP->setChecked(false);
    ui->radioButtonDynamicIP->setEnabled(false);
    // The sensor's four IP fields start off, as does the dynamic-IP choice above.
    for (QLineEdit *edit : {ui->lineEditIMUIP4_3, ui->lineEditIMUIP4_2, ui->lineEditIMUIP4_1, ui->lineEditIMUIP4_0})
        edit->setEnabled(false);
    setupEdits();

    ui->lcdNumberHeave->display(QStringLiteral("0.00"));
    const QFont tabFont = openSans(12, 400);
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->tabWidget, ui->groupBoxSelectParameters, ui->groupBoxAngularMotion, ui->groupBoxLinearMotion,
             ui->groupBoxExtraParameters, ui->groupBoxOutputPrtActions, ui->groupBoxAngles, ui->groupBoxAngRate,
             ui->groupBoxLinearAcc, ui->groupBoxHeave, ui->groupBoxAngOffsets, ui->groupBoxFlags, ui->groupBoxFreq})
        w->setFont(tabFont);

    // Pages that the program does not offer
    for (const QString &title : {tr("Statistics"), tr("Heading")}) {
        // The walk goes backwards so that removing a tab does not shift the indices still to be
        // checked. Every tab with that title goes, not only the first.
        for (int i = ui->tabWidget->count() - 1; i >= 0; --i) {
            if (ui->tabWidget->tabText(i) == title) {
                ui->tabWidget->setTabEnabled(i, false);
                ui->tabWidget->removeTab(i);
            }
        }
    }

    QFont readoutFont(QStringLiteral("Source Code Pro"), 13);
    readoutFont.setWeight(QFont::Medium);
    for (QLabel *label : {ui->labelRoll, ui->labelPitch, ui->labelYaw, ui->labelRollRate, ui->labelPitchRate,
                          ui->labelYawRate, ui->labelAx, ui->labelAy, ui->labelAz}) {
        label->setFont(readoutFont);
        // The read-outs take a fixed size once they show values; kept at the left
        // of their box, their text stays where a stretched label shows it.
        label->parentWidget()->layout()->setAlignment(label, Qt::AlignLeft);
    }
    ui->lineEditCustomHeader->setMaxLength(8);
    // At most 8 characters, no whitespace, and no digit first; for example "ABC1" passes and
    // "1ABC" does not.
    ui->lineEditCustomHeader->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[^0-9\\s][^\\s]*$")), ui->lineEditCustomHeader));

    // m_settings comes from the settings dialog. The destructor nulls it right after deleting that
    // dialog, and nothing may use it after that point.
    m_settings = m_settingsDialog->settingsRecord();
    // A stored flag array shorter than 16 bits is replaced by 16 cleared bits, so bits 0 to 15 can
    // be indexed safely; the shorter array's values are lost.
    if (m_settings->DataDisplayFlag.size() < 16)
        m_settings->DataDisplayFlag = QBitArray(16);

    m_chartDialog = new DialogChart(nullptr);
    // The chart takes a copy of the flags; closeEvent copies the chart's flags back before saving.
    m_chartDialog->DataDisplayFlag = m_settings->DataDisplayFlag;
    m_chartDialog->SetupPlot();
    m_chartDialog->updateTheme(static_cast<ChartTheme>(m_settings->chartTheme));

    // A precise timer every m_displayInterval ms (100 here) delivers timer events to this window.
    // The destructor stops and deletes it.
    m_displayTimer = new QBasicTimer;
    m_displayTimer->start(m_displayInterval, Qt::PreciseTimer, this);

    for (QLabel *label : {ui->labelActivePortAux232, ui->labelActivePort422, ui->labelActivePortAux422,
                          ui->labelActivePort232, ui->labelCurrentActivePortIcon, ui->labelLinkStatus})
        initPortLabel(label);

    // The worker and its thread have no parent. The worker runs its slots in the thread once
    // moved, and the destructor frees both only after the thread has ended.
    m_worker = new Worker(nullptr);
    m_workerThread = new QThread(nullptr);
    m_worker->moveToThread(m_workerThread);
    // Wiring happens before start(), so no worker signal can be emitted before its slot is
    // connected.
    makeConnections();
    connectReplay();
    m_workerThread->start(QThread::HighPriority);

    // Filling the widgets is no edit of the user's; what they show is the device's until it reports.
    m_deviceValues = settingsOnScreen();
    m_pendingEdits = 0;

    m_eventLog->begin();
    // The store could not be written before the event log was open.
    if (!m_settingsDialog->unsavedTo().isEmpty())
        settingsNotSaved(m_settingsDialog->unsavedTo());
}

// Shut-down order: the worker stops in its own thread, the thread ends, the worker's last queued
// calls are delivered, and then the window's parts are freed.
MainWindow::~MainWindow()
{
    // The stop request of closeEvent is queued; make sure the worker has run it
    // (or runs it now, if the window was never closed) before its thread ends,
    // so its timer, sockets and port are released in their own thread.
    if (m_workerThread->isRunning())
        QMetaObject::invokeMethod(m_worker, &Worker::stopWorker, Qt::BlockingQueuedConnection);
    // quit and then wait, so the thread has fully ended before anything the worker might touch is
    // deleted.
    m_workerThread->quit();
    m_workerThread->wait();
    // What the worker said last (set commands that a halt held and did not
    // go, among others) reaches the window while it is whole, and the event
    // log before it closes.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    m_displayTimer->stop();
    delete m_displayTimer;
    delete m_settingsDialog;
    // Both pointers are nulled because m_settings points into the dialog just deleted.
    m_settingsDialog = nullptr;
    m_settings = nullptr;

    // The closing line is written while the event log, a child of the window, still exists.
    errorLoggerWrite("msg Info : From main : logger_file.close");
    delete ui;

    // With the thread ended nothing runs in it any more: free what the window
    // created without a parent.
    delete m_worker;
    delete m_workerThread;
    delete m_autoDetectDialog;
    delete m_sensorChoiceDialog;
    delete m_chartDialog;
    // A parented logo is deleted with groupBoxLogo, so only an unparented one is deleted here.
    if (!m_logo->parent())
        delete m_logo;
}

// The worker lives in another thread, so every connection between the window and the worker is
// queued, and each argument type must be known to Qt's meta-type system. The SIGNAL/SLOT strings
// are matched only at run time: a mismatch logs a warning and leaves the link absent. Names must
// therefore match the declarations letter for letter.
void MainWindow::makeConnections()
{
    QThread *const T = m_workerThread;
    Worker *const K = m_worker;
    SettingsDialog *const S = m_settingsDialog;
    DialogChart *const G = m_chartDialog;
    MainWindow *const W = this;

    connect(T, SIGNAL(finished()), T, SLOT(deleteLater()));

    // Window to worker
    connect(W, SIGNAL(signalSendUdpCmdDatagram(QString,QByteArray,uint32_t)), K, SLOT(sendUdpCmdDatagram(QString,QByteArray,uint32_t)));
    connect(W, SIGNAL(signalEthernetConnectTriggered(bool,QHostAddress,QHostAddress)), K, SLOT(EthernetConnectTriggered(bool,QHostAddress,QHostAddress)));
    connect(W, SIGNAL(signalStopWorker()), K, SLOT(stopWorker()));
    connect(W, SIGNAL(signalOpenSerialPort(UserSettingsType)), K, SLOT(openSerialPort(UserSettingsType)));
    connect(W, SIGNAL(signalRefreshSerialPort()), K, SLOT(refreshSerialPort()));
    connect(W, SIGNAL(signalCloseSerialPort()), K, SLOT(closeSerialPort()));
    connect(W, SIGNAL(signalReadUserSettings()), K, SLOT(readUserSettings()));
    connect(W, SIGNAL(signalStartDataLogging(bool,QString)), K, SLOT(startDataLogging(bool,QString)));
    connect(W, SIGNAL(signalConfigureSerialPortDone(bool)), K, SLOT(configureSerialPort(bool)));
    connect(W, SIGNAL(signalSetProtocolFormat(QByteArray,QString,uint8_t)), K, SLOT(getProtocolFormat(QByteArray,QString,uint8_t)));
    connect(W, SIGNAL(signalSetEtheProtocolFormat(uint8_t,uint8_t)), K, SLOT(getEthProtocolFormat(uint8_t,uint8_t)));
    connect(W, SIGNAL(signalSendIMUsettingsFlag(int,int,QString)), K, SLOT(getIMUsettingsFlag(int,int,QString)));
    connect(W, SIGNAL(signalResetUdpSocket(quint16)), K, SLOT(resetUdpSocketSlot(quint16)));
    connect(W, SIGNAL(signalScanVexloIMU(bool)), K, SLOT(scanVexloIMUSlot(bool)));
    connect(W, SIGNAL(signalConsoleHalt(bool)), K, SLOT(consoleHalt(bool)));
    connect(W, SIGNAL(signalSendSerialCmd(QString)), K, SLOT(sendSerialCmd(QString)));

    // Settings dialog
    connect(S, SIGNAL(signalUpdateChartTheme(ChartTheme)), G, SLOT(updateTheme(ChartTheme)));
    connect(S, SIGNAL(signalSetAutoDetect(QList<QString>,int)), K, SLOT(setAutoDetect(QList<QString>,int)));
    connect(S, SIGNAL(signalSetStatisticsTime(int)), K, SLOT(setStatisticsTime(int)));

    // Worker to window
    connect(K, SIGNAL(signalClearAllSetFalgs()), W, SLOT(clearAllSetFalgs()));
    connect(K, SIGNAL(setProgressBar(int,int)), W, SLOT(setProgressBar(int,int)));
    connect(K, SIGNAL(signalAutoDetectSerialPortDone(QList<QString>,QList<int>,int)), W, SLOT(autoDetectSerialPortDone(QList<QString>,QList<int>,int)));
    connect(K, SIGNAL(signalConfigureSerialPort()), W, SLOT(configureSerialPort()));
    connect(K, SIGNAL(showStatusMessage(QString)), W, SLOT(showStatusMessageSlot(QString)));
    connect(K, SIGNAL(showEthernetStatusMessage(QString)), W, SLOT(showEthernetStatusMessageSlot(QString)));
    connect(K, SIGNAL(workerSendMessage(QString,uint32_t,bool)), W, SLOT(displayWorkerMessage(QString,uint32_t,bool)));
    connect(K, SIGNAL(enableAllButtons(bool)), W, SLOT(enableAllButtonsSlot(bool)));
    connect(K, SIGNAL(signalEnableActions(bool,int)), W, SLOT(enableAllActionsSlot(bool,int)));
    connect(K, SIGNAL(signalActionsSetChecked(bool,int)), W, SLOT(actionsSetCheckedSlot(bool,int)));
    connect(K, SIGNAL(m_consoleDisplayData(QByteArray,int,bool)), W, SLOT(m_consoleDisplayData(QByteArray,int,bool)));
    connect(K, SIGNAL(m_consoleInsertPlainText(QByteArray)), W, SLOT(m_consoleInsertPlainText(QByteArray)));
    connect(K, SIGNAL(m_uiLineEditIMUUdpPortSetText(QString)), W, SLOT(m_uiLineEditIMUUdpPortSetText(QString)));
    connect(K, SIGNAL(m_uiLineEditLocalUdpPortSetText(QString)), W, SLOT(m_uiLineEditLocalUdpPortSetText(QString)));
    connect(K, SIGNAL(m_uiLineEditIMUIP4SetText(QList<QByteArray>)), W, SLOT(m_uiLineEditIMUIP4SetText(QList<QByteArray>)));
    connect(K, SIGNAL(m_uiLineEditDstIP4SetText(QList<QByteArray>)), W, SLOT(m_uiLineEditDstIP4SetText(QList<QByteArray>)));
    connect(K, SIGNAL(m_uiIMUfreqBoxSetIndex(QString)), W, SLOT(m_uiIMUfreqBoxSetIndex(QString)));
    connect(K, SIGNAL(m_uiBaudRateBoxSetIndex(int,QByteArray)), W, SLOT(m_uiBaudRateBoxSetIndex(int,QByteArray)));
    connect(K, SIGNAL(signalSetActivePrtId(int)), W, SLOT(setActivePrtId(int)));
    connect(K, SIGNAL(signalSetLinkStatus(int)), W, SLOT(setLinkStatus(int)));
    connect(K, SIGNAL(m_uiDoubleSpinBoxOffsetSetValue(int,double)), W, SLOT(m_uiDoubleSpinBoxOffsetSetValue(int,double)));
    connect(K, SIGNAL(doubleSpinBoxGaussSetValue(int,double)), W, SLOT(doubleSpinBoxGaussSetValue(int,double)));
    connect(K, SIGNAL(doubleSpinBoxNorthOffsetSetValue(double)), W, SLOT(doubleSpinBoxNorthOffsetSetValue(double)));
    connect(K, SIGNAL(signalProtocolHeaderSetText(QString,QString)), W, SLOT(protocolHeaderSetText(QString,QString)));
    connect(K, SIGNAL(EnableAllPrtParameters(bool)), W, SLOT(EnableAllPrtParameters(bool)));
    connect(K, SIGNAL(signalProcessIMUFlags(uint32_t)), W, SLOT(ProcessIMUFlags(uint32_t)));
    connect(K, SIGNAL(signalProcessProtocolParameters(OutputProtocolType,uint8_t)), W, SLOT(ProcessProtocolParameters(OutputProtocolType,uint8_t)));
    connect(K, SIGNAL(signalProcessEthProtocolParameters(uint16_t,uint16_t)), W, SLOT(ProcessEthProtocolParameters(uint16_t,uint16_t)));
    connect(K, SIGNAL(signalEnableSpecialHardwareFeature(FactorySettingsT)), W, SLOT(enableSpecialHardwareFeature(FactorySettingsT)));
    connect(K, SIGNAL(showMessageBox(QString,QString)), W, SLOT(showMessageBox(QString,QString)));
    connect(K, SIGNAL(signalDispalyOutputData(OutputDataType,OutputProtocolType)), W, SLOT(dispalyOutputData(OutputDataType,OutputProtocolType)));
    connect(K, SIGNAL(signalErrorLoggerWrite(QByteArray)), W, SLOT(errorLoggerWrite(QByteArray)));
    connect(K, SIGNAL(signalStartDataCapturing(bool)), W, SLOT(dataCapturingStatus(bool)));
    connect(K, SIGNAL(signalReadUserSettingsDone()), W, SLOT(readUserSettingsDone()));

    // Pointer-to-member connections from here on are checked when the code is built, unlike the
    // strings above.
    connect(K, &Worker::signalSubnetMismatch, W, &MainWindow::onSubnetMismatch);
    connect(K, &Worker::signalSerialBaudRateTaken, S, &SettingsDialog::takeBaudRate);
    connect(S, &SettingsDialog::signalSettingsNotSaved, W, &MainWindow::settingsNotSaved);
    connect(K, &Worker::signalSerialOpenFailed, W, &MainWindow::serialOpenFailed);
    connect(K, &Worker::signalSerialDeviceLost, W, &MainWindow::serialDeviceLost);
    connect(K, &Worker::signalSetCommandsNotSent, W, &MainWindow::setCommandsNotSent);
    connect(K, &Worker::signalSerialDeviceBack, W, &MainWindow::serialDeviceBack);
    connect(K, &Worker::signalConsoleHaltReleased, W, &MainWindow::consoleHaltReleased);
    connect(K, &Worker::signalOutputStale, W, &MainWindow::outputStale);
    connect(K, &Worker::signalEthernetSearching, W, &MainWindow::ethernetSearching);
    connect(K, &Worker::signalSensorChoice, W, &MainWindow::sensorChoice);
    // Both lambdas have the window as context and run in its thread, so they are called directly
    // at each emit. Every apply sent bumps m_appliesSent before the queued worker slot runs.
    connect(W, &MainWindow::signalSendIMUsettingsFlag, W, [W] { ++W->m_appliesSent; });
    connect(W, &MainWindow::signalSendUdpCmdDatagram, W, [W] { ++W->m_appliesSent; });
    connect(W, &MainWindow::signalSensorChosen, K, &Worker::chooseSensor);
    connect(K, &Worker::signalSettingsUnanswered, W, &MainWindow::settingsUnanswered);
}

void MainWindow::settingsNotSaved(const QString &fileName)
{
    errorLoggerWrite("msg Error : From main : settings not saved : " + QDir::toNativeSeparators(fileName).toUtf8());
}

// Copies the chart's display flags back before saveSettings so the save holds them. It then asks
// the worker to stop; the request is queued and the destructor waits for it. Finally it closes the
// compass and attitude views and accepts, so the window closes.
void MainWindow::closeEvent(QCloseEvent *event)
{
    errorLoggerWrite("msg Info : From main : closeEvent ");
    m_chartDialog->close();
    m_settings->DataDisplayFlag = m_chartDialog->DataDisplayFlag;
    m_settingsDialog->saveSettings();
    Q_EMIT signalStopWorker();
    m_compass.close();
    m_compass.destroy();
    m_attitude.close();
    m_attitude.destroy();
    event->accept();
}

// Accepted with no further handling; the event goes no further.
void MainWindow::moveEvent(QMoveEvent *event)
{
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    event->accept();
}

// A click on the window's background takes keyboard focus to the window itself, away from any edit
// field.
void MainWindow::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    setFocus(Qt::OtherFocusReason);
}

// Builds the status row by hand, with every widget a child of the status box. The row holds the
// serial label, LED and text, a progress bar, a separator, and the Ethernet label, LED and text.
void MainWindow::setupStatusGroupBox()
{
    QGroupBox *box = ui->groupBox_Status;
    box->setContentsMargins(0, 0, 0, 0);
    gridLayoutStatusGrpBox = new QGridLayout(box);
    gridLayoutStatusGrpBox->setObjectName(QStringLiteral("gridLayoutStatusGrpBox"));
    gridLayoutStatusGrpBox->setSpacing(1);
    gridLayoutStatusGrpBox->setContentsMargins(5, 0, 5, 0);

    labelSerialPort = new QLabel(box);
    labelSerialPort->setObjectName(QStringLiteral("labelSerialPort"));
    labelSerialPort->setMinimumSize(65, 25);
    labelSerialPort->setMaximumSize(66, 32);
    labelSerialPort->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelSerialPort->setMargin(2);

    auto makeLed = [box](const char *name) {
        auto *led = new QLabel(box);
        led->setObjectName(QLatin1String(name));
        // Both LEDs are fixed at 22 by 22 pixels and scale their frames to fit.
        led->setFixedSize(22, 22);
        led->setFrameShadow(QFrame::Sunken);
        led->setScaledContents(true);
        led->setAlignment(Qt::AlignCenter);
        led->setMargin(0);
        return led;
    };
    label_SerialLed = makeLed("label_SerialLed");

    labelSerialPortStatus = new QLabel(box);
    labelSerialPortStatus->setObjectName(QStringLiteral("labelSerialPortStatus"));
    labelSerialPortStatus->setMinimumSize(150, 25);
    labelSerialPortStatus->setMargin(2);

    progressBar = new QProgressBar(box);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMinimumWidth(200);
    progressBar->setMaximumWidth(350);
    progressBar->setValue(100);
    progressBar->setAlignment(Qt::AlignCenter);

    auto *line = new QFrame(box);
    line->setObjectName(QStringLiteral("line"));
    line->setMinimumSize(1, 22);
    line->setMaximumSize(2, 32);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);

    labelEthernet = new QLabel(box);
    labelEthernet->setObjectName(QStringLiteral("labelEthernet"));
    labelEthernet->setMinimumSize(56, 25);
    labelEthernet->setMaximumSize(60, 32);

    label_EthernetLed = makeLed("label_EthernetLed");

    labelEthernetStatus = new QLabel(box);
    labelEthernetStatus->setObjectName(QStringLiteral("labelEthernetStatus"));
    labelEthernetStatus->setMinimumSize(250, 25);
    labelEthernetStatus->setFrameShadow(QFrame::Plain);
    labelEthernetStatus->setMargin(2);

    // Columns 0 to 7 follow the list's order, so reordering the list moves the widgets.
    int column = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{labelSerialPort, label_SerialLed, labelSerialPortStatus,
                                                      progressBar, line, labelEthernet, label_EthernetLed,
                                                      labelEthernetStatus})
        gridLayoutStatusGrpBox->addWidget(w, 0, column++, 1, 1, Qt::AlignVCenter);
}

void MainWindow::initActionsConnections()
{
    connect(ui->actionConnect, &QAction::triggered, this, &MainWindow::serialPortConnectAction);
    connect(ui->actionInfoIMU, &QAction::triggered, this, &MainWindow::ImuFactoryInformation);
    connect(ui->actionConfigure, &QAction::triggered, this, &MainWindow::refreshSerialPort);
    connect(ui->actionHaltSerialPort, &QAction::triggered, this, &MainWindow::haltSerialPortAction);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::about);
    // Quit is in no toolbar: the window carries it so that Ctrl+Q reaches it,
    // and it closes the window by the usual close steps.
    addAction(ui->actionQuit);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    // Parented to the window, which deletes it.
    new DisabledShortcutGuard(this);
    // Enter in the command box sends, as the button does.
    connect(ui->lineEditCommand, &QLineEdit::returnPressed, ui->pushButtonSendCmd, &QPushButton::click);
}

void MainWindow::setAllButtonsStyle(const QString &sheet)
{
    for (QPushButton *button : {ui->pushButtonApplyChangesCompass, ui->pushButtonApplyChangesIMU,
                                ui->pushButtonApplyProtocol, ui->pushButtonApplyChangesIMUOutputSettings,
                                ui->pushButtonClearAllPrtParameters, ui->pushButtonSelectAllPrtParameters,
                                ui->pushButtonApplyChangesEthernet, ui->pushButtonSendCmd})
        button->setStyleSheet(sheet);
}

// ---------------------------------------------------------------------------
// Connections

void MainWindow::serialPortConnectAction()
{
    // Serial and Ethernet exclude each other, so any serial toggle first drops the Ethernet state.
    // By the time triggered fires, the check has already flipped, so checked means connect.
    ui->actionEthernetConnect->setChecked(false);
    showEthernetStatusMessage(tr("Disconnected"));
    clearAllSetFalgs();
    if (ui->actionConnect->isChecked()) {
        openSerialPort();
    } else {
        closeSerialPort();
        setActivePrtId(-1);
    }
    clearDataDisplay();
}

void MainWindow::openSerialPort()
{
    // With no port name, the check is undone and the mode reset to 0, so the action does not stay
    // pressed; the worker is never asked.
    if (m_settings->portName.isEmpty()) {
        ui->actionConnect->setChecked(false);
        QMessageBox::critical(this, tr("Error"), QStringLiteral("No Valid Port Name detected!."), QMessageBox::Ok);
        setConnectionMode(0);
        errorLoggerWrite("msg Error : From main : openSerialPort, portName not Valid");
        return;
    }

    // Whatever answers on this port tells its own identity; until then the
    // last device's is not shown as this one's.
    factorysettings = unknownIdentity();
    m_pendingEdits = 0; // the device's settings, read now, replace edits made before
    m_console->setEnabled(true);
    ui->actionConnect->setChecked(true);
    ui->actionConnect->setToolTip(QStringLiteral("Disconnect serial port"));
    // The settings travel by value through the queued signal, so later edits in the dialog do not
    // reach this open.
    Q_EMIT signalOpenSerialPort(m_settingsDialog->settings());
    // connectionMode is a bit set: 2 marks a serial link, 1 an Ethernet link, and 0 neither.
    // closeSerialPort and sensorChoice test these bits.
    setConnectionMode(2);
    errorLoggerWrite("msg Info : From main : opening SerialPort : " + m_settings->portName.toLatin1());
}

void MainWindow::takeClosedSerialState()
{
    m_console->setEnabled(false);
    ui->actionConnect->setChecked(false);
    setConnectionMode(0);
    enableAllButtons(false);
}

void MainWindow::closeSerialPort()
{
    // Every Ethernet connect and disconnect passes here: only a serial link
    // that was asked for is worth a line.
    const bool serialLink = connectionMode & 2;
    // Must come after the read above, because this call sets connectionMode to 0.
    takeClosedSerialState();
    showStatusMessage(tr("Disconnected"));
    ui->actionConnect->setToolTip(QStringLiteral("Connect to serial port"));
    Q_EMIT signalCloseSerialPort();
    if (serialLink)
        errorLoggerWrite("msg Info : From main : closing SerialPort : " + m_settings->portName.toLatin1());
}

// Each toggle first closes any serial link. Unchecked, it tells the worker to drop the link (with
// Any and Broadcast as addresses) and resets the window. Checked, it offers the IPv4 addresses of
// adapters that are up and not loopback.
void MainWindow::on_actionEthernetConnect_triggered()
{
    closeSerialPort();
    clearAllSetFalgs();

    if (!ui->actionEthernetConnect->isChecked()) {
        Q_EMIT signalEthernetConnectTriggered(false, QHostAddress(QHostAddress::Any),
                                              QHostAddress(QHostAddress::Broadcast));
        showEthernetStatusMessage(tr("Disconnected"));
        enableAllButtons(false);
        ui->actionEthernetConnect->setChecked(false);
        setConnectionMode(0);
        clearDataDisplay();
        return;
    }

    QList<QNetworkAddressEntry> candidates;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                candidates << entry;
        }
    }

    QNetworkAddressEntry chosen;
    bool cancelled = false;
    // With no adapter there is an error; with exactly one, it is used without asking; with
    // several, the user picks one in the auto-detect dialog.
    if (candidates.isEmpty()) {
        QMessageBox::critical(this, tr("Error"), QStringLiteral("Couldn't detect any network interfaces."),
                              QMessageBox::Ok);
    } else if (candidates.size() == 1) {
        chosen = candidates.first();
    } else {
        m_autoDetectDialog->SetupListWidgetItems(candidates);
        m_autoDetectDialog->move(pos() + QPoint(100, 100));
        m_autoDetectDialog->exec();
        // Any row outside 0 to size-1 counts as a cancelled choice.
        const int row = m_autoDetectDialog->chosenRow;
        if (row >= 0 && row < candidates.size())
            chosen = candidates.at(row);
        else
            cancelled = true;
    }

    // A default-made entry has a null IP, so this branch covers no adapter at all as well as a
    // cancelled choice.
    if (chosen.ip().isNull()) {
        // A choice the user cancelled is no error.
        if (!cancelled)
            QMessageBox::critical(this, tr("Error"), QStringLiteral(" Error Msg 1514, Not valid IP Entry."),
                                  QMessageBox::Ok);
        // Nothing was connected: the action must not stay pressed as if it were.
        ui->actionEthernetConnect->setChecked(false);
    } else {
        // As on a serial port: the sensor found on this adapter tells its own identity.
        factorysettings = unknownIdentity();
        m_pendingEdits = 0;
        // The worker gets the adapter's own IP and its broadcast address.
        Q_EMIT signalEthernetConnectTriggered(true, chosen.ip(), chosen.broadcast());
        setConnectionMode(1);
        setActivePrtId(-1);
        m_console->setEnabled(true);
    }
    clearDataDisplay();
}

// Answers the worker's signalSensorChoice. The worker always gets a reply through
// signalSensorChosen, which is empty when Ethernet is no longer the mode, the dialog is cancelled,
// or no row is selected.
void MainWindow::sensorChoice(QList<SensorSeen> sensors)
{
    // The link may have ended while this call was queued; reply empty without showing the dialog.
    if (!(connectionMode & 1)) {
        Q_EMIT signalSensorChosen(QString());
        return;
    }
    m_sensorChoiceDialog->setSensors(sensors, lastLinkedSensor());
    m_sensorChoiceDialog->move(pos() + QPoint(100, 100));
    const bool accepted = m_sensorChoiceDialog->exec() == QDialog::Accepted;
    const QString serial = accepted ? m_sensorChoiceDialog->chosenSerial() : QString();
    Q_EMIT signalSensorChosen(serial);
    if (!serial.isEmpty())
        return;
    errorLoggerWrite("msg Info : From main : Ethernet : no sensor chosen, the link ends");
    // Nothing linked: the Ethernet link ends as its own switch-off ends it.
    if (connectionMode & 1) {
        ui->actionEthernetConnect->setChecked(false);
        on_actionEthernetConnect_triggered();
    }
}

namespace {
const QString LastSensorKey = QStringLiteral("ethernet/lastSensorSerialNumber");
}

// Reads the key under the same organisation and application names that rememberLinkedSensor
// writes. A missing key gives an empty string, so the dialog falls back to its first row.
QString MainWindow::lastLinkedSensor()
{
    return QSettings(QStringLiteral("Vexlo_IMU_TERMINAL"), QStringLiteral("IMU_Configuration"))
        .value(LastSensorKey)
        .toString();
}

void MainWindow::rememberLinkedSensor(const QString &serialNumber)
{
    QSettings store(QStringLiteral("Vexlo_IMU_TERMINAL"), QStringLiteral("IMU_Configuration"));
    // Writes only when the serial has changed, sparing a store write on every link.
    if (store.value(LastSensorKey).toString() != serialNumber)
        store.setValue(LastSensorKey, serialNumber);
}

void MainWindow::refreshSerialPort()
{
    Q_EMIT signalRefreshSerialPort();
}

// Runs at the worker's request and opens the settings dialog modally, filled with port parameters
// and port info. It then sends whether settings were applied and resets that flag, so the next run
// starts from false.
void MainWindow::configureSerialPort()
{
    // The worker has ended both links before it asked for this.
    ui->actionEthernetConnect->setChecked(false);
    showEthernetStatusMessage(tr("Disconnected"));
    setConnectionMode(0);
    clearAllSetFalgs();

    m_settingsDialog->fillPortsParameters();
    m_settingsDialog->fillPortsInfo();
    m_settingsDialog->move(pos() + QPoint(75, 75));
    m_settingsDialog->exec();

    Q_EMIT signalConfigureSerialPortDone(m_settingsDialog->settingsApplied);
    m_settingsDialog->settingsApplied = false;
}

void MainWindow::autoDetectSerialPortDone(QList<QString> ports, QList<int> baudRates, int elapsedMs)
{
    // Elapsed time is shown in whole seconds; for example, 2500 ms shows as 2.
    m_autoDetectDialog->SetupListWidgetItems(ports, baudRates, static_cast<unsigned>(elapsedMs / 1000));
    m_autoDetectDialog->move(pos() + QPoint(100, 100));
    m_autoDetectDialog->exec();

    const int row = m_autoDetectDialog->chosenRow;
    // The row must be valid in both lists. The choice is saved before openSerialPort, whose
    // port-name check then sees it.
    if (row >= 0 && row < ports.size() && row < baudRates.size()) {
        m_settings->portName = ports.at(row);
        m_settings->baudRate = baudRates.at(row);
        m_settingsDialog->saveSettings();
        openSerialPort();
    } else {
        setConnectionMode(0);
    }
    // The progress bar gives its place back to the serial status text whether or not a port was
    // chosen.
    progressBar->hide();
    labelSerialPortStatus->show();
}

void MainWindow::showMessageBox(QString title, QString text)
{
    QMessageBox::critical(this, title, text, QMessageBox::Ok);
}

void MainWindow::onSubnetMismatch(QString sensorIp, QString adapterIp, QString netmask)
{
    // The worker reports each link's sensor found outside the subnet: warn
    // once about each mismatch, but not again about the one just warned of.
    const QStringList mismatch{sensorIp, adapterIp, netmask};
    // QStringList compares element by element, so only a repeat of all three values is skipped;
    // any change warns again and is remembered.
    if (mismatch == m_subnetWarned)
        return;
    m_subnetWarned = mismatch;
    QMessageBox::warning(this, tr("Network Configuration"),
                         tr("Subnet mismatch detected!\n\nSensor IP: %1\nAdapter IP: %2 / %3\n\n"
                            "Commands will be sent via broadcast.\nEvery sensor on the network would take an Apply sent so;\n"
                            "while another sensor is seen, Applies are refused.\n"
                            "For best reliability, reconfigure the sensor IP\n"
                            "or add a matching IP to your network adapter.")
                             .arg(sensorIp, adapterIp, netmask),
                         QMessageBox::Ok);
}
