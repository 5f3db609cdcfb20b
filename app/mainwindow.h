// The main window: the form, the worker thread and all window-worker wiring,
// the connection actions, the live display and the settings editor's slots.
#ifndef TRELVIX_MAINWINDOW_H
#define TRELVIX_MAINWINDOW_H

#include "attitudemeter.h"
#include "common.h"
#include "datalogexport.h"
#include "ecompass.h"
#include "ethdatagram.h"
#include "sensorroster.h"

#include <QBasicTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPixmap>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class Console;
class DialogAutoDetect;
class DialogSensorChoice;
class DialogChart;
class EventLog;
class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QShortcut;
class QToolBar;
class ReplayBar;
class QThread;
class SettingsDialog;
class Ui_MainWindow;
class Worker;

// Appends the eight baud-rate items and "unknown" to a selector and selects the last item.
void populateBaudRateComboBox(QComboBox *combo);

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Folder of the event log (see EventLog); the tests point it at a
    // temporary folder before a window is built.
    static void setEventLogDirectory(const QString &dir);
    static QString eventLogDirectory();
    // Path of the event log of this window (set by the constructor).
    QString eventLogPath() const;

    // Read-only views for the tests and the screenshot tool.
    Worker *worker() const { return m_worker; }
    QThread *workerThread() const { return m_workerThread; }
    SettingsDialog *settingsDialog() const { return m_settingsDialog; }
    DialogAutoDetect *autoDetectDialog() const { return m_autoDetectDialog; }
    DialogSensorChoice *sensorChoiceDialog() const { return m_sensorChoiceDialog; }
    DialogChart *chartDialog() const { return m_chartDialog; }
    Console *console() const { return m_console; }
    UserSettingsType *userSettings() const { return m_settings; }
    int linkRequest() const { return connectionMode; }
    const eCompass &compassWindow() const { return m_compass; }
    const AttitudeMeter &attitudeWindow() const { return m_attitude; }
    const QString &buildText() const { return m_buildText; }

    void setupStatusGroupBox();
    void initActionsConnections();
    void setAllButtonsStyle(const QString &sheet);

    // Status strip and buttons
    void showStatusMessage(const QString &text);
    void showEthernetStatusMessage(const QString &text);
    void enableAllButtons(bool on);
    void rotateLabel();

    // Live display
    void updateDataDisplay(OutputDataType sample, unsigned char *dataFlg);
    void clearDataDisplay();
    QList<QWidget *> readouts() const;

    // Settings editor
    void initProtocolComboBox(QComboBox *combo, int mask);
    void initProtocolComboBox(QComboBox *combo, const QList<QPair<int, QString>> &items);
    void configProtocols(uint32_t value, QComboBox *combo);
    QByteArray CheckProtocolChanges(QComboBox *combo);
    void initPortLabel(QLabel *label);
    uint8_t getActivePortId() const { return m_activePortId; }
    uint32_t GetIMUFlagsValue();
    void ApplyChangesIMU(int initial);
    void ApplyProtocolChanges();
    void ApplyEthernetSettings(uint tab);
    // Data logs. A replay plays a log through the receive path in place of
    // a link (the worker answers with replayStarted or replayFailed);
    // endReplay returns the window to its disconnected state.
    void startReplay(const QString &path, datalog::LogKind kind, const datalog::LogProtocol &protocol,
                     double frequency);
    // A replay named on the command line: detection fills what is not given.
    void replayFromCommandLine(const QString &path, const QString &protocolName, double frequency,
                               const QByteArray &customFormat = {}, const QByteArray &customHeader = {});
    void endReplay();
    bool isReplaying() const { return !m_replayPath.isEmpty(); }
    ReplayBar *replayBar() const { return m_replayBar; }
    // Exports a prepared log as CSV into csvPath, showing progress with a
    // way to cancel; the CSV file appears only whole.
    datalog::ExportResult exportDataLog(const QString &logPath, const QString &csvPath,
                                        const datalog::ExportResult &prepared);

    // Test hook: the link state as the connection actions would leave it.
    void setLinkRequestForTest(int mode) { setConnectionMode(mode); }

