#include "ethernetlink.h"

#include "decode.h"
#include "settingscheck.h"
#include "udpdatagrams.h"
#include "worker.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <utility>

namespace {

void abortAndWait(QUdpSocket *socket, int ms)
{
    socket->abort();
    if (socket->state() > QAbstractSocket::ConnectingState)
        socket->waitForDisconnected(ms);
}

// The next pending datagram, whole, and where it came from.
QByteArray readNextDatagram(QUdpSocket *socket, QHostAddress *sender)
{
    QByteArray datagram(qMax<qint64>(socket->pendingDatagramSize(), 0), Qt::Uninitialized);
    datagram.resize(qMax<qint64>(socket->readDatagram(datagram.data(), datagram.size(), sender), 0));
    return datagram;
}

QByteArray dotted(const QHostAddress &address)
{
    return QHostAddress(address.toIPv4Address()).toString().toUtf8();
}

constexpr int DisconnectWaitMs = 30000;
// About 10 s of 50 ms ticks: a sensor on the network answers the first rounds.
constexpr int NoSensorScanTicks = 200;
// How long the watchdog's read, and the read after a set command's resends
// gave up, may wait for the sensor's answer (ticks besides the read's idle).
constexpr int AnswerWaitTicks = 20;
// Ticks of silence from the linked sensor after which another host's stream
// to us may be that sensor at a new address.
constexpr int NewcomerSilenceTicks = 10;
// Datagrams of such a newcomer held until its answer says whose they are.
constexpr int NewcomerHeldDatagrams = 4000;

} // namespace

EthernetLink::EthernetLink(Worker &worker)
    : QObject(&worker)
    , w(worker)
    , m_scanSocket(new QUdpSocket(this))
    , m_dataSocket(newDataSocket())
{
    connect(m_scanSocket, &QUdpSocket::readyRead, this, &EthernetLink::readScanSocket);
}

EthernetLink::~EthernetLink()
{
    stop();
}

QUdpSocket *EthernetLink::newDataSocket()
{
    auto *socket = new QUdpSocket(this);
    connect(socket, &QUdpSocket::readyRead, this, &EthernetLink::readDataSockets);
    return socket;
}

void EthernetLink::stop()
{
    m_dataSocket->abort();
    dropOtherDataSocket();
    m_scanSocket->abort();
}

// ---------------------------------------------------------------------------
// The state and every change of it, all through setState():
//   Off -> Searching                  Connect binds the scan socket
//   Searching -> Linked               the first answer to discovery
//   Linked, SensorQuiet
//     -> AskingQuietSensor            nothing from the sensor for 100 ticks (200 while it is quiet)
//   AskingQuietSensor -> SensorQuiet  it answers the read but sends no data
//   AskingQuietSensor, SensorQuiet
//     -> Linked                       its data arrive, or it answers from a new address it streams from
//   AskingQuietSensor
//     -> WaitingForLostSensor         the read goes unanswered too
//   Linked -> Relinking               an Apply asks the link to find the sensor again
//   Relinking -> WaitingForLostSensor nothing from the sensor for 100 ticks
//   Relinking, WaitingForLostSensor
//     -> Linked                       it answers discovery (waited for: also its data arriving)
//   Linked -> WaitingForLostSensor    a read that cannot be sent; an Apply given up whose read
//                                     goes unanswered while no data arrive either
//   any -> Off                        Disconnect, or the serial link taking over

bool EthernetLink::stale() const
{
    // What the read-outs hold is no longer what the sensor measures.
    return m_state == State::AskingQuietSensor || m_state == State::SensorQuiet
        || m_state == State::WaitingForLostSensor;
}

void EthernetLink::setState(State next, const QByteArray &logLine)
{
    // Off is told each time: a Disconnect shows the link off whatever it was.
    if (next == m_state && next != State::Off)
        return;
    const bool wasSearching = isSearching();
    const bool wasStale = stale();
    m_state = next;

    // What each state owns starts afresh.
    switch (next) {
    case State::Off:
        m_bound = false;
        m_readDue = false;
        m_rebindDue = false;
        break;
    case State::Searching:
    case State::Relinking:
    case State::WaitingForLostSensor:
        // While the link searches no read waits; a set command sent just
        // before may still be answered until its first search step.
        m_readDue = false;
        m_askedNewcomer.clear();
        break;
    case State::Linked:
        m_scanTicks = 0;
        m_askedNewcomer.clear();
        break;
    case State::AskingQuietSensor:
        m_readDue = true;
        break;
    case State::SensorQuiet:
        break;
    }

    // What the window is told.
    if (wasSearching != isSearching())
        Q_EMIT w.signalEthernetSearching(isSearching());
    // States that by themselves show no data: the liveness watch tells the
    // read-outs, as for any silence.
    if (next == State::Off) {
        m_dataNote.clear();
        w.liveness()->reset();
    } else if (wasStale != stale()) {
        w.liveness()->hide(stale());
    }
    if (next == State::Off) {
        Q_EMIT w.signalSetLinkStatus(0);
        tell(tr("Disconnected"));
        Q_EMIT w.enableAllButtons(false);
    } else if (next != State::AskingQuietSensor && !isSearching() && statusText() != m_toldStatus) {
        // A search says its status on each of its ticks; asking the sensor
        // changes nothing it is shown yet.
        showStatus();
    }
    if (!logLine.isEmpty())
        Q_EMIT w.signalErrorLoggerWrite(logLine);
}

void EthernetLink::setCommandState(SetCommand next)
{
    m_setCommand = next;
    m_resendCount = 0;
    m_checkTicks = 0;
}

QString EthernetLink::statusText() const
{
    switch (m_state) {
    case State::Off:
        return tr("Disconnected");
    case State::Searching:
        if (m_choice.asking())
            return tr("%1 sensors answer: choose one").arg(m_roster.answered().size());
        return m_scanTicks < NoSensorScanTicks ? QStringLiteral("Scaning For IMU") : tr("No sensor found");
    case State::Relinking:
    case State::WaitingForLostSensor:
        return tr("Waiting for %1").arg(awaitedSensorText());
    case State::Linked:
    case State::AskingQuietSensor:
    case State::SensorQuiet:
        return linkStatusText();
    }
    return {};
}

