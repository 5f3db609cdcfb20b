// The one object that talks to the sensor. It lives in its own thread and is
// reached only through queued signals.
#ifndef TRELVIX_WORKER_H
#define TRELVIX_WORKER_H

#include "common.h"
#include "decode.h"
#include "firmwareversion.h"
#include "sensorroster.h"
#include "streamcheck.h"

#include <QBasicMutex>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QSerialPort>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QUdpSocket;
class ReplayLink;

namespace udp {
struct SettingsAnswer;
}

// Eighteen floats of a binary sample, element i for OutputDataType position i.
struct OutputData_t
{
    float value[18] = {};
};

class Worker : public QObject
{
    Q_OBJECT

public:
    static constexpr int RxBufferLimit = 4096;
    static constexpr int EthernetRecord = 4;

    explicit Worker(QObject *parent = nullptr);
    ~Worker() override;

    unsigned setSleepDogValue_ms(unsigned ms) const { return ms / m_sleepDivisor; }
    void autoDetectSensor();
    void SendIMUsetCommands();
    bool NoEthernetSupport() const;
    void udpTimerTask();
    void scanImuTask();

    // Ethernet link: settings answer and output stream
    QString processUdpCmdDatagrams(QByteArray datagram, bool parse);
    float getParameterValue16(QByteArray data, int index);
    // One output datagram from sender; only the sensor's frames are decoded.
    QString processUdpDatagrams(QByteArray datagram, bool process, const QHostAddress &sender);

    // Serial side. Returns whether the bytes went to the port; logged false
    // leaves the write out of the event log.
    bool writeSerialData(const QByteArray &data, bool logged = true);
    void MoveToNxtSerialPortBaudRate();

    // Receive path and answer parser
    void processNoneAsciiLine(uint8_t port);
    void processAsciiLine(const QByteArray &line, uint8_t port);
    void cmdProcessor();
    // The receive path for one chunk of bytes as read from the port
    // (readSerialData reads the port and calls this).
    void receiveSerialBytes(const QByteArray &bytes);
    // Hands the window the stream's console text gathered since the last tick.
    void flushConsoleText();
    // Hands the window all that the receive path held back in this tick
    // (console text, answer values and, once a second, the count of
    // event-log lines left out) and opens the next allowance; the tick calls it.
    void flushHandOver();

    // What the receive path hands the window at most from a flood of
    // received lines; more is gathered, coalesced or counted.
    static constexpr int ConsoleSignalsPerTick = 256;
    static constexpr int AnswerSignalsPerTick = 32;
    static constexpr int TicksPerSecond = 20;
    static constexpr int ReceivedLogLinesPerSecond = 64;

    // The Ethernet link's data path for one output datagram of a data log
    // being replayed, as the data socket would hand it over.
    void receiveReplayDatagram(const QByteArray &datagram);
    bool isReplaying() const { return m_replay != nullptr; }

    // Decoders
    void processPredefinedProtocols(uint8_t value, QByteArray frame);
    void processOutputData(QByteArray line);
    OutputData_t processBinryData(QByteArray frame, int offset);
    void buildOutputString(OutputData_t data);