Q_SIGNALS:
    // The sensor chosen between several by serial number; empty: none.
    void signalSensorChosen(QString serialNumber);
    void signalSendUdpCmdDatagram(QString ip, QByteArray datagram, uint32_t flags);
    void signalEthernetConnectTriggered(bool on, QHostAddress local, QHostAddress broadcast);
    void signalStopWorker();
    void signalOpenSerialPort(UserSettingsType settings);
    void signalRefreshSerialPort();
    void signalCloseSerialPort();
    void signalReadUserSettings();
    void signalStartDataLogging(bool start, QString fileName);
    void signalConfigureSerialPortDone(bool applied);
    void signalSetProtocolFormat(QByteArray format, QString header, uint8_t port);
    void signalSetEtheProtocolFormat(uint8_t prt, uint8_t transporter);
    void signalSendIMUsettingsFlag(int mask, int tab, QString values);
    void signalResetUdpSocket(quint16 port);
    void signalScanVexloIMU(bool scan);
    void signalConsoleHalt(bool halt);
    void signalSendSerialCmd(QString text);
    void signalStartReplay(QString path, bool ethernet, quint32 value, QByteArray format, QString header,
                           double frequency);
    void signalPauseReplay(bool paused);
    void signalReplaySpeed(int speed);
    void signalSeekReplay(qint64 sample);
    void signalStopReplay();