QString EthernetLink::linkStatusText() const
{
    const QString link = !m_readNote.isEmpty() ? m_readNote
        : !m_streamElsewhere.isEmpty()
        ? tr("Sensor streams to %1, which is not this machine").arg(m_streamElsewhere)
        : m_state == State::SensorQuiet ? tr("Sensor answers, no data arrives")
        : !m_dataNote.isEmpty()         ? m_dataNote
                                        : tr("Connected");
    return m_setResult.isEmpty() ? link : link + QStringLiteral("; ") + m_setResult;
}

void EthernetLink::showStatus()
{
    tell(statusText());
}

void EthernetLink::tell(const QString &status)
{
    m_toldStatus = status;
    Q_EMIT w.showEthernetStatusMessage(status);
}

// ---------------------------------------------------------------------------
// Connect and disconnect, binds

void EthernetLink::connectLink(const QHostAddress &local, const QHostAddress &discoveryTarget)
{
    m_linkSource.clear();
    m_streamElsewhere.clear();
    m_passedOver.clear();
    m_setResult.clear();
    m_roster.clear();
    m_choice.reset();
    endUserRead();
    m_streamCheck.restart();
    setCommandState(SetCommand::None);
    abortAndWait(m_dataSocket, DisconnectWaitMs);
    dropOtherDataSocket();
    abortAndWait(m_scanSocket, DisconnectWaitMs);
    m_scanTicks = 0;
    m_watchdog = 0;
    m_bindAddress = local;
    m_discoveryTarget = discoveryTarget;
    bindScanSocket(m_localScanPort);
    if (!m_bound) {
        // A link that was up is off now; none stays as quiet as it was.
        if (m_state != State::Off)
            setState(State::Off);
        return;
    }
    w.m_linkMode = 1;
    tell(tr("Connected"));
    refreshLocalAdapterInfo();
    // No sensor has answered on this link yet: an address left from the
    // serial link or an earlier sensor says nothing about this one.
    detectSubnetMismatch(QHostAddress());
    setState(State::Searching);
}

void EthernetLink::disconnectLink()
{
    m_choice.reset();
    endUserRead();
    setCommandState(SetCommand::None);
    setState(State::Off);
    m_scanSocket->abort();
    m_dataSocket->abort();
    dropOtherDataSocket();
    w.m_linkMode = 0;
    for (QUdpSocket *socket : {m_scanSocket, m_dataSocket}) {
        if (socket->state() > QAbstractSocket::ConnectingState)
            socket->waitForDisconnected(DisconnectWaitMs);
    }
}

bool EthernetLink::bindScanSocket(quint16 port)
{
    abortAndWait(m_scanSocket, DisconnectWaitMs);
    const bool bound = m_scanSocket->bind(m_bindAddress, port, QAbstractSocket::ShareAddress);
    m_scanSocket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    if (!bound)
        qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Scan socket bind failed#" << m_bindAddress << port
                 << m_scanSocket->errorString();
    m_bound = bound;
    return bound;
}