    // Read-only views of the device model, for the tests and diagnostics.
    // They must be called in the worker's own thread.
    const FactorySettingsT &factorySettings() const { return m_factorySettings; }
    const OutputProtocolType &protocolRecord(int i) const { return m_protocol[static_cast<size_t>(i)]; }
    // The newest decoded sample.
    const OutputDataType &currentSample();
    const FirmwareVersion &firmwareVersion() const { return m_firmwareVersion; }
    uint8_t activePort() const { return m_activePort; }
    uint32_t pendingSetMask() const { return m_pendingSetMask; }
    unsigned idleCount() const { return m_idleCount; }
    int readIndex() const { return m_readIndex; }
    bool readFlag() const { return m_readFlag; }
    // Test hook: end (false) or re-arm (true) the read-all-settings pass without a device.
    void setReadFlagForTest(bool on) { m_readFlag = on; }
    // The sensor a link without traffic (a fuzzer's) belongs to.
    void setLinkSourceForTest(const QHostAddress &source) { m_linkSource = source; }
    // The port has let a whole read-all-settings pass go unanswered.
    bool isUnanswered() const { return m_statusNote == StatusNote::NoAnswer; }
    // The active port's stream has stopped for longer than a few of its periods.
    bool isStreamStale() const { return m_streamStale; }
    bool isSerialConnected() const { return m_serialConnected; }
    unsigned linkMode() const { return m_linkMode; }
    bool isAutoDetecting() const { return m_autoDetect; }
    bool isLogging() const { return m_logging; }
    const QHostAddress &sensorAddress() const { return m_sensorAddress; }
    // Where the datagrams of the sensor that the link belongs to come from.
    const QHostAddress &linkSource() const { return m_linkSource; }
    quint16 devicePort() const { return m_devicePort; }
    quint16 localDataPort() const { return m_localDataPort; }
    uint16_t ethTransport() const { return m_ethTransport; }
    uint16_t ethPayloadProtocol() const { return m_ethPayloadProtocol; }
    const QByteArray &receiveBuffer() const { return m_rxBuffer; }
    bool isUdpBound() const { return m_udpBound; }
    bool isScanning() const { return m_scanning; }
    bool isSetPending() const { return m_setPending; }
    bool isForceBroadcast() const { return m_forceBroadcast; }
    const QHostAddress &adapterAddress() const { return m_adapterAddress; }
    const QHostAddress &adapterNetmask() const { return m_adapterNetmask; }
    // The sensors seen on the network since Connect.
    const SensorRoster &sensorRoster() const { return m_roster; }

Q_SIGNALS:
    void signalProcessIMUFlags(uint32_t flags);
    void showStatusMessage(QString text);
    void showEthernetStatusMessage(QString text);
    void workerSendMessage(QString text, uint32_t code, bool flag);
    void showMessageBox(QString title, QString text);
    void enableAllButtons(bool enable);
    void signalEnableActions(bool enable, int mask);
    void signalActionsSetChecked(bool checked, int mask);
    void signalConfigureSerialPort();
    void m_consoleDisplayData(const QByteArray &data, int type, bool autodetect);
    void m_consoleInsertPlainText(QByteArray text);
    void m_uiLineEditIMUUdpPortSetText(QString text);
    void m_uiLineEditLocalUdpPortSetText(QString text);
    void m_uiLineEditIMUIP4SetText(QList<QByteArray> octets);
    void m_uiLineEditDstIP4SetText(QList<QByteArray> octets);
    void m_uiIMUfreqBoxSetIndex(QString text);
    void m_uiBaudRateBoxSetIndex(int port, QByteArray value);
    void signalSetActivePrtId(int id);
    void signalSetLinkStatus(int status);
    void m_uiDoubleSpinBoxOffsetSetValue(int axis, double value);
    void signalReadUserSettingsDone();
    void signalProtocolHeaderSetText(QString label, QString header);
    void EnableAllPrtParameters(bool enable);
    void signalProcessProtocolParameters(OutputProtocolType record, uint8_t port);
    void signalProcessEthProtocolParameters(uint16_t payload, uint16_t transport);
    void signalEnableSpecialHardwareFeature(FactorySettingsT identity);
    void doubleSpinBoxNorthOffsetSetValue(double value);
    void doubleSpinBoxGaussSetValue(int axis, double value);
    void setProgressBar(int what, int value);
    void signalAutoDetectSerialPortDone(QList<QString> ports, QList<int> baudRates, int elapsedMs);
    void signalDispalyOutputData(OutputDataType sample, OutputProtocolType record);
    void signalStartDataCapturing(bool on);
    void signalErrorLoggerWrite(QByteArray line);
    void signalClearAllSetFalgs();
    void signalSubnetMismatch(QString sensorIp, QString adapterIp, QString netmask);
    // The port in use was reopened at the rate the device took for it.
    void signalSerialBaudRateTaken(QString portName, int baudRate);
    // The port asked for could not be opened: there is no serial link.
    void signalSerialOpenFailed(QString portName);
    // The device of the open link is gone: nothing reaches it until the user
    // disconnects and connects again.
    void signalSerialDeviceLost(QString portName);
    // Auto-detection ended a halt of the console to write its probes.
    void signalConsoleHaltReleased();
    // The active port's stream has stopped (since that time of day), or
    // (false) arrives again.
    void signalOutputStale(bool stale, QString since);
    // The Ethernet link looks for its sensor: nothing can be read meanwhile.
    void signalEthernetSearching(bool searching);
    // Several sensors answered Connect's discovery: the user chooses the one
    // to link (chooseSensor).
    void signalSensorChoice(QList<SensorSeen> sensors);
    // A read of the user's that nothing answered (text says so), or (empty)
    // the settings answer that ended it.
    void signalSettingsUnanswered(QString text);
    // A data log plays through the receive path (total samples in it); where
    // it stands; it could not start (why); it has ended.
    void signalReplayStarted(QString path, qint64 total);
    void signalReplayPosition(qint64 sample, qint64 total);
    void signalReplayFailed(QString path, QString reason);
    void signalReplayStopped(QString path);

public Q_SLOTS:
    void refreshSerialPort();
    void configureSerialPort(bool applied);
    void openSerialPort(UserSettingsType settings);
    void setAutoDetect(QList<QString> ports, int count);
    void closeSerialPort();
    void handleError(QSerialPort::SerialPortError error);
    void readSerialData();
    void readUserSettings();
    uint32_t getProtocolFormat(QByteArray prtformat, QString header, uint8_t id);
    uint32_t getProtocolFormat(uint8_t *prtformat, QString header, uint8_t id);
    void getEthProtocolFormat(uint8_t prt, uint8_t transporter);
    uint32_t calculateProtocolValue(uint8_t k);
    void getIMUsettingsFlag(int flg, int cmd_type, QString values);
    void sendSetCmdDatagram(QByteArray datagram);
    void sendGetCmdDatagram(QByteArray datagram);
    void sendUdpCmdDatagram(QString ip, QByteArray datagram, uint32_t flags);
    void EthernetConnectTriggered(bool connect, QHostAddress local, QHostAddress broadcast);
    void processUdpSocketIP4DataPendingDatagrams();
    void processUdpSocketIP4ScanPendingDatagrams();
    void resetUdpSocketSlot(quint16 port);
    void scanVexloIMUSlot(bool scan);
    bool bindUdpSocketScan(quint16 port);
    bool bindUdpSocketData(quint16 port);
    void stopWorker();
    void startDataLogging(bool on, QString fileName);
    void consoleHalt(bool halt);
    void setStatisticsTime(int minutes);
    void sendSerialCmd(QString text);
    bool detectSubnetMismatch(const QHostAddress &sensorIp);
    void refreshLocalAdapterInfo();
    QHostAddress getCommandDestination() const;
    // The user's choice between the sensors that answered Connect, by serial
    // number; empty: none chosen.
    void chooseSensor(QString serialNumber);
    // Replay of a data log (ethernet: a log of hexadecimal datagram lines)
    // read with the protocol of value (a Custom layout: its format bytes and
    // header) at frequency samples per second. Only while no link is up.
    void startReplay(QString path, bool ethernet, quint32 value, QByteArray format, QString header,
                     double frequency);
    void pauseReplay(bool paused);
    // Times the recorded rate; 0: as fast as possible.
    void setReplaySpeed(int speed);
    void seekReplay(qint64 sample);
    void stopReplay();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void readSettingsStep();
    void rearmReadPass();
    void openPort(const UserSettingsType &settings);
    // A new link may lead to another device, or to none.
    void forgetLastDevice();
    // The status text of the open link, shown again once a note about it
    // (no answer, buffer overflow) is over.
    enum class StatusNote { None, NoAnswer, Overflow, NoData };
    void showStatusNote(StatusNote note, const QString &text);
    void endStatusNote();
    void noteAnswered();
    // Whether the pass that has just ended went unanswered.
    bool judgeReadPass(int commands);
    // The output stream of a serial link: the tick counts the ticks without
    // a frame or line of it, and past a few output periods says it has stopped.
    void watchStream();
    void noteStreamData();
    void endStreamSilence();
    void resetStreamWatch();
    // Whether the active port's record names a protocol it streams.
    bool activePortStreams() const;
    QString noDataText() const;
    // The local clock time msAgo milliseconds ago, "HH:mm:ss".
    static QString clockTextAgo(qint64 msAgo);
    int m_streamSilentTicks = 0;
    bool m_streamStale = false;
    QString m_streamStaleSince;
    // Hz, as the device last answered "$getfrq#".
    uint32_t m_outputFrequency = 100;
    StatusNote m_statusNote = StatusNote::None;
    QString m_connectedText;
    QString m_linkName;
    int m_passCommandsSent = 0;
    bool m_passAnswered = false;
    // The event log has been told that the port fell silent.
    bool m_silenceLogged = false;
    // A read pass that nothing answers is sent again and again, and while it
    // runs the stream is not shown: the read-outs were told they are old.
    bool m_passHidesStream = false;
    // Hand-over of received answers and event-log lines, bounded per tick.
    void handOverAnswer(int key, std::function<void()> emitter);
    // Lines of what the serial port or, with udp, the UDP sockets received.
    void logReceived(const QByteArray &line, bool udp = false);
    void handOverIdentity();
    QList<std::pair<int, std::function<void()>>> m_heldAnswers;
    int m_answerSignals = 0;
    int m_consoleSignals = 0;
    int m_receivedLogLines = 0;
    int m_logWindowTicks = 0;
    int m_receivedLogSkipped = 0;
    int m_udpLogSkipped = 0;
    void writeDataLog(const QByteArray &bytes);
    // The Ethernet link's switch-off: both sockets let go, link mode 0.
    void endEthernetLink();
    // Where the sensor's last answer says its stream goes; the status and
    // the watchdog know when that is not this machine.
    void noteStreamDestination();
    QString linkStatusText() const;
    bool fromLinkedSensor(const QHostAddress &sender) const;
    void showForeignAnswer(const QByteArray &datagram, const QHostAddress &sender);
    void noteForeignStream(const QHostAddress &sender);
    void deviceLost(const QString &systemError);
    void noteBaudAnswer(int port, const QByteArray &value);
    bool baudChangeStep();
    void emitSampleIfAllowed(uint8_t port);
    // An output datagram of the Ethernet stream into the sample; returns its console text.
    QString decodeOutputDatagram(const QByteArray &datagram);
    void replayStep();
    std::unique_ptr<ReplayLink> m_replay;
    // What the replay set aside, given back when it ends.
    std::array<OutputProtocolType, 5> m_protocolBeforeReplay{};
    uint16_t m_payloadBeforeReplay = 0;
    qint64 m_replayShown = -1;
    void handleFrame(uint32_t value, const QByteArray &frame, uint8_t port);
    void cutReceiveBuffer(uint8_t port, bool quiet);
    void releaseHeldFrame();
    const OutputProtocolType *serialRecord(uint8_t port) const;
    // The header of port's Custom layout, empty for any other protocol.
    QByteArray customHeader(uint8_t port) const;
    void applyAnswer(const QByteArray &tag, const QByteArray &value);
    void logOutOfRange(const QByteArray &tag, const QByteArray &value);
    OutputProtocolType &slotInUse();
    void noteSignOfLife();
    // A fast stream's console text (the hex lines of frames, output lines)
    // goes to the window in one signal a tick rather than one a frame; an
    // answer or error line first flushes what came before it.
    enum class ConsoleBatch { None, Hex, Lines, Answers, Errors };
    void queueConsoleText(ConsoleBatch kind, const QByteArray &text);
    void showConsoleLine(const QByteArray &line, int type);
    QByteArray m_consoleBatch;
    ConsoleBatch m_consoleBatchKind = ConsoleBatch::None;
    bool m_consoleBatchAutodetect = false;