public Q_SLOTS:
    // Connections
    void serialPortConnectAction();
    void openSerialPort();
    void closeSerialPort();
    void on_actionEthernetConnect_triggered();
    void refreshSerialPort();
    void configureSerialPort();
    void autoDetectSerialPortDone(QList<QString> ports, QList<int> baudRates, int elapsedMs);
    // The worker could not open the port asked for.
    void serialOpenFailed(QString portName);
    // The device of the serial link is gone until it is back or the user disconnects.
    void serialDeviceLost(QString portName);
    void serialDeviceBack(QString portName);
    // The worker ended the console's halt (auto-detection writes its probes).
    void consoleHaltReleased();
    // The sensor's stream has stopped since that time, or (false) arrives again.
    void outputStale(bool stale, QString since);
    // The Ethernet link looks for its sensor, or (false) has one or has ended.
    void ethernetSearching(bool searching);
    void showMessageBox(QString title, QString text);
    void onSubnetMismatch(QString sensorIp, QString adapterIp, QString netmask);
    // Several sensors answered Connect Ethernet: the user chooses one.
    void sensorChoice(QList<SensorSeen> sensors);
    // A read nothing answered (text says so), or (empty) answered again.
    void settingsUnanswered(QString text);

    // Status, event log and data logging
    void showStatusMessageSlot(QString text);
    void showEthernetStatusMessageSlot(QString text);
    void setLinkStatus(int status);
    void setProgressBar(int mode, int value);
    void enableAllButtonsSlot(bool on);
    void enableAllActionsSlot(bool on, int mask);
    void actionsSetCheckedSlot(bool on, int mask);
    void errorLoggerWrite(QByteArray message);
    void dataCapturingStatus(bool on);
    void on_actionChartViewer_triggered();
    void on_actionHeading_triggered();
    void on_actionAttitudeMeter_triggered();
    void on_actionSelectFile_triggered();
    void on_actionDataLogging_triggered(bool checked);

    // Live display and console
    void dispalyOutputData(OutputDataType sample, OutputProtocolType record);
    void m_consoleDisplayData(QByteArray data, int type, bool flag);
    void m_consoleInsertPlainText(QByteArray data);
    void haltSerialPortAction();
    void on_actionClear_triggered();
    void on_pushButtonSendCmd_clicked();
    void displayWorkerMessage(QString text, uint32_t code, bool flag);

    // Data logs: replay and export
    void on_actionReplayDataLog_triggered();
    void on_actionExportDecodedValues_triggered();
    void replayStarted(QString path, qint64 total);
    void replayPosition(qint64 sample, qint64 total);
    void replayFailed(QString path, QString reason);
    void replayStopped(QString path);

    // Information boxes
    void ImuFactoryInformation();
    void about();

    // Settings editor: edits, applies and the device's answers
    void clearAllSetFalgs();
    void readUserSettingsDone();
    void setCommandsNotSent(uint32_t mask);
    void on_actionReadSettings_triggered();
    void on_pushButtonApplyChangesIMU_clicked();
    void on_pushButtonApplyChangesEthernet_clicked();
    void on_pushButtonApplyChangesIMUOutputSettings_clicked();
    void on_pushButtonApplyChangesCompass_clicked();
    void on_pushButtonApplyProtocol_clicked();
    void on_pushButtonSelectAllPrtParameters_clicked();
    void on_pushButtonClearAllPrtParameters_clicked();
    void on_RS232BaudRateBox_currentIndexChanged(int index);
    void on_RS422BaudRateBox_currentIndexChanged(int index);
    void on_GPSRS232BaudRateBox_currentIndexChanged(int index);
    void on_comboBoxAuxRS422BaudRate_currentIndexChanged(int index);
    void on_comboBoxPrt0Prtc_currentIndexChanged(int index);
    void on_comboBoxPrt1Prtc_currentIndexChanged(int index);
    void on_comboBoxPrt2Prtc_currentIndexChanged(int index);
    void on_comboBoxPrt3Prtc_currentIndexChanged(int index);
    void on_comboBoxEthProtocol_currentIndexChanged(int index);
    void on_IMUfreqBox_currentIndexChanged(int index);
    void on_IMUfreqBox_editTextChanged(const QString &text);
    void on_checkBoxInvRoll_stateChanged(int state);
    void on_checkBoxInvPitch_stateChanged(int state);
    void on_checkBoxInvYaw_stateChanged(int state);
    void on_checkBoxInvHv_stateChanged(int state);
    void on_checkBoxPositiveYaw_stateChanged(int state);
    void on_doubleSpinBoxRof_editingFinished();
    void on_doubleSpinBoxRof_textChanged(const QString &text);
    void on_doubleSpinBoxPof_editingFinished();
    void on_doubleSpinBoxPof_textChanged(const QString &text);
    void on_doubleSpinBoxYof_editingFinished();
    void on_doubleSpinBoxYof_textChanged(const QString &text);
    void on_doubleSpinBoxNorthOffset_editingFinished();
    void on_doubleSpinBoxXgauss_editingFinished();
    void on_doubleSpinBoxYgauss_editingFinished();
    void on_doubleSpinBoxZgauss_editingFinished();
    void on_lineEditIMUIP4_0_textEdited(const QString &text);
    void on_lineEditIMUIP4_1_textEdited(const QString &text);
    void on_lineEditIMUIP4_2_textEdited(const QString &text);
    void on_lineEditIMUIP4_3_textEdited(const QString &text);
    void on_lineEditDstIP4_0_textEdited(const QString &text);
    void on_lineEditDstIP4_1_textEdited(const QString &text);
    void on_lineEditDstIP4_2_textEdited(const QString &text);
    void on_lineEditDstIP4_3_textEdited(const QString &text);
    void on_lineEditIMUUdpPort_editingFinished();
    void on_lineEditIMUUdpPort_textEdited(const QString &text);
    void on_lineEditLocalUdpPort_editingFinished();
    void on_lineEditLocalUdpPort_textEdited(const QString &text);
    void on_radioButtonDynamicIP_clicked();

    void setActivePrtId(int id);
    void protocolHeaderSetText(QString label, QString header);
    void EnableAllPrtParameters(bool enable);
    void ProcessProtocolParameters(OutputProtocolType record, uint8_t port);
    void ProcessEthProtocolParameters(uint16_t payload, uint16_t transport);
    void ProcessIMUFlags(uint32_t flags);
    void enableSpecialHardwareFeature(FactorySettingsT identity);
    void m_uiLineEditIMUUdpPortSetText(QString text);
    void m_uiLineEditLocalUdpPortSetText(QString text);
    void m_uiLineEditIMUIP4SetText(QList<QByteArray> octets);
    void m_uiLineEditDstIP4SetText(QList<QByteArray> octets);
    void m_uiIMUfreqBoxSetIndex(QString text);
    void m_uiBaudRateBoxSetIndex(int port, QByteArray value);
    void m_uiDoubleSpinBoxOffsetSetValue(int axis, double value);
    void doubleSpinBoxGaussSetValue(int axis, double value);
    void doubleSpinBoxNorthOffsetSetValue(double value);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void connectReplay();
    // While a replay runs, the controls that would write or record are off, saying why.
    void applyReplayState();
    // The log at path as detection reads it (options fix what they give),
    // or nullopt after a box saying why it cannot be used.
    std::optional<datalog::ExportResult> readDataLog(const QString &path, datalog::ExportOptions options,
                                                     const QString &title);
    QString replayText() const;
    QString m_replayPath;
    bool m_replayEthernet = false;
    bool m_replayStarting = false;
    ReplayBar *m_replayBar = nullptr;
    QToolBar *m_replayToolBar = nullptr;
    QShortcut *m_replayEscape = nullptr;

    // The subnet mismatch this window warned of last.
    QStringList m_subnetWarned;
    // The window side of a serial link that is not there.
    void takeClosedSerialState();
    bool takeTypedFrequency();
    void makeConnections();
    void showEventLogFailure(const QString &text);
    void settingsNotSaved(const QString &fileName);
    void reportDataLogFailure(const QString &failure);

    // Status strip
    QGridLayout *gridLayoutStatusGrpBox = nullptr;
    QLabel *labelSerialPort = nullptr;
    QLabel *label_SerialLed = nullptr;
    QLabel *labelSerialPortStatus = nullptr;
    QProgressBar *progressBar = nullptr;
    QGridLayout *m_logoLayout = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *labelEthernet = nullptr;
    QLabel *label_EthernetLed = nullptr;
    QLabel *labelEthernetStatus = nullptr;

    // Instrument windows, shown from the toolbar
    eCompass m_compass;
    AttitudeMeter m_attitude;

    QThread *m_workerThread = nullptr;
    Worker *m_worker = nullptr;

    // Everything that decides which controls are on and whether the data
    // shown are live: the link asked for, what the worker reports of it, the
    // console's halt. Changed only through changeLink(), after which
    // applyLinkState() sets every control, LED and stale look from it.
    struct LinkState
    {
        int connectionMode = 0;      // the link asked for: 0 none, 1 Ethernet, 2 serial (bitwise)
        bool halted = false;         // the console's halt: nothing is written to the serial port
        bool buttonsAllowed = false; // the worker is neither reading nor sending settings
        QString lostPort;            // the serial device lost, while the link to it stands
        bool searching = false;      // the Ethernet link looks for its sensor
        bool stale = false;          // the sensor's data stopped (at staleSince) while linked
        QString staleSince;
        QString unanswered;          // a read of the user's that nothing answered, said so
        bool ethernetHardware = true; // the device read last may have an Ethernet port
        // The worker's status texts: green (the link works) or not.
        bool serialStatusLive = false;
        bool ethernetStatusLive = false;
        // The actions the worker has turned off (connect, Ethernet, halt, configure).
        bool connectOff = false;
        bool ethernetConnectOff = false;
        bool haltOff = false;
        bool configureOff = false;
        // Whether the instruments show received values, and whether the last
        // sample carried their fields.
        bool instrumentsHoldValues = false;
        bool attitudeCarried = false;
        bool headingCarried = false;
        // The data log played in place of a link (its file name), else empty:
        // nothing may write to a port meanwhile.
        QString replaying;
        // The replay has played its last sample: nothing more arrives.
        bool replayAtEnd = false;
    };
    LinkState m_link;
    // The editor's and the status display's view of the link asked for.
    const int &connectionMode = m_link.connectionMode;
    template <typename Change>
    void changeLink(Change change)
    {
        change(m_link);
        applyLinkState();
    }
    void applyLinkState();
    // Why the values on screen are not live, or empty when they are.
    QString readoutsStaleText() const;
    QString instrumentStaleText(bool carried, const QString &notCarried) const;
    // The active link's LED turns while logging only when data arrive on it.
    bool activeLinkLive() const;
    // Each LED's image as its status text chose it, and whether the logging
    // LED's turning has put a frame of its own in its place.
    QString m_serialLedImage;
    QString m_ethernetLedImage;
    // The form's tooltip of Configure, to which the reason it is off is added.
    QString m_configureToolTip;
    // Data could arrive on the link as last applied (for the charts' gaps).
    bool m_dataFlowing = false;
    bool m_serialLedTurned = false;
    bool m_ethernetLedTurned = false;
    EventLog *m_eventLog = nullptr;
    bool m_logging = false;
    QString m_dataLogFailure; // the worker's reason why the last data log could not be opened
    QString m_buildText;

    Ui_MainWindow *ui = nullptr;
    Console *m_console = nullptr;
    QBasicTimer *m_displayTimer = nullptr;
    int m_displayInterval = 100;
    int m_ledDivisor = 5;
    // The logging LED's own turning: display ticks since its last frame, and the frame.
    int m_ledTicks = 0;
    int m_ledFrame = 0;
    SettingsDialog *m_settingsDialog = nullptr;
    UserSettingsType *m_settings = nullptr;
    DialogChart *m_chartDialog = nullptr;
    FactorySettingsT factorysettings;
    DialogAutoDetect *m_autoDetectDialog = nullptr;
    DialogSensorChoice *m_sensorChoiceDialog = nullptr;
    // Applies that went to the worker (set commands or a settings datagram).
    int m_appliesSent = 0;
    void noteIfNothingSent(int sentBefore);
    // The Ethernet status as the worker gave it; shown naming the linked sensor.
    QString m_ethernetStatusText;
    QString ethernetStatusShown(const QString &text) const;
    // Says, beside the settings tabs, that their values are from the last answer.
    QLabel *m_settingsNote = nullptr;
    // The serial number of the sensor linked last over Ethernet, kept across runs.
    static QString lastLinkedSensor();
    static void rememberLinkedSensor(const QString &serialNumber);

    // Settings editor: change flags, reading guard and protocol records
    bool prtChanged[4] = {false, false, false, false};
    bool readingSettings = false;
    bool baudRateChanged[4] = {false, false, false, false};
    bool imuFreqChanged = false;
    bool imuIpChanged = false;
    bool dstIpChanged = false;
    bool ethSettingsPending = false;
    bool ethProtocolChanged = false;
    bool imuFlagsChanged = false;
    bool udpIMUPortNumberChanged = false;
    bool udpLocalPortNumberChanged = false;
    bool rofChanged = false;
    bool pofChanged = false;
    bool yofChanged = false;
    bool northOffsetChanged = false;
    bool xGaussChanged = false;
    bool yGaussChanged = false;
    bool zGaussChanged = false;
    // Settings the user has edited and not yet applied, one bit each: device
    // answers leave them on screen, and the Apply of another tab sends the
    // device's value in their place.
    enum PendingEdit : uint32_t {
        EditBaud0 = 0x1, // ports 0..3: EditBaud0 << port
        EditFrequency = 0x10,
        EditImuAddress = 0x20, // device address and dynamic-address choice
        EditDstAddress = 0x40,
        EditImuUdpPort = 0x80,
        EditLocalUdpPort = 0x100,
        EditEthProtocol = 0x200,
        EditImuFlags = 0x400,
        EditRollOffset = 0x800,
        EditPitchOffset = 0x1000,
        EditYawOffset = 0x2000,
        EditProtocol0 = 0x4000, // ports 0..3: EditProtocol0 << port
        EditHeader = 0x40000,
    };
    // What the Serial and Ethernet tabs' Apply sends, the per-port protocols included.
    static constexpr uint32_t InterfaceEdits = 0xF * EditBaud0 | 0xF * EditProtocol0 | EditImuAddress
                                               | EditDstAddress | EditImuUdpPort | EditLocalUdpPort | EditEthProtocol;
    static constexpr uint32_t OutputSettingsEdits =
        EditFrequency | EditImuFlags | EditRollOffset | EditPitchOffset | EditYawOffset;
    uint32_t m_pendingEdits = 0;
    bool m_showingDeviceAnswer = false; // widgets are being set from a device answer
    EthSettingsValues m_deviceValues;   // the device's settings as last reported
    void markEdited(uint32_t edit);
    bool isEdited(uint32_t edit) const { return (m_pendingEdits & edit) != 0; }
    // The flag word to send: the dynamic-address bit from the Interface tab
    // unless `ownEdits` leave it to the device's value, likewise the others.
    uint32_t flagsToSend(uint32_t ownEdits);
    EthSettingsValues settingsOnScreen();
    void sendEthernetSettings(uint tab, uint32_t ownEdits);
    void setupEdits();
    // The UDP ports last accepted in the port edits (the device's or the user's).
    uint16_t m_acceptedImuUdpPort = 8088;
    uint16_t m_acceptedLocalUdpPort = 8080;
    // The address octets last accepted in the octet edits (the device's or the user's).
    std::array<uint8_t, 4> m_acceptedImuIp{};
    std::array<uint8_t, 4> m_acceptedDstIp{};
    static OutputProtocolType zeroedProtocolRecord();
    // The protocol word (and header) the worker is to keep for a port on a
    // serial Apply: the selector's protocol, or on "Custom" the port's layout.
    QByteArray serialProtocolWord(uint8_t port, QString &header);
    // A port changed to "Custom" that has no layout to keep, on a serial link:
    // says so and returns true, as the Apply would give the port no field.
    bool refuseCustomWithoutLayout();
    // The protocol each port was last reported or applied with, every port.
    OutputProtocolType m_portRecord[4] = {zeroedProtocolRecord(), zeroedProtocolRecord(), zeroedProtocolRecord(),
                                          zeroedProtocolRecord()};
    uint8_t m_activePortId = 0;
    bool m_activePortValid = false;
    uint8_t m_currentFormat[4] = {0, 0, 0, 0};
    OutputProtocolType m_ethRecord = zeroedProtocolRecord();
    uint32_t m_datagramCounter = 0; // settings datagrams built so far

    QList<QPixmap> m_ledFrames;
    // The link asked for changes: what the last one left (a lost device, a
    // search, a stopped stream) is over.
    void setConnectionMode(int mode);
    // The read-outs keep their last values but look stale, saying why; an
    // empty text makes them current again.
    void showReadoutsStale(const QString &why);
    bool m_readoutsOpaque = false;
    void makeReadoutsOpaque();
};

#endif // TRELVIX_MAINWINDOW_H