bool EthernetLink::bindDataSocket(quint16 port)
{
    if (m_dataSocket->state() != QAbstractSocket::UnconnectedState) {
        m_dataSocket->abort();
        if (m_dataSocket->state() != QAbstractSocket::UnconnectedState)
            m_dataSocket->waitForDisconnected(100);
    }
    // The data socket usually takes the scan socket's port. Share it on every
    // platform: with Unix's default mode the bind fails, the socket ends up on
    // a port of the system's choice, and the sensor's stream to our port is lost.
    return m_dataSocket->bind(m_bindAddress, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

void EthernetLink::dropOtherDataSocket()
{
    if (!m_otherDataSocket)
        return;
    m_otherDataSocket->abort();
    m_otherDataSocket->deleteLater();
    m_otherDataSocket = nullptr;
}

void EthernetLink::resetDataPort(quint16 port)
{
    m_localDataPort = port;
    m_rebindDue = true;
    w.m_idleCount = w.setSleepDogValue_ms(1000);
}

void EthernetLink::setScanning(bool scan)
{
    if (scan) {
        w.m_idleCount = w.setSleepDogValue_ms(1000);
        if (m_bound && !isSearching())
            setState(m_linkSource.isNull() ? State::Searching : State::Relinking);
        return;
    }
    if (!isSearching() || m_sensorAddress.isNull())
        return;
    setState(State::Linked);
    // The search let go of the data socket; ended here rather than by an
    // answer on the scan socket, it is bound again on the next tick, or the
    // stream lands on the scan socket and answers there go unread.
    if (m_dataSocket->state() != QAbstractSocket::BoundState)
        m_rebindDue = true;
}

void EthernetLink::requestRead()
{
    m_readDue = true;
    // On a link the user is told when nothing answers this read.
    if ((w.m_linkMode & 1u) && !isSearching()) {
        m_userReadWaiting = true;
        m_userReadTicks = 0;
    }
}

// ---------------------------------------------------------------------------
// The tick

void EthernetLink::tick()
{
    if (!(w.m_linkMode & 1u))
        return;

    if (isSearching())
        searchStep();
    else
        resendStep();

    rebindStep();

    if (++m_answerAge > 2000) {
        m_answerAge = 0;
        m_readDue = true;
    }

    // Only a linked sensor is asked: a search has nobody to ask yet.
    if (m_readDue && !isSearching()) {
        sendReadRequest(udp::buildReadRequestHead(m_msgNr));
        m_readDue = false;
        Q_EMIT w.signalReadUserSettingsDone();
        w.m_headerChanged = false;
        w.m_idleCount = w.setSleepDogValue_ms(1000);
    }

    // A read the user asked for and nothing answered: said in the status,
    // the event log and the read-outs, until an answer comes.
    if (m_userReadWaiting && !m_readDue && ++m_userReadTicks > AnswerWaitTicks) {
        m_userReadWaiting = false;
        m_readNote = tr("No answer from the sensor at %1").arg(QString::fromUtf8(dotted(m_sensorAddress)));
        showStatus();
        Q_EMIT w.signalErrorLoggerWrite("msg Error : Worker : UDP read : " + m_readNote.toUtf8()
                                        + ", the settings shown are from its last answer");
        Q_EMIT w.signalSettingsUnanswered(m_readNote);
    }

    // A set command given up whose read is not answered either.
    if (m_setCommand == SetCommand::Checking && ++m_checkTicks > AnswerWaitTicks) {
        judgeUnansweredSet(nullptr);
        setCommandState(SetCommand::Unjudged);
        // A sensor whose data still arrive is there, whatever became of its
        // answers; one silent too is looked for.
        if (m_watchdog >= AnswerWaitTicks && !isSearching())
            setState(State::WaitingForLostSensor);
    }

    watchdogStep();
    watchData();
}

void EthernetLink::watchData()
{
    Liveness *watch = w.liveness();
    // Before a sensor is linked, or with a payload no decoder knows, there
    // is no stream to miss.
    if (m_state == State::Off || m_state == State::Searching || w.m_ethPayloadProtocol > LastPredefinedProtocol) {
        watch->await(0, QString());
        return;
    }
    const uint32_t hz = UserSettings.outputFrequency.load();
    watch->await(hz == 0 ? 1 : hz, QLatin1String(protocolValueName(w.m_ethPayloadProtocol)));
    // No sample is taken while a read or a command waits for the sensor's answer.
    if (m_readDue || m_setCommand == SetCommand::Pending)
        watch->pause();
    watch->tick();
}

void EthernetLink::noteData(Liveness::Data data)
{
    // A silence is told by the link's own states (the sensor asked, quiet,
    // waited for); datagrams that decode to nothing are told here.
    const QString sensor = tr("the sensor at %1").arg(QString::fromUtf8(dotted(m_linkSource)));
    const QString note = data == Liveness::Data::NotDecoded ? w.liveness()->statusText(sensor) : QString();
    if (note == m_dataNote)
        return;
    m_dataNote = note;
    if (!note.isEmpty())
        Q_EMIT w.signalErrorLoggerWrite("msg Error : Worker : UDP stream : " + note.toUtf8());
    else if (data == Liveness::Data::Flowing)
        Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP stream : data from " + sensor.toUtf8() + " again");
    if (!isSearching() && m_state != State::AskingQuietSensor)
        showStatus();
}

void EthernetLink::searchStep()
{
    if (m_state == State::Searching && m_linkSource.isNull()) {
        choiceStep();
        if (!isSearching())
            return;
    }
    // While the link searches no read or command waits.
    m_readDue = false;
    if (m_setCommand == SetCommand::Pending)
        setCommandState(SetCommand::None);
    // The data socket that shares the scan socket's port takes what arrives
    // there, being bound last: let go of it, or it swallows the answers to
    // discovery and the search never ends. The first answer rebinds it. On
    // a port of its own it stays: the sensor may stream there meanwhile.
    const auto sharesScanPort = [this](QUdpSocket *s) {
        return s && s->state() != QAbstractSocket::UnconnectedState && s->localPort() == m_scanSocket->localPort();
    };
    if (sharesScanPort(m_dataSocket) || sharesScanPort(m_otherDataSocket)) {
        // What it holds yet is read first: the recording keeps it.
        readDataSockets();
        if (sharesScanPort(m_dataSocket))
            m_dataSocket->abort();
        if (sharesScanPort(m_otherDataSocket))
            dropOtherDataSocket();
    }
    Q_EMIT w.signalReadUserSettingsDone();
    // The search goes on; after a while without an answer the user is told, once.
    if (m_scanTicks <= NoSensorScanTicks)
        ++m_scanTicks;
    showStatus();
    if (m_state == State::Searching && m_scanTicks == NoSensorScanTicks)
        Q_EMIT w.signalErrorLoggerWrite("msg Error : Worker : UDP scan : No sensor found at "
                                        + m_discoveryTarget.toString().toUtf8() + ':'
                                        + QByteArray::number(m_deviceScanPort));
    if (++m_scanCounter <= 9)
        return;
    Q_EMIT w.enableAllButtons(false);
    m_scanCounter = 0;
    const QByteArray datagram = udp::buildDiscoveryDatagram(m_msgNr);
    // A device moved to another port by a set command listens there only.
    for (const quint16 port : udp::requestPorts(m_devicePort, m_deviceScanPort)) {
        if (m_scanSocket->writeDatagram(datagram, m_discoveryTarget, port) < 0
            && m_scanSocket->writeDatagram(datagram, QHostAddress(QHostAddress::Broadcast), port) < 0)
            qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Discovery not sent#" << port
                     << m_scanSocket->errorString();
    }
    m_msgNr = udp::nextMsgNr(m_msgNr);
}

void EthernetLink::resendStep()
{
    if (m_setCommand != SetCommand::Pending)
        return;
    m_answerAge = 0;
    ++m_resendCount;
    if (m_resendCount % 10 == 0) {
        sendSetDatagram(m_storedSetDatagram);
        m_readDue = true;
    } else if (m_resendCount > 100) {
        giveUp();
    }
}

void EthernetLink::giveUp()
{
    Q_EMIT w.signalReadUserSettingsDone();
    // The answers may have been lost, or not the settings: a read, this
    // same tick, shows whether the sensor holds them.
    setCommandState(SetCommand::Checking);
    m_readDue = true;
}

void EthernetLink::rebindStep()
{
    if (!m_rebindDue)
        return;
    m_rebindDue = false;
    tell(tr("Reset Conecction"));

    const auto boundAt = [this](QUdpSocket *s) {
        return s && s->state() == QAbstractSocket::BoundState && m_localDataPort != 0
            && s->localPort() == m_localDataPort;
    };
    bool rebound = true;
    if (boundAt(m_otherDataSocket)) {
        // Listened on before the sensor was asked to send there; the old
        // port stays open until the sensor's data arrive on this one.
        std::swap(m_dataSocket, m_otherDataSocket);
    } else if (!boundAt(m_dataSocket)) {
        if (m_dataSocket->state() == QAbstractSocket::BoundState
            && m_dataSocket->localPort() != m_scanSocket->localPort()) {
            // The sensor may go on sending to the old port for a while.
            dropOtherDataSocket();
            m_otherDataSocket = std::exchange(m_dataSocket, newDataSocket());
        } else {
            abortAndWait(m_dataSocket, DisconnectWaitMs);
        }
        rebound = bindDataSocket(m_localDataPort);
    }

    if (m_bound) {
        // The sensor's stream to a port another program holds never
        // reaches us: say so rather than Connected.
        if (!rebound)
            tell(tr("Local UDP port %1 is in use by another program").arg(m_localDataPort));
        else
            showStatus();
        if (!isSearching())
            Q_EMIT w.enableAllButtons(true);
    }
    if (!rebound && m_refusedDataPort != m_localDataPort)
        Q_EMIT w.signalErrorLoggerWrite("msg Error : Worker : UDP : local port " + QByteArray::number(m_localDataPort)
                                        + " cannot be bound : " + m_dataSocket->errorString().toUtf8());
    m_refusedDataPort = rebound ? 0 : m_localDataPort;
    // Port 0 asks the system for a port: report the one it chose. A bind
    // that failed chose nothing, and the next rebind tries the asked port again.
    const quint16 boundPort = m_dataSocket->localPort();
    if (rebound && boundPort != m_localDataPort) {
        Q_EMIT w.m_uiLineEditLocalUdpPortSetText(QString::number(boundPort));
        m_localDataPort = boundPort;
    }
    // A linked sensor is read at once on the new port; a search reads the
    // sensor once it has found it.
    if (!isSearching())
        m_readDue = true;
}

void EthernetLink::watchdogStep()
{
    // A sensor that streams to another machine sends us only its answers:
    // then the silence that matters is a periodic read left unanswered. One
    // whose output is off is asked now and then whether it is still there.
    const int silenceTicks = m_state == State::AskingQuietSensor ? AnswerWaitTicks
        : !m_streamElsewhere.isEmpty()                            ? 2100
        : m_state == State::SensorQuiet                           ? 199
                                                                  : 99;
    if (++m_watchdog <= silenceTicks)
        return;
    if ((m_state == State::Linked || m_state == State::SensorQuiet) && !m_sensorAddress.isNull()) {
        // Silence is no lost sensor while it still answers: ask it first.
        setState(State::AskingQuietSensor);
        m_watchdog = 0;
        return;
    }
    tell(tr("Reset Conecction"));
    // Silence from the sensor is worth a line when it ends a link; a
    // search that goes on finding nothing has its own.
    if (!isSearching() || m_state == State::Relinking)
        setState(m_linkSource.isNull() ? State::Searching : State::WaitingForLostSensor,
                 "msg Error : Worker : UDP watchdog : nothing from " + awaitedSensorText().toUtf8()
                     + ", waiting for it");
    m_watchdog = 0;
    m_scanCounter = 0;
}

// ---------------------------------------------------------------------------
// Set commands and read requests

QHostAddress EthernetLink::commandDestination() const
{
    if (m_forceBroadcast || m_sensorAddress.isNull())
        return QHostAddress(QHostAddress::Broadcast);
    return m_sensorAddress;
}

namespace {

bool usableSensor(bool searching, const QHostAddress &sensor)
{
    return !searching && !sensor.isNull() && sensor != QHostAddress(QHostAddress::AnyIPv4);
}

} // namespace

void EthernetLink::sendSettings(const QString &ip, const QByteArray &datagram)
{
    // A broadcast reaches every sensor on the network: a set command must
    // never reconfigure one the user did not choose.
    const QList<SensorSeen> others = othersReachedByBroadcast();
    if (!others.isEmpty()) {
        QStringList names;
        for (const SensorSeen &sensor : others)
            names << SensorRoster::describe(sensor);
        m_setResult = tr("Ethernet settings not applied");
        showStatus();
        Q_EMIT w.signalErrorLoggerWrite("msg Error : Worker : UDP sendSetCmdDatagram : not sent, it would go by "
                                        "broadcast and reach the other sensors seen on this network too : "
                                        + names.join(", ").toUtf8());
        Q_EMIT w.signalReadUserSettingsDone();
        Q_EMIT w.enableAllButtons(true);
        Q_EMIT w.showMessageBox(tr("Apply refused"), broadcastRefusalText(others));
        return;
    }
    // The last Apply's verdict goes at once: this one is on its way.
    if (m_bound && usableSensor(isSearching(), m_sensorAddress)) {
        m_setResult = tr("applying Ethernet settings");
        showStatus();
    }
    m_storedSetDatagram = datagram;
    m_datasetSig = datagram.right(4);
    m_ipText = ip;

    // A port the sensor is asked to stream to is listened on before it is
    // asked: its first datagrams there are not lost.
    const std::optional<quint16> port = udp::streamPortOfSettings(datagram);
    if (m_bound && port && *port != 0 && *port != m_localDataPort
        && !(m_otherDataSocket && m_otherDataSocket->localPort() == *port)) {
        dropOtherDataSocket();
        m_otherDataSocket = newDataSocket();
        if (!m_otherDataSocket->bind(m_bindAddress, *port,
                                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            dropOtherDataSocket();
    }

    sendSetDatagram(datagram);

    setCommandState(SetCommand::Pending);
    w.m_idleCount = w.setSleepDogValue_ms(1200);
    m_readDue = true;
}

void EthernetLink::sendSetDatagram(const QByteArray &datagram)
{
    static const QByteArray info("msg Info : Worker : UDP sendSetCmdDatagram : ");
    static const QByteArray error("msg Error : Worker : UDP sendSetCmdDatagram : ");

    if (!usableSensor(isSearching(), m_sensorAddress)) {
        Q_EMIT w.enableAllButtons(false);
        Q_EMIT w.signalErrorLoggerWrite(error + datagram.toHex());
        return;
    }
    if (!m_bound)
        return;
    // Another sensor seen since the Apply: its resends stop short of it too.
    if (!othersReachedByBroadcast().isEmpty()) {
        Q_EMIT w.signalErrorLoggerWrite("msg Error : Worker : UDP sendSetCmdDatagram : resend not sent, it would go "
                                        "by broadcast and reach another sensor seen on this network");
        return;
    }

    const QByteArray sent = udp::completeSetDatagram(datagram, m_msgNr);
    const qint64 written = m_dataSocket->writeDatagram(sent, commandDestination(), m_devicePort);
    qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Written#" << written;

    // Later reads and resends go to the address the sensor is being given,
    // unless it takes one of its own; a text that is no address keeps the
    // one we know rather than losing it.
    if (!(UserSettings.imuFlags.load() & 0x10u)) {
        const QHostAddress next(m_ipText);
        if (!next.isNull())
            m_sensorAddress = next;
    }
    m_msgNr = udp::nextMsgNr(m_msgNr);
    // A datagram the socket refused was not sent: the log says so. The
    // settings are binary (zeros, a 0A splits a line): the text log gets hex.
    Q_EMIT w.signalErrorLoggerWrite((written < 0 ? error : info) + sent.toHex());
}

void EthernetLink::sendReadRequest(const QByteArray &head)
{
    static const QByteArray info("msg Info : Worker : UDP sendGetCmdDatagram : ");
    static const QByteArray error("msg Error : Worker : UDP sendGetCmdDatagram : ");

    if (!usableSensor(isSearching(), m_sensorAddress)) {
        Q_EMIT w.signalErrorLoggerWrite(error + head + " : not sent, no sensor linked");
        m_readDue = false;
        setState(m_linkSource.isNull() ? State::Searching : State::WaitingForLostSensor);
        return;
    }

    const QByteArray sent = udp::completeReadRequest(head, m_msgNr);
    qint64 written = -1;
    for (const quint16 port : udp::requestPorts(m_devicePort, m_deviceScanPort)) {
        const qint64 n = m_dataSocket->writeDatagram(sent, commandDestination(), port);
        if (n < 0)
            qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Write failed#" << port
                     << m_dataSocket->errorString();
        written = qMax(written, n);
    }

    m_msgNr = udp::nextMsgNr(m_msgNr);
    Q_EMIT w.enableAllButtons(true);
    Q_EMIT w.signalErrorLoggerWrite((written < 0 ? error : info) + sent);
    m_readDue = false;
}

// Unanswered is not unapplied: the sensor's answer to a read says which.
// Without one (answer null) the settings count as not applied.
void EthernetLink::judgeUnansweredSet(const udp::SettingsAnswer *answer)
{
    const bool held = answer && udp::settingsHeld(m_storedSetDatagram, *answer);
    m_setResult = held ? tr("Ethernet settings applied") : tr("Ethernet settings not applied");
    showStatus();
    Q_EMIT w.signalErrorLoggerWrite((held ? QByteArray("msg Info : Worker : UDP set command unanswered, the sensor "
                                                       "holds the settings sent : ")
                                          : QByteArray("msg Error : Worker : UDP set command given up, not applied : "))
                                    + udp::describeSettingsDatagram(m_storedSetDatagram));
}

// ---------------------------------------------------------------------------
// What arrives

void EthernetLink::readScanSocket()
{
    if (!m_bound)
        return;
    while (m_scanSocket->hasPendingDatagrams()) {
        QHostAddress sender;
        const QByteArray datagram = readNextDatagram(m_scanSocket, &sender);
        receive(datagram, sender, true, m_scanSocket);
    }
}

void EthernetLink::readDataSockets()
{
    if (!m_bound)
        return;
    for (QUdpSocket *socket : {m_dataSocket, m_otherDataSocket}) {
        while (socket && socket->hasPendingDatagrams()) {
            QHostAddress sender;
            const QByteArray datagram = readNextDatagram(socket, &sender);
            receive(datagram, sender, false, socket);
            // A datagram may have ended the other socket's use.
            if (socket != m_dataSocket && socket != m_otherDataSocket)
                break;
        }
    }
}

void EthernetLink::receive(const QByteArray &datagram, const QHostAddress &sender, bool onScanSocket,
                           QUdpSocket *socket)
{
    const bool answer = udp::isSettingsAnswer(datagram);
    const bool ethernetMode = w.m_linkMode & 1u;

    if (onScanSocket && isSearching()) {
        m_watchdog = 0;
        if (!answer) {
            // The sensor looked for may stream on to the port this socket
            // holds now: the recording keeps its datagrams.
            if (fromLinkedSensor(sender))
                sensorData(datagram, sender, socket);
            return;
        }
        m_answerAge = 0;
        if (!ethernetMode)
            return;
        // After Connect every sensor that answers has its say before one is
        // linked: the search's tick links a single one, or asks the user.
        if (m_linkSource.isNull()) {
            const udp::CheckedAnswer checked = udp::checkSettingsAnswer(datagram);
            if (!checked.answer) {
                w.logReceived("msg Error : Worker : UDP scan : settings answer of " + QByteArray::number(datagram.size())
                                  + " bytes from " + dotted(sender) + " dropped, " + checked.fault,
                              true);
                return;
            }
            if (m_roster.noteAnswer(sender, datagram, *checked.answer))
                Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP scan : sensor "
                                                + udp::serialNumberOf(*checked.answer).toUtf8() + " at "
                                                + dotted(sender) + " answers");
            m_choice.answered();
            return;
        }
        if (awaitedSensor(datagram, sender))
            linkSensor(datagram, sender);
        return;
    }
    if (onScanSocket) {
        // Once the sensor is found its answers belong on the data socket;
        // but its data that land here (a stream to this port before a
        // rebind, or while the data socket holds another) are its data.
        if (!answer && fromLinkedSensor(sender))
            sensorData(datagram, sender, socket);
        return;
    }

    // The answer to a set command that gave the sensor a new address comes
    // from there; its signature shows it is our sensor's.
    const bool movedSensor = m_setCommand == SetCommand::Pending && !m_sensorAddress.isNull()
        && sender.isEqual(m_sensorAddress, QHostAddress::ConvertV4MappedToIPv4) && answer
        && datagram.endsWith(m_datasetSig);
    // The sensor that streamed to us from a new address, asked who it is.
    bool newcomer = false;
    if (!fromLinkedSensor(sender) && !movedSensor) {
        if (!ethernetMode)
            return;
        if (!answer) {
            foreignData(datagram, sender);
            return;
        }
        newcomer = !m_askedNewcomer.isNull() && sender.isEqual(m_askedNewcomer, QHostAddress::ConvertV4MappedToIPv4)
            && udp::checkSettingsAnswer(datagram).answer;
        if (!newcomer) {
            showForeignAnswer(datagram, sender);
            return;
        }
        if (!awaitedSensor(datagram, sender)) {
            // Another sensor: it is not asked again.
            m_askedNewcomer.clear();
            return;
        }
        m_linkSource = sender;
        m_sensorAddress = QHostAddress(sender.toIPv4Address());
        if (QHostAddress(sender.toIPv4Address()) == m_newcomer) {
            for (const QByteArray &held : std::exchange(m_newcomerData, {}))
                logData(held);
        }
    }
    if (!answer) {
        sensorData(datagram, sender, socket);
        return;
    }
    // A malformed answer, dropped by the parser, is no sign of the sensor either.
    if (const std::optional<udp::SettingsAnswer> a = udp::checkSettingsAnswer(datagram).answer)
        sensorAnswer(datagram, *a);
    m_answerAge = 0;
    if (!ethernetMode)
        return;
    const bool awaitingSet = m_setCommand == SetCommand::Pending;
    const QString summary = w.processUdpCmdDatagrams(datagram, true);
    QByteArray shown = summary.toUtf8();
    if (!summary.isEmpty()) {
        if (movedSensor)
            m_linkSource = sender;
        m_sensorAddress = QHostAddress(sender.toIPv4Address());
        noteStreamDestination();
        if (newcomer)
            setState(State::Linked);
        endUserRead();
        m_streamCheck.restart();
        if (const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(datagram))
            m_roster.noteAnswer(sender, datagram, *a);
    } else if (const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(datagram)) {
        // Not taken, but no mystery: say what it is.
        shown = udp::answerSummary(*a)
            + (awaitingSet ? QByteArray(" : not the answer to the Apply that waits, not taken")
                           : QByteArray(" : not taken"));
    } else {
        shown = "settings answer of " + QByteArray::number(datagram.size()) + " bytes, malformed : dropped";
    }
    if (!w.m_halt)
        w.showConsoleLine(datagram.left(udp::AnswerKeywordSize) + shown + "\r\n", 1);
    w.m_headerChanged = true;
}

void EthernetLink::sensorData(const QByteArray &datagram, const QHostAddress &sender, QUdpSocket *socket)
{
    m_watchdog = 0;
    if (w.m_linkMode & 1u)
        w.liveness()->bytesArrived();
    // Data on the port the sensor was moved to: the old one has done its part.
    if (socket == m_dataSocket && m_otherDataSocket && m_otherDataSocket->localPort() != m_localDataPort)
        dropOtherDataSocket();
    if (!(w.m_linkMode & 1u) || !udp::isOutputDatagram(datagram, w.m_ethPayloadProtocol))
        return;
    const QByteArray again =
        "msg Info : Worker : UDP stream : data from the sensor at " + m_linkSource.toString().toUtf8() + " again";
    switch (m_state) {
    case State::AskingQuietSensor:
        setState(State::Linked);
        break;
    case State::SensorQuiet:
        setState(State::Linked, again);
        break;
    case State::WaitingForLostSensor:
        // Its data arrive: it is there. Its settings are read again, on a
        // data socket of its own should the search have let go of it.
        setState(State::Linked, again);
        m_rebindDue = m_dataSocket->state() != QAbstractSocket::BoundState;
        m_readDue = true;
        break;
    case State::Off:
    case State::Searching:
    case State::Relinking:
    case State::Linked:
        break;
    }
    // The recording keeps every datagram of the sensor, also where no
    // decoder knows its payload and while an answer is awaited ...
    logData(datagram);
    // ... but no sample is taken while a read or a command waits for it.
    if (m_readDue || m_setCommand == SetCommand::Pending) {
        m_streamCheck.restart();
        return;
    }
    checkStream(datagram);
    const QByteArray shown = w.processUdpDatagrams(datagram, true, sender).toUtf8();
    if (!w.m_halt)
        w.queueConsoleText(Worker::ConsoleBatch::Lines, shown + "\r\n");
}

void EthernetLink::logData(const QByteArray &datagram)
{
    w.writeDataLog(datagram.toHex() + "\r\n");
}

void EthernetLink::sensorAnswer(const QByteArray &datagram, const udp::SettingsAnswer &answer)
{
    m_watchdog = 0;
    // An Apply answered: the status says so, in place of what the last one left there.
    if (m_setCommand == SetCommand::Pending && datagram.endsWith(m_datasetSig)) {
        m_setResult = tr("Ethernet settings applied");
        showStatus();
    }
    if (m_state == State::AskingQuietSensor) {
        // Asked again while it was known to send nothing, it is no news.
        const bool knownQuiet = m_toldStatus.startsWith(tr("Sensor answers, no data arrives"));
        setState(m_streamElsewhere.isEmpty() ? State::SensorQuiet : State::Linked,
                 m_streamElsewhere.isEmpty() && !knownQuiet ? "msg Error : Worker : UDP watchdog : the sensor at "
                         + m_linkSource.toString().toUtf8() + " answers, but sends no data"
                                                            : QByteArray());
    }
    if (m_setCommand == SetCommand::Checking || m_setCommand == SetCommand::Unjudged) {
        // A sensor found again after the give-up: only a change is news.
        if (m_setCommand == SetCommand::Checking || udp::settingsHeld(m_storedSetDatagram, answer))
            judgeUnansweredSet(&answer);
        setCommandState(SetCommand::None);
    }
}

bool EthernetLink::takeAnswer(const QByteArray &datagram, const udp::SettingsAnswer &a, bool *unconfirmed)
{
    const bool answersOurSet = m_setCommand == SetCommand::Pending;
    if (answersOurSet) {
        if (!datagram.endsWith(m_datasetSig))
            return false;
        setCommandState(SetCommand::None);
        m_readDue = false;
        w.m_idleCount = 0;
        Q_EMIT w.signalReadUserSettingsDone();
        Q_EMIT w.enableAllButtons(true);
    }

    // A new device port or stream target that no set command of ours asked
    // for moves the link only once the next answer, asked for at once, says
    // the same: one stray answer does not take the link elsewhere.
    const StreamTarget target{a.devicePort, a.destinationPort, a.destinationIp};
    *unconfirmed = !answersOurSet && m_answeredTarget && target != *m_answeredTarget && target != m_unconfirmedTarget;
    if (*unconfirmed) {
        m_unconfirmedTarget = target;
        m_readDue = true;
    } else {
        m_unconfirmedTarget.reset();
        m_answeredTarget = target;
        // Port 0 is none to send to or stream to: rebinding to it would take
        // a port of the system's choice, which the next answer undoes again.
        if (a.devicePort != m_devicePort && a.devicePort != 0)
            m_devicePort = a.devicePort;
        if (a.destinationPort != m_localDataPort && a.destinationPort != 0) {
            m_localDataPort = a.destinationPort;
            m_rebindDue = true;
        }
        QList<QByteArray> octets;
        for (uint8_t o : a.destinationIp)
            octets << QByteArray::number(o);
        m_streamDestination = QHostAddress(QString::fromLatin1(octets.join('.')));
    }
    const QString sensor = QStringLiteral("%1.%2.%3.%4").arg(a.sensorIp[0]).arg(a.sensorIp[1]).arg(a.sensorIp[2]).arg(a.sensorIp[3]);
    if (sensor != m_sensorAddress.toString())
        m_sensorAddress = QHostAddress(sensor);
    m_answerAge = 0;
    return true;
}

std::optional<std::array<uint8_t, 4>> EthernetLink::answeredDestinationIp() const
{
    if (!m_answeredTarget)
        return std::nullopt;
    return m_answeredTarget->destinationIp;
}

void EthernetLink::forgetTargets()
{
    m_answeredTarget.reset();
    m_unconfirmedTarget.reset();
    m_refusedDataPort = 0;
}

bool EthernetLink::fromLinkedSensor(const QHostAddress &sender) const
{
    return !m_linkSource.isNull() && sender.isEqual(m_linkSource, QHostAddress::ConvertV4MappedToIPv4);
}

// A search the link starts by itself (the sensor fell silent, an Apply moved
// it) waits for the sensor it had: the link source, or the serial number of
// its answers. Another sensor is linked only by Connect.
bool EthernetLink::awaitedSensor(const QByteArray &answer, const QHostAddress &sender)
{
    // After Connect the first sensor to answer is linked.
    if (m_linkSource.isNull())
        return true;
    const std::optional<udp::SettingsAnswer> a = udp::checkSettingsAnswer(answer).answer;
    if (!a)
        return true; // the answer parser drops it
    const QString &serial = w.m_factorySettings.serialNr;
    if (serial.isEmpty() ? fromLinkedSensor(sender) : udp::serialNumberOf(*a) == serial) {
        // Known by its serial number, it may answer from another address.
        const QByteArray moved = fromLinkedSensor(sender) ? QByteArray() : ", now at " + dotted(sender);
        Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP scan : " + awaitedSensorText().toUtf8()
                                        + " answers again" + moved);
        m_passedOver.clear();
        return true;
    }
    m_roster.noteAnswer(sender, answer, *a);
    const QByteArray from = dotted(sender);
    if (!w.m_halt)
        w.showConsoleLine(answer.left(udp::AnswerKeywordSize) + udp::answerSummary(*a) + " from " + from
                              + ", not the sensor the link waits for\r\n",
                          1);
    if (!sender.isEqual(m_passedOver, QHostAddress::ConvertV4MappedToIPv4)) {
        m_passedOver = sender;
        Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP scan : sensor " + udp::serialNumberOf(*a).toUtf8()
                                        + " at " + from + " answers, not linked : the link waits for "
                                        + awaitedSensorText().toUtf8() + "; Connect Ethernet links another sensor");
    }
    return false;
}

QString EthernetLink::awaitedSensorText() const
{
    const QString at = tr("the sensor at %1").arg(QHostAddress(m_linkSource.toIPv4Address()).toString());
    const QString &serial = w.m_factorySettings.serialNr;
    return serial.isEmpty() ? at : tr("%1 (serial number %2)").arg(at, serial);
}

// Where the sensor's last answer says its stream goes; the status and the
// watchdog know when that is not this machine.
void EthernetLink::noteStreamDestination()
{
    const QString elsewhere = udp::streamReachesHost(m_streamDestination, m_localEntries)
        ? QString()
        : m_streamDestination.toString() + QLatin1Char(':') + QString::number(m_localDataPort);
    const bool changed = elsewhere != m_streamElsewhere;
    const bool wasElsewhere = !m_streamElsewhere.isEmpty();
    m_streamElsewhere = elsewhere;
    if (!elsewhere.isEmpty()) {
        showStatus();
        if (changed)
            Q_EMIT w.signalErrorLoggerWrite("msg Error : Worker : UDP stream : the sensor streams to "
                                            + elsewhere.toUtf8() + ", which is not this machine");
    } else if (wasElsewhere) {
        showStatus();
    }
}

// Another host's settings answer (a second sensor, a late answer to a
// discovery, anything that looks like one) is shown, and changes nothing.
void EthernetLink::showForeignAnswer(const QByteArray &datagram, const QHostAddress &sender)
{
    if (const std::optional<udp::SettingsAnswer> a = udp::checkSettingsAnswer(datagram).answer)
        m_roster.noteAnswer(sender, datagram, *a);
    const QByteArray from = dotted(sender);
    if (!w.m_halt) {
        const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(datagram);
        w.showConsoleLine(datagram.left(udp::AnswerKeywordSize) + (a ? udp::answerSummary(*a) : QByteArray())
                              + " from " + from + ", not the connected sensor\r\n",
                          1);
    }
    w.logReceived("msg Info : Worker : UDP settings answer not taken : from " + from + ", the link is to "
                      + m_linkSource.toString().toUtf8(),
                  true);
}

// Another host streaming to our data port. While the linked sensor is
// silent it may be that sensor at a new address: it is asked at once who it
// is. The console says at most once a second how many were not taken.
void EthernetLink::foreignData(const QByteArray &datagram, const QHostAddress &sender)
{
    if (!udp::isOutputDatagram(datagram, w.m_ethPayloadProtocol))
        return;
    m_roster.noteDatagram(sender);
    if (!m_linkSource.isNull() && !w.m_factorySettings.serialNr.isEmpty() && !m_sensorAddress.isNull()) {
        const bool asked = !m_askedNewcomer.isNull() && sender.isEqual(m_askedNewcomer, QHostAddress::ConvertV4MappedToIPv4);
        const bool passedOver = sender.isEqual(m_passedOver, QHostAddress::ConvertV4MappedToIPv4);
        if (!asked && !passedOver && (m_watchdog > NewcomerSilenceTicks || stale()) && !isSearching()) {
            m_askedNewcomer = QHostAddress(sender.toIPv4Address());
            const QByteArray sent = udp::completeReadRequest(udp::buildReadRequestHead(m_msgNr), m_msgNr);
            for (const quint16 port : udp::requestPorts(m_devicePort, m_deviceScanPort))
                m_dataSocket->writeDatagram(sent, m_askedNewcomer, port);
            m_msgNr = udp::nextMsgNr(m_msgNr);
            Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP stream : data from " + dotted(sender)
                                            + " while " + awaitedSensorText().toUtf8()
                                            + " is silent : asked who it is : " + sent);
        }
    }
    // The newest datagrams of the last host to stream to us are held: should
    // it prove to be the linked sensor, the data log gets them too.
    const QHostAddress from(sender.toIPv4Address());
    if (from != m_newcomer) {
        m_newcomer = from;
        m_newcomerData.clear();
    }
    if (m_newcomerData.size() >= NewcomerHeldDatagrams)
        m_newcomerData.removeFirst();
    m_newcomerData << datagram;

    ++m_foreignUnnoted;
    if (m_foreignNotedMs >= 0 && w.m_clock->elapsedMs() - m_foreignNotedMs < 1000)
        return;
    m_foreignNotedMs = w.m_clock->elapsedMs();
    const int count = std::exchange(m_foreignUnnoted, 0);
    if (!w.m_halt)
        w.showConsoleLine("UDP : " + QByteArray::number(count) + (count == 1 ? " datagram" : " datagrams") + " from "
                              + dotted(sender) + " not taken, not the connected sensor\r\n",
                          0);
}