    // Tick and lifecycle
    int m_tickInterval = 50;
    QBasicTimer m_tickTimer;
    QBasicMutex m_cmdMutex;
    FactorySettingsT m_factorySettings;
    unsigned m_sleepDivisor = 100;
    unsigned m_linkMode = 0; // 0 none, 1 Ethernet, 2 serial
    QSerialPort *m_serial = nullptr;
    QByteArray m_rxBuffer;
    OutputDataType m_outputData;
    // The newest BinaryData frame's floats, not yet written into
    // m_outputData: a fast stream decodes many frames for each one shown,
    // and writing out the texts is most of a frame's decoding.
    float m_binaryValues[BinarySampleFloats] = {};
    bool m_binaryUnformatted = false;
    void formatPendingBinary();
    // Text sentences dropped for a wrong checksum: counted, and told on the
    // console at most once a second.
    bool sentenceChecksumFails(const QByteArray &line);
    void tellChecksumFailures();
    int m_checksumUnnoted = 0;
    QElapsedTimer m_checksumNoteClock;
    bool m_checksumNoteQueued = false;
    std::array<OutputProtocolType, 5> m_protocol{};
    // A layout of a device port that the window has handed over on a serial
    // link, held apart from the record that frames and decodes the stream:
    // the device still streams its old protocol until "$setprt#" has gone,
    // and the header learnt from that stream must not replace the typed one.
    struct LayoutToSend
    {
        bool pending = false;
        uint8_t Format[4] = {0, 0, 0, 0};
        QString header;
    };
    std::array<LayoutToSend, 4> m_layoutToSend{};
    // Makes the held layout of port the record the stream is read with.
    void takeLayoutToSend(int port);
    bool m_serialConnected = false;
    bool m_displayAllowed = false;
    QFile m_dataLogFile;
    uint32_t m_pendingSetMask = 0;
    int m_readIndex = 0; // also the probe counter of auto-detection
    int m_serialWatchdog = 0;
    bool m_readFlag = true;
    // A re-read asked for while set commands were still going out: it runs
    // once they have all gone, so it neither delays nor undoes them.
    bool m_readAfterSets = false;
    bool m_headerChanged = true;
    bool m_halt = false;
    bool m_logging = false;
    unsigned m_idleCount = 0;
    int m_statisticsTime = 1;
    // Settings the port was last opened with, for a reopen at a new rate.
    UserSettingsType m_portSettings;
    // A new rate for the device port the link runs through: sent, waiting
    // for the device's answer, then taken by a reopen of the port.
    struct BaudChange
    {
        int port = -1;
        qint32 rate = 0;
        int ticksLeft = 0;
        bool taken = false;
    } m_baudChange;

