// The Ethernet link: its two sockets (and the data socket of a port being
// moved to), its timed work on the worker's tick, and its state. The state is
// one variable, changed only by setState(), which also tells the window (the
// Ethernet status, whether the link searches) and the liveness watch (a state
// that shows no data), and writes the event-log line of the change. The watch
// alone tells the window whether the sensor's data are stale. A set command waiting
// for its answer is the second, smaller state, changed only by setCommand().
//
// The link belongs to the worker and runs in its thread; the worker stays the
// one object the window talks to, so the link emits the worker's signals.
#ifndef TRELVIX_ETHERNETLINK_H
#define TRELVIX_ETHERNETLINK_H

#include "liveness.h"
#include "sensorroster.h"
#include "streamcheck.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QUdpSocket;
class Worker;

namespace udp {
struct SettingsAnswer;
}

class EthernetLink : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Off,                  // no socket bound
        Searching,            // discovery rounds; no sensor linked since Connect
        Relinking,            // discovery rounds for the sensor an Apply may have moved; its data still count
        WaitingForLostSensor, // discovery rounds for the sensor the link had, silent since
        Linked,               // the sensor answers, and its data arrive (or go to another machine)
        AskingQuietSensor,    // its data stopped: one read asks whether it is still there
        SensorQuiet,          // it answers, but sends no data
    };
    // A set command of ours and what became of it.
    enum class SetCommand {
        None,
        Pending,  // sent, resent until its answer comes or it is given up
        Checking, // given up: a read asks whether the sensor holds the settings
        Unjudged, // given up unanswered: the sensor's next answer may still show it holds them
    };

    explicit EthernetLink(Worker &worker);
    ~EthernetLink() override;

    // Connect (with the adapter's address and where discovery goes) and Disconnect.
    void connectLink(const QHostAddress &local, const QHostAddress &discoveryTarget);
    void disconnectLink();
    // The link's step of the worker's tick (not called while the worker idles).
    void tick();
    // What the liveness watch says of the sensor's data changed.
    void noteData(Liveness::Data data);
    // A settings read of the linked sensor, asked for by the user.
    void requestRead();
    // The user's choice between the sensors that answered Connect, by serial
    // number; empty: none chosen.
    void chooseSensor(const QString &serialNumber);
    // The sensors seen on the network since Connect.
    const SensorRoster &roster() const { return m_roster; }
    void resetDataPort(quint16 port);
    void setScanning(bool scan);
    // A set command from the editor: the settings datagram and the address text it gives the sensor.
    void sendSettings(const QString &ip, const QByteArray &datagram);
    void sendSetDatagram(const QByteArray &datagram);
    void sendReadRequest(const QByteArray &head);
    bool bindScanSocket(quint16 port);
    bool bindDataSocket(quint16 port);
    void readScanSocket();
    void readDataSockets();
    void refreshLocalAdapterInfo();
    bool detectSubnetMismatch(const QHostAddress &sensor);
    QHostAddress commandDestination() const;
    void stop();

    // The link's part of a settings answer that the worker takes: false when
    // a set command waits and this is not its answer (nothing is taken).
    // unconfirmed: the answer names a new place for the stream that only the
    // next answer may confirm.
    bool takeAnswer(const QByteArray &datagram, const udp::SettingsAnswer &answer, bool *unconfirmed);
    // The stream's destination address in the last answer taken.
    std::optional<std::array<uint8_t, 4>> answeredDestinationIp() const;
    // What a new link must not keep of the last one.
    void forgetTargets();

    State state() const { return m_state; }
    SetCommand setCommand() const { return m_setCommand; }
    bool isBound() const { return m_bound; }
    bool isSearching() const
    {
        return m_state == State::Searching || m_state == State::Relinking || m_state == State::WaitingForLostSensor;
    }
    bool isReadDue() const { return m_readDue; }
    const QHostAddress &sensorAddress() const { return m_sensorAddress; }
    // The address the serial link learnt the device has.
    void setSensorAddress(const QHostAddress &address) { m_sensorAddress = address; }
    const QHostAddress &linkSource() const { return m_linkSource; }
    void setLinkSource(const QHostAddress &source) { m_linkSource = source; }
    bool fromLinkedSensor(const QHostAddress &sender) const;
    quint16 devicePort() const { return m_devicePort; }
    quint16 localDataPort() const { return m_localDataPort; }
    // The ports the serial link learnt or set, for the next Ethernet link.
    void setDevicePort(quint16 port) { m_devicePort = port; }
    void setLocalDataPort(quint16 port) { m_localDataPort = port; }
    bool isForceBroadcast() const { return m_forceBroadcast; }
    const QHostAddress &adapterAddress() const { return m_adapterAddress; }
    const QHostAddress &adapterNetmask() const { return m_adapterNetmask; }
    void resetMsgNr() { m_msgNr = 0; }