// ---------------------------------------------------------------------------
// Several sensors on one network

void EthernetLink::choiceStep()
{
    const QList<SensorSeen> answered = m_roster.answered();
    switch (m_choice.tick(m_roster)) {
    case SensorChoice::Step::Link:
        linkSensor(answered.first().answer, answered.first().address);
        break;
    case SensorChoice::Step::Ask: {
        QStringList names;
        for (const SensorSeen &sensor : answered)
            names << SensorRoster::describe(sensor);
        Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP scan : " + QByteArray::number(answered.size())
                                        + " sensors answer, the user chooses : " + names.join(", ").toUtf8());
        showStatus();
        Q_EMIT w.signalSensorChoice(answered);
        break;
    }
    case SensorChoice::Step::None:
        break;
    }
}

bool EthernetLink::linkSensor(const QByteArray &datagram, const QHostAddress &sender)
{
    const QString summary = w.processUdpCmdDatagrams(datagram, true);
    if (!w.m_halt)
        w.showConsoleLine(datagram.left(udp::AnswerKeywordSize) + summary.toUtf8() + "\r\n", 1);
    // An answer that was not taken has told us nothing: go on searching.
    if (summary.isEmpty())
        return false;
    m_linkSource = sender;
    // Requests go where the sensor's datagrams come from, whatever
    // address its answer names.
    m_sensorAddress = QHostAddress(sender.toIPv4Address());
    m_rebindDue = true;
    m_choice.reset();
    m_streamCheck.restart();
    endUserRead();
    setState(State::Linked);
    refreshLocalAdapterInfo();
    noteStreamDestination();
    detectSubnetMismatch(m_sensorAddress);
    Q_EMIT w.enableAllButtons(true);
    return true;
}

