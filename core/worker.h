// The one object that talks to the sensor. It lives in its own thread and is
// reached only through queued signals.
#ifndef TRELVIX_WORKER_H
#define TRELVIX_WORKER_H

#include "common.h"
#include "decode.h"
#include "firmwareversion.h"
#include "linkclock.h"
#include "passes.h"
#include "liveness.h"
#include "sensorroster.h"
#include "seriallink.h"

#include <QBasicMutex>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QSerialPort>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class EthernetLink;
class ReplayLink;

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
    // The receive path for one chunk of bytes as read from the port (the
    // serial link hands each read to it).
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
    // Each returns whether it decoded anything: only then is there a sample to show.
    bool processPredefinedProtocols(uint8_t value, QByteArray frame);
    bool processOutputData(QByteArray line);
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
    uint32_t pendingSetMask() const { return m_setBurst->mask(); }
    unsigned idleCount() const { return m_idleCount; }
    // The next command of the read pass, or while auto-detecting the probes sent to this port at this rate.
    int readIndex() const { return m_autoDetect ? m_probeCount : m_readPass->index(); }
    bool readFlag() const { return m_readPass->isOn(); }
    const ReadPass *readPass() const { return m_readPass; }
    const SetBurst *setBurst() const { return m_setBurst; }
    // A settings read of the Ethernet link is due.
    bool isEthernetReadDue() const;
    // Test hook: end (false) or re-arm (true) the read-all-settings pass without a device.
    void setReadFlagForTest(bool on)
    {
        if (on)
            m_readPass->start();
        else
            m_readPass->finish(ReadPass::Tell::Nothing);
    }
    // The sensor a link without traffic (a fuzzer's) belongs to.
    void setLinkSourceForTest(const QHostAddress &source);
    // The port has let a whole read-all-settings pass go unanswered.
    bool isUnanswered() const { return m_serialLink->state() == SerialLink::State::NoAnswer; }
    // The active port's stream has stopped for longer than a few of its periods.
    bool isStreamStale() const { return m_liveness->data() != Liveness::Data::Flowing; }
    // A port is held for the link (also while its lost device is awaited) or a probe.
    bool isSerialConnected() const { return m_serialLink->isLinked(); }
    const SerialLink *serialLink() const { return m_serialLink; }
    // The watch of the output data, for a link to tell it what arrived.
    Liveness *liveness() const { return m_liveness; }
    unsigned linkMode() const { return m_linkMode; }
    bool isAutoDetecting() const { return m_autoDetect; }
    bool isLogging() const { return m_logging; }
    const QHostAddress &sensorAddress() const;
    // Where the datagrams of the sensor that the link belongs to come from.
    const QHostAddress &linkSource() const;
    quint16 devicePort() const;
    quint16 localDataPort() const;
    uint16_t ethTransport() const { return m_ethTransport; }
    uint16_t ethPayloadProtocol() const { return m_ethPayloadProtocol; }
    const QByteArray &receiveBuffer() const { return m_rxBuffer; }
    bool isUdpBound() const;
    bool isScanning() const;
    bool isSetPending() const;
    bool isForceBroadcast() const;
    const QHostAddress &adapterAddress() const;
    const QHostAddress &adapterNetmask() const;
    // The clock of the links. Tests switch it to manual and advance it, in
    // the worker's own thread.
    LinkClock *clock() const { return m_clock; }
    void advanceClock(int ms) { m_clock->advance(ms); }
    // The sensors seen on the network since Connect.
    const SensorRoster &sensorRoster() const;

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
    // The device of the open link is gone: nothing reaches it until it is
    // back on its path (signalSerialDeviceBack) or the user disconnects.
    void signalSerialDeviceLost(QString portName);
    // The lost device is back and its port open again; its settings are read anew.
    void signalSerialDeviceBack(QString portName);
    // Auto-detection ended a halt of the console to write its probes.
    void signalConsoleHaltReleased();
    // Set commands of an Apply that were held (by a halt) and are not sent
    // now that the link ends: their bits of the set-command mask.
    void signalSetCommandsNotSent(uint32_t mask);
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
    // One 50 ms step of the links, run by the clock.
    void tick();

private:
    void readSettingsStep();
    // Says in the event log and to the window which set commands did not go.
    void tellSetCommandsNotSent(uint32_t mask);
    void rearmReadPass();
    void openPort(const UserSettingsType &settings);
    // What the serial link's port and state change bring about here.
    void serialDeviceLost(const QString &portName);
    void serialDeviceBack();
    void dataChanged(Liveness::Data data);
    // A new link may lead to another device, or to none.
    void forgetLastDevice();
    void noteAnswered();
    // The read being cut held an answer or a device's error line.
    bool m_answerInChunk = false;
    // Whether the pass that has just ended went unanswered.
    bool judgeReadPass(int commands);
    // Tells the liveness watch what the active port's stream is, and counts the tick.
    void watchStream();
    // Whether the active port's record names a protocol it streams.
    bool activePortStreams() const;
    // The local clock time msAgo milliseconds ago, "HH:mm:ss".
    QString clockTextAgo(qint64 msAgo) const { return m_clock->timeTextAgo(msAgo); }
    // Hz, as the device last answered "$getfrq#".
    uint32_t m_outputFrequency = 100;
    int m_passCommandsSent = 0;
    bool m_passAnswered = false;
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
    static constexpr int m_tickInterval = LinkClock::TickMs;
    LinkClock *m_clock = nullptr;
    QBasicMutex m_cmdMutex;
    FactorySettingsT m_factorySettings;
    unsigned m_sleepDivisor = 100;
    unsigned m_linkMode = 0; // 0 none, 1 Ethernet, 2 serial
    SerialLink *m_serialLink = nullptr;
    Liveness *m_liveness = nullptr;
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
    qint64 m_checksumNotedMs = -1; // on the link clock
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
    bool m_displayAllowed = false;
    QFile m_dataLogFile;
    ReadPass *const m_readPass = new ReadPass(this);
    SetBurst *const m_setBurst = new SetBurst(this);
    // A halt or a lost device holds the pass and the burst.
    void holdPasses();
    int m_serialWatchdog = 0;
    bool m_headerChanged = true;
    bool m_halt = false;
    bool m_logging = false;
    unsigned m_idleCount = 0;
    int m_statisticsTime = 1;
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
    int m_probeCount = 0; // probes sent to this port at this rate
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
    qint64 m_autoDetectStartMs = 0;

    // Set values of the last Apply, by tab
    QString m_baudText[4];
    bool m_dynamicIp = false;
    QString m_ipText; // device IP text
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

    // The Ethernet link: its sockets, timed work and state.
    friend class EthernetLink;
    EthernetLink *m_link = nullptr;
};

#endif // TRELVIX_WORKER_H