private:
    // The one way the link's state changes; logLine: the event-log line of this change.
    void setState(State next, const QByteArray &logLine = {});
    void setCommandState(SetCommand next);
    QString statusText() const;
    QString linkStatusText() const;
    // Tells the window the status of the state it is in, again.
    void showStatus();
    void tell(const QString &status);
    bool stale() const;
    // Tells the liveness watch what stream is awaited, and counts the tick.
    void watchData();

    void searchStep();
    void resendStep();
    void rebindStep();
    void watchdogStep();
    void giveUp();
    void judgeUnansweredSet(const udp::SettingsAnswer *answer);

    // One datagram on any of our sockets; onScanSocket for the scan socket's.
    void receive(const QByteArray &datagram, const QHostAddress &sender, bool onScanSocket, QUdpSocket *socket);
    void sensorData(const QByteArray &datagram, const QHostAddress &sender, QUdpSocket *socket);
    void sensorAnswer(const QByteArray &datagram, const udp::SettingsAnswer &answer);
    bool awaitedSensor(const QByteArray &answer, const QHostAddress &sender);
    QString awaitedSensorText() const;
    void noteStreamDestination();
    void showForeignAnswer(const QByteArray &datagram, const QHostAddress &sender);
    void foreignData(const QByteArray &datagram, const QHostAddress &sender);
    void logData(const QByteArray &datagram);

    QUdpSocket *newDataSocket();
    // The data socket of another port: the one the sensor is about to send
    // to, or the one it sent to until its data arrive on the new one.
    void dropOtherDataSocket();

    Worker &w;
    State m_state = State::Off;
    // The Ethernet status the window was told last.
    QString m_toldStatus;
    SetCommand m_setCommand = SetCommand::None;

    QUdpSocket *m_scanSocket = nullptr;
    QUdpSocket *m_dataSocket = nullptr;
    QUdpSocket *m_otherDataSocket = nullptr;
    bool m_bound = false;

    QHostAddress m_sensorAddress;
    // The source address of the answer that ended the search: the link
    // belongs to that sensor, whatever another host on the network sends us.
    QHostAddress m_linkSource;
    QHostAddress m_bindAddress{QHostAddress::AnyIPv4};
    QHostAddress m_discoveryTarget{QHostAddress::Broadcast};
    quint16 m_localDataPort = 8080;
    quint16 m_devicePort = 8088;
    quint16 m_localScanPort = 8080;
    quint16 m_deviceScanPort = 8088;
    int m_msgNr = 0;

    // Counters of the tick: ticks since the sensor's last datagram, since
    // the last discovery round, since its last settings answer.
    int m_watchdog = 0;
    int m_scanCounter = 10;
    int m_answerAge = 0;
    // Searching ticks without an answer, up to the one that says no sensor was found.
    int m_scanTicks = 0;
    bool m_readDue = false;
    bool m_rebindDue = false;

    // The set command: as handed over, its signature, the address text it gives.
    QByteArray m_storedSetDatagram;
    QByteArray m_datasetSig;
    QString m_ipText;
    int m_resendCount = 0;
    int m_checkTicks = 0;
    // What became of the last set command given up, shown with the status
    // until an Apply is answered.
    QString m_setResult;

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
    QHostAddress m_streamDestination;
    // "address:port" of a stream that goes to another machine, else empty.
    QString m_streamElsewhere;
    // The local data port that the last rebind could not take, else 0: its
    // event-log line is written once.
    quint16 m_refusedDataPort = 0;

    bool m_forceBroadcast = false;
    QHostAddress m_adapterAddress;
    QHostAddress m_adapterNetmask;
    // This machine's addresses as the last search end or connect found them;
    // each settings answer is checked against them, not the system asked again.
    QList<QNetworkAddressEntry> m_localEntries;

    // The sensors seen on this network, and the choice between those that
    // answer Connect's discovery.
    SensorRoster m_roster;
    SensorChoice m_choice;
    void choiceStep();
    // Takes the sensor whose settings answer this is as the link's.
    bool linkSensor(const QByteArray &datagram, const QHostAddress &sender);
    // The other sensors that a set command sent now would reach: every one
    // seen, while commands go by broadcast; none otherwise.
    QList<SensorSeen> othersReachedByBroadcast() const;
    QString broadcastRefusalText(const QList<SensorSeen> &others) const;
    // A read the user asked for, waiting for its answer (ticks since sent).
    bool m_userReadWaiting = false;
    int m_userReadTicks = 0;
    QString m_readNote; // "No answer from the sensor at ..." until an answer
    QString m_dataNote; // "Data from ... are not PROTOCOL frames" while so
    void endUserRead();
    // Whether the stream still matches the settings shown.
    StreamCheck m_streamCheck;
    QElapsedTimer m_streamClock;
    void checkStream(const QByteArray &datagram);

    QHostAddress m_passedOver; // the other sensor the event log named last
    // Another host streaming to us while the linked sensor is silent may be
    // that sensor at a new address: it is asked who it is. The newest
    // datagrams of the last host to stream to us are held, for the data log
    // should it prove to be the sensor.
    QHostAddress m_askedNewcomer;
    QHostAddress m_newcomer;
    QList<QByteArray> m_newcomerData;
    int m_foreignUnnoted = 0;
    qint64 m_foreignNotedMs = -1;
};

#endif // TRELVIX_ETHERNETLINK_H