void EthernetLink::chooseSensor(const QString &serialNumber)
{
    if (!m_choice.asking())
        return;
    m_choice.chosen();
    const SensorSeen *chosen = m_roster.bySerial(serialNumber);
    if (!chosen || !(w.m_linkMode & 1u) || m_state != State::Searching) {
        Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP scan : no sensor chosen, none linked");
        return;
    }
    Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP scan : sensor " + SensorRoster::describe(*chosen).toUtf8()
                                    + " chosen");
    const SensorSeen sensor = *chosen;
    linkSensor(sensor.answer, sensor.address);
}

QList<SensorSeen> EthernetLink::othersReachedByBroadcast() const
{
    if (!m_forceBroadcast)
        return {};
    return m_roster.others(m_linkSource, w.m_factorySettings.serialNr);
}

QString EthernetLink::broadcastRefusalText(const QList<SensorSeen> &others) const
{
    QStringList names;
    for (const SensorSeen &sensor : others)
        names << SensorRoster::describe(sensor);
    return tr("The settings were not sent.\n\n"
              "The sensor %1 at %2 is outside the subnet of this computer's adapter (%3 / %4), so the settings would "
              "go by broadcast, and every sensor on the network would take them. Other sensors seen on this network: "
              "%5.\n\n"
              "To reach the sensor directly, give this computer's adapter an address in the sensor's subnet, "
              "or set the sensor's address back over the serial link.")
        .arg(w.m_factorySettings.serialNr, QString::fromUtf8(dotted(m_sensorAddress)), m_adapterAddress.toString(),
             m_adapterNetmask.toString(), names.join(QStringLiteral(", ")));
}