    // Auto-detection
    QList<QString> m_candidatePorts;
    int m_portIndex = 0;
    int m_baudIndex = 0;
    int m_probesSent = 0;
    int m_progressCount = 0;
    bool m_autoDetect = false;
    bool m_autoDetectStart = false;
    bool m_autoDetectDone = false;
    bool m_answerSeen = false;
    bool m_timeOutNote = false;
    QList<QString> m_foundPorts;
    QList<int> m_foundBaudRates;
    QElapsedTimer m_autoDetectTimer;

    // Set values of the last Apply, by tab
    QString m_baudText[4];
    bool m_dynamicIp = false;
    QString m_ipText; // device IP text, shared with the Ethernet link
    QString m_dstIpText;
    QString m_imuUdpPortText;
    QString m_localUdpPortText;
    uint32_t m_imuFlagWord = 0;
    QString m_rollOffsetText;
    QString m_pitchOffsetText;
    QString m_yawOffsetText;
    QString m_frequencyText;
    // Ethernet transport and payload as applied, "transport,payload"; empty
    // before any Apply. Apart from the device's own values, which a read pass
    // between Apply and send would otherwise put in their place.
    QString m_ethSetText;
    QString m_northOffsetText;
    QString m_magBiasText[3];

    // Answer parser state
    QList<QByteArray> m_answerQueue;
    // The tags of the command the user sent last from the Command Line tab:
    // its answer is taken as one even where the Custom header begins it.
    QList<QByteArray> m_commandTags;
    uint8_t m_activePort = 0;
    uint16_t m_ethTransport = 0;
    uint16_t m_ethPayloadProtocol = 0;
    FirmwareVersion m_firmwareVersion;
    int m_sipRetry = 0;
    bool m_ethernetAvailable = false;

    // Ethernet link
    QUdpSocket *m_udpSocketScan = nullptr;
    QUdpSocket *m_udpSocketData = nullptr;
    QHostAddress m_sensorAddress;
    // The source address of the answer that ended the scan: the link belongs
    // to that sensor, whatever another host on the network sends us.
    QHostAddress m_linkSource;
    // The stream's destination address in the sensor's last answer.
    QHostAddress m_streamDestination;
    // "address:port" of a stream that goes to another machine, else empty.
    QString m_streamElsewhere;
    // The local data port that the last rebind could not take, else 0: its
    // event-log line is written once.
    quint16 m_refusedDataPort = 0;
    // Where the sensor listens and streams to, as its answers say.
    struct StreamTarget
    {
        quint16 devicePort = 0;
        quint16 destinationPort = 0;
        std::array<uint8_t, 4> destinationIp{};
        bool operator==(const StreamTarget &o) const
        {
            return devicePort == o.devicePort && destinationPort == o.destinationPort
                && destinationIp == o.destinationIp;
        }
        bool operator!=(const StreamTarget &o) const { return !(*this == o); }
    };
    // That of the last answer taken; and a change of it that no set command
    // of ours asked for, taken only once the next answer agrees.
    std::optional<StreamTarget> m_answeredTarget;
    std::optional<StreamTarget> m_unconfirmedTarget;
    // Other hosts' datagrams on the data port since the console last said so.
    int m_foreignUnnoted = 0;
    QElapsedTimer m_foreignNoteClock;
    QHostAddress m_bindAddress{QHostAddress::AnyIPv4};
    QHostAddress m_discoveryTarget{QHostAddress::Broadcast};
    quint16 m_localDataPort = 8080;
    quint16 m_devicePort = 8088;
    quint16 m_localScanPort = 8080;
    quint16 m_deviceScanPort = 8088;
    int msgNr = 0;
    int m_udpWatchdog = 0;
    bool m_rebindRequest = false;
    bool m_scanning = true;
    int m_scanCounter = 10;
    // Scanning ticks without an answer, up to the one that says no sensor was found.
    int m_scanTicks = 0;
    bool m_udpBound = false;
    bool m_setPending = false;
    int m_resendCount = 0;
    int m_answerAge = 0;
    QByteArray m_storedSetDatagram;
    QByteArray datasetSig;
    bool m_forceBroadcast = false;
    QHostAddress m_adapterAddress;
    QHostAddress m_adapterNetmask;
    // This machine's addresses as the last scan end or connect found them;
    // each settings answer is checked against them, not the system asked again.
    QList<QNetworkAddressEntry> m_localEntries;