void EthernetLink::endUserRead()
{
    m_userReadWaiting = false;
    m_userReadTicks = 0;
    if (m_readNote.isEmpty())
        return;
    m_readNote.clear();
    Q_EMIT w.signalSettingsUnanswered(QString());
    if (m_state != State::Off && !isSearching())
        showStatus();
}

void EthernetLink::checkStream(const QByteArray &datagram)
{
    const bool frame = w.m_ethPayloadProtocol > LastPredefinedProtocol
        || udp::payloadFrame(datagram, w.m_ethPayloadProtocol).has_value();
    // The sensor streams in real time, whatever clock runs the link's ticks.
    if (!m_streamClock.isValid())
        m_streamClock.start();
    const QByteArray why = m_streamCheck.datagram(m_streamClock.elapsed(), frame,
                                                  int(UserSettings.outputFrequency.load()), w.m_ethPayloadProtocol);
    if (why.isEmpty())
        return;
    Q_EMIT w.signalErrorLoggerWrite("msg Info : Worker : UDP stream : the stream does not match the settings shown, "
                                    + why + " : reading the settings again");
    m_readDue = true;
}

// ---------------------------------------------------------------------------
// The local adapter and the subnet check

void EthernetLink::refreshLocalAdapterInfo()
{
    QList<udp::AdapterCandidate> candidates;
    m_localEntries.clear();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        udp::AdapterCandidate c;
        c.up = iface.flags().testFlag(QNetworkInterface::IsUp);
        c.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        c.entries = iface.addressEntries();
        m_localEntries << c.entries;
        candidates << c;
    }
    if (const std::optional<QNetworkAddressEntry> entry = udp::chooseAdapter(candidates, m_bindAddress)) {
        m_adapterAddress = entry->ip();
        m_adapterNetmask = entry->netmask();
    }
}

bool EthernetLink::detectSubnetMismatch(const QHostAddress &sensorIp)
{
    bool sensorOk = false, adapterOk = false, maskOk = false;
    const quint32 sensor = sensorIp.toIPv4Address(&sensorOk);
    const quint32 adapter = m_adapterAddress.toIPv4Address(&adapterOk);
    const quint32 netmask = m_adapterNetmask.toIPv4Address(&maskOk);
    // Not known yet, or no adapter found: nothing to compare.
    if (!sensorOk || !adapterOk || !maskOk) {
        m_forceBroadcast = false;
        return false;
    }

    const bool mismatch = udp::subnetMismatch(sensor, adapter, netmask);
    if (mismatch == m_forceBroadcast)
        return mismatch;
    m_forceBroadcast = mismatch;
    if (mismatch)
        Q_EMIT w.signalSubnetMismatch(sensorIp.toString(), m_adapterAddress.toString(), m_adapterNetmask.toString());
    else
        qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Sensor back in the adapter's subnet#" << sensorIp;
    return mismatch;
}