    // A search the link starts by itself (the sensor fell silent, an Apply
    // moved it) waits for the sensor it had: the link source, or the serial
    // number of its answers. Another sensor is linked only by Connect.
    bool awaitedSensor(const QByteArray &answer, const QHostAddress &sender);
    QString awaitedSensorText() const;
    QHostAddress m_passedOver; // the other sensor the event log named last
    // Every datagram of the linked sensor on the data socket: the watchdog,
    // a stream that comes back, and the answers the link waits for.
    // answer: the datagram's settings answer, checked; null for output data.
    void sensorHeard(const QByteArray &datagram, const udp::SettingsAnswer *answer);
    // Before a silent link searches, the watchdog asks the sensor once.
    bool m_watchdogProbe = false;
    // The sensor answers but sends no output data.
    bool m_sensorSilent = false;
    // A set command whose resends gave up: the next answer, if it comes in
    // time (m_checkTicks), tells whether the sensor holds it.
    bool m_checkSet = false;
    int m_checkTicks = 0;
    // Judged unapplied only because nothing answered: the sensor's next
    // answer may still show that it holds the settings.
    bool m_setUnjudged = false;
    void judgeUnansweredSet(const udp::SettingsAnswer *answer);
    // What became of the last set command given up, shown with the status
    // until an Apply is answered.
    QString m_setResult;
    // What the window was last told of the search and of the sensor's data.
    bool m_searchShown = false;
    bool m_ethDataStale = false;
    void showEthernetSearching(bool searching);
    void showEthernetDataStale(bool stale);

    // Sensors seen on this network, and the choice between those that
    // answer Connect's discovery.
    SensorRoster m_roster;
    SensorChoice m_choice;
    // Takes the sensor whose settings answer this is as the link's.
    bool linkSensor(const QByteArray &datagram, const QHostAddress &sender);
    void noteForeignAnswer(const QByteArray &datagram, const QHostAddress &sender);
    // The other sensors that a set command sent now would reach: every one
    // seen, while commands go by broadcast; none otherwise.
    QList<SensorSeen> othersReachedByBroadcast() const;
    QString broadcastRefusalText(const QList<SensorSeen> &others) const;
    // A read the user asked for, waiting for its answer (ticks since sent).
    bool m_userReadWaiting = false;
    int m_userReadTicks = 0;
    QString m_readNote; // "No answer from the sensor at ..." until an answer
    void endUserRead();
    // Whether the stream still matches the settings shown.
    StreamCheck m_streamCheck;
    QElapsedTimer m_streamClock;
    void checkStream(const QByteArray &datagram);
};

#endif // TRELVIX_WORKER_H
