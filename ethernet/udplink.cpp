// The Ethernet link's control: connect and disconnect, socket binds,
// discovery, the link's step of the tick, the receive watchdog, and the
// subnet check against the local adapter.
#include "settingscheck.h"
#include "udpdatagrams.h"
#include "worker.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <optional>
#include <utility>

namespace {

void abortAndWait(QUdpSocket *socket, int ms)
{
    socket->abort();
    if (socket->state() > QAbstractSocket::ConnectingState)
        socket->waitForDisconnected(ms);
}

constexpr int DisconnectWaitMs = 30000;
// About 10 s of 50 ms ticks: a sensor on the network answers the first rounds.
constexpr int NoSensorScanTicks = 200;
// How long the watchdog's read, and the read after a set command's resends
// gave up, may wait for the sensor's answer (ticks besides the read's idle).
constexpr int AnswerWaitTicks = 20;

} // namespace

void Worker::EthernetConnectTriggered(bool connect, QHostAddress local, QHostAddress broadcast)
{
    closeSerialPort();
    Q_EMIT signalSetLinkStatus(0);

    if (connect) {
        forgetLastDevice();
        m_linkSource.clear();
        m_streamElsewhere.clear();
        m_passedOver.clear();
        m_watchdogProbe = false;
        m_sensorSilent = false;
        m_checkSet = false;
        m_setUnjudged = false;
        m_setResult.clear();
        m_roster.clear();
        m_choice.reset();
        endUserRead();
        m_streamCheck.restart();
        showEthernetDataStale(false);
        abortAndWait(m_udpSocketData, DisconnectWaitMs);
        abortAndWait(m_udpSocketScan, DisconnectWaitMs);
        m_scanning = true;
        m_scanTicks = 0;
        m_bindAddress = local;
        m_discoveryTarget = broadcast;
        bindUdpSocketScan(m_localScanPort);
        if (m_udpBound) {
            m_linkMode = 1;
            Q_EMIT showEthernetStatusMessage(tr("Connected"));
            refreshLocalAdapterInfo();
            // No sensor has answered on this link yet: an address left from
            // the serial link or an earlier sensor says nothing about this one.
            detectSubnetMismatch(QHostAddress());
        }
        return;
    }

    endEthernetLink();
}

void Worker::endEthernetLink()
{
    m_choice.reset();
    endUserRead();
    m_scanning = false;
    m_udpBound = false;
    showEthernetSearching(false);
    showEthernetDataStale(false);
    Q_EMIT signalSetLinkStatus(0);
    Q_EMIT showEthernetStatusMessage(tr("Disconnected"));
    Q_EMIT enableAllButtons(false);
    m_udpSocketScan->abort();
    m_udpSocketData->abort();
    m_linkMode = 0;
    for (QUdpSocket *socket : {m_udpSocketScan, m_udpSocketData}) {
        if (socket->state() > QAbstractSocket::ConnectingState)
            socket->waitForDisconnected(DisconnectWaitMs);
    }
}

bool Worker::bindUdpSocketScan(quint16 port)
{
    abortAndWait(m_udpSocketScan, DisconnectWaitMs);
    const bool bound = m_udpSocketScan->bind(m_bindAddress, port, QAbstractSocket::ShareAddress);
    m_udpSocketScan->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    if (!bound)
        qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Scan socket bind failed#" << m_bindAddress << port
                 << m_udpSocketScan->errorString();
    m_udpBound = bound;
    return bound;
}

bool Worker::bindUdpSocketData(quint16 port)
{
    if (m_udpSocketData->state() != QAbstractSocket::UnconnectedState) {
        m_udpSocketData->abort();
        if (m_udpSocketData->state() != QAbstractSocket::UnconnectedState)
            m_udpSocketData->waitForDisconnected(100);
    }
    // The data socket usually takes the scan socket's port. Share it on every
    // platform: with Unix's default mode the bind fails, the socket ends up on
    // a port of the system's choice, and the sensor's stream to our port is lost.
    return m_udpSocketData->bind(m_bindAddress, port,
                                 QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

void Worker::resetUdpSocketSlot(quint16 port)
{
    m_localDataPort = port;
    m_rebindRequest = true;
    m_idleCount = setSleepDogValue_ms(1000);
}

void Worker::scanVexloIMUSlot(bool scan)
{
    const bool wasScanning = m_scanning;
    m_scanning = scan;
    if (scan)
        m_idleCount = setSleepDogValue_ms(1000);
    // Scanning let go of the data socket; ended here rather than by an answer
    // on the scan socket, it is bound again on the next tick, or the stream
    // lands on the scan socket, unread, and keeps the watchdog quiet.
    else if (wasScanning && (m_linkMode & 1u) && !m_sensorAddress.isNull()
             && m_udpSocketData->state() != QAbstractSocket::BoundState)
        m_rebindRequest = true;
}

void Worker::udpTimerTask()
{
    if (!(m_linkMode & 1u))
        return;

    scanImuTask();

    if (m_rebindRequest) {
        Q_EMIT showEthernetStatusMessage(tr("Reset Conecction"));
        m_rebindRequest = false;
        abortAndWait(m_udpSocketData, DisconnectWaitMs);
        const bool rebound = bindUdpSocketData(m_localDataPort);
        if (m_udpBound) {
            // The sensor's stream to a port another program holds never
            // reaches us: say so rather than Connected.
            Q_EMIT showEthernetStatusMessage(rebound ? linkStatusText()
                                                     : tr("Local UDP port %1 is in use by another program")
                                                           .arg(m_localDataPort));
            Q_EMIT enableAllButtons(true);
        }
        if (!rebound && m_refusedDataPort != m_localDataPort)
            Q_EMIT signalErrorLoggerWrite("msg Error : Worker : UDP : local port " + QByteArray::number(m_localDataPort)
                                          + " cannot be bound : " + m_udpSocketData->errorString().toUtf8());
        m_refusedDataPort = rebound ? 0 : m_localDataPort;
        // Port 0 asks the system for a port: report the one it chose. A bind
        // that failed chose nothing, and the next rebind tries the asked port again.
        const quint16 boundPort = m_udpSocketData->localPort();
        if (rebound && boundPort != m_localDataPort) {
            Q_EMIT m_uiLineEditLocalUdpPortSetText(QString::number(boundPort));
            m_localDataPort = boundPort;
        }
        m_readFlag = true;
    }

    if (++m_answerAge > 2000) {
        m_answerAge = 0;
        m_readFlag = true;
    }

    if (m_readFlag) {
        sendGetCmdDatagram(udp::buildReadRequestHead(msgNr));
        m_readFlag = false;
        Q_EMIT signalReadUserSettingsDone();
        m_headerChanged = false;
        m_idleCount = setSleepDogValue_ms(1000);
    }

    // A read the user asked for and nothing answered: said in the status,
    // the event log and the read-outs, until an answer comes.
    if (m_userReadWaiting && !m_readFlag && ++m_userReadTicks > AnswerWaitTicks) {
        m_userReadWaiting = false;
        m_readNote = tr("No answer from the sensor at %1").arg(QHostAddress(m_sensorAddress.toIPv4Address()).toString());
        Q_EMIT showEthernetStatusMessage(linkStatusText());
        Q_EMIT signalErrorLoggerWrite("msg Error : Worker : UDP read : " + m_readNote.toUtf8()
                                      + ", the settings shown are from its last answer");
        Q_EMIT signalSettingsUnanswered(m_readNote);
    }

    // A set command whose resends gave up and whose read is not answered
    // either: the sensor is looked for again.
    if (m_checkSet && (m_setPending || ++m_checkTicks > AnswerWaitTicks)) {
        if (!m_setPending) {
            judgeUnansweredSet(nullptr);
            m_setUnjudged = true;
            m_scanning = true;
        }
        m_checkSet = false;
    }

    // A sensor that streams to another machine sends us only its answers:
    // then the silence that matters is a periodic read left unanswered. One
    // whose output is off is asked now and then whether it is still there.
    const int silenceTicks = !m_streamElsewhere.isEmpty() ? 2100 : m_sensorSilent ? 199 : 99;
    if (++m_udpWatchdog <= silenceTicks)
        return;
    // What the read-outs hold is no longer what the sensor measures.
    if (!m_linkSource.isNull())
        showEthernetDataStale(true);
    if (!m_scanning && !m_watchdogProbe && !m_sensorAddress.isNull()) {
        // Silence is no lost sensor while it still answers: ask it first.
        m_watchdogProbe = true;
        m_readFlag = true;
        m_udpWatchdog = silenceTicks - AnswerWaitTicks;
        return;
    }
    m_watchdogProbe = false;
    m_sensorSilent = false;
    Q_EMIT showEthernetStatusMessage(tr("Reset Conecction"));
    // Silence from the sensor is worth a line when it ends a link; a
    // scan that goes on finding nothing has its own.
    if (!m_scanning)
        Q_EMIT signalErrorLoggerWrite("msg Error : Worker : UDP watchdog : nothing from "
                                      + awaitedSensorText().toUtf8() + ", waiting for it");
    m_scanning = true;
    m_udpWatchdog = 0;
    m_scanCounter = 0;
}

void Worker::sensorHeard(const QByteArray &datagram, const udp::SettingsAnswer *answer)
{
    m_udpWatchdog = 0;
    if (!answer) {
        m_watchdogProbe = false;
        showEthernetDataStale(false);
        if (m_sensorSilent) {
            m_sensorSilent = false;
            Q_EMIT showEthernetStatusMessage(linkStatusText());
            Q_EMIT signalErrorLoggerWrite("msg Info : Worker : UDP stream : data from the sensor at "
                                          + m_linkSource.toString().toUtf8() + " again");
        }
        return;
    }
    // An Apply answered: the status says so, in place of what the last one left there.
    if (m_setPending && datagram.endsWith(datasetSig)) {
        m_setResult = tr("Ethernet settings applied");
        Q_EMIT showEthernetStatusMessage(linkStatusText());
    }
    if (std::exchange(m_watchdogProbe, false) && !m_sensorSilent && m_streamElsewhere.isEmpty()) {
        m_sensorSilent = true;
        Q_EMIT showEthernetStatusMessage(linkStatusText());
        Q_EMIT signalErrorLoggerWrite("msg Error : Worker : UDP watchdog : the sensor at "
                                      + m_linkSource.toString().toUtf8() + " answers, but sends no data");
    }
    if ((m_checkSet || m_setUnjudged) && !m_setPending) {
        m_checkSet = false;
        // A sensor found again after the give-up: only a change is news.
        if (!std::exchange(m_setUnjudged, false) || udp::settingsHeld(m_storedSetDatagram, *answer))
            judgeUnansweredSet(answer);
    }
}

// Unanswered is not unapplied: the sensor's answer to a read says which.
// Without one (answer null) the settings count as not applied.
void Worker::judgeUnansweredSet(const udp::SettingsAnswer *answer)
{
    const bool held = answer && udp::settingsHeld(m_storedSetDatagram, *answer);
    m_setResult = held ? tr("Ethernet settings applied") : tr("Ethernet settings not applied");
    Q_EMIT showEthernetStatusMessage(linkStatusText());
    Q_EMIT signalErrorLoggerWrite((held ? QByteArray("msg Info : Worker : UDP set command unanswered, the sensor holds "
                                                     "the settings sent : ")
                                        : QByteArray("msg Error : Worker : UDP set command given up, not applied : "))
                                  + udp::describeSettingsDatagram(m_storedSetDatagram));
}

bool Worker::awaitedSensor(const QByteArray &answer, const QHostAddress &sender)
{
    // After Connect the first sensor to answer is linked.
    if (m_linkSource.isNull())
        return true;
    const std::optional<udp::SettingsAnswer> a = udp::checkSettingsAnswer(answer).answer;
    if (!a)
        return true; // the answer parser drops it
    const QString &serial = m_factorySettings.serialNr;
    if (serial.isEmpty() ? fromLinkedSensor(sender) : udp::serialNumberOf(*a) == serial) {
        // Known by its serial number, it may answer from another address.
        const QByteArray moved = fromLinkedSensor(sender)
            ? QByteArray()
            : ", now at " + QHostAddress(sender.toIPv4Address()).toString().toUtf8();
        Q_EMIT signalErrorLoggerWrite("msg Info : Worker : UDP scan : " + awaitedSensorText().toUtf8()
                                      + " answers again" + moved);
        m_passedOver.clear();
        return true;
    }
    m_roster.noteAnswer(sender, answer, *a);
    const QByteArray from = QHostAddress(sender.toIPv4Address()).toString().toUtf8();
    if (!m_halt)
        showConsoleLine(answer.left(udp::AnswerKeywordSize) + udp::answerSummary(*a) + " from " + from
                            + ", not the sensor the link waits for\r\n",
                        1);
    if (!sender.isEqual(m_passedOver, QHostAddress::ConvertV4MappedToIPv4)) {
        m_passedOver = sender;
        Q_EMIT signalErrorLoggerWrite("msg Info : Worker : UDP scan : sensor " + udp::serialNumberOf(*a).toUtf8()
                                      + " at " + from + " answers, not linked : the link waits for "
                                      + awaitedSensorText().toUtf8() + "; Connect Ethernet links another sensor");
    }
    return false;
}

QString Worker::awaitedSensorText() const
{
    const QString at = tr("the sensor at %1").arg(QHostAddress(m_linkSource.toIPv4Address()).toString());
    return m_factorySettings.serialNr.isEmpty() ? at : tr("%1 (serial number %2)").arg(at, m_factorySettings.serialNr);
}

void Worker::showEthernetSearching(bool searching)
{
    if (std::exchange(m_searchShown, searching) != searching)
        Q_EMIT signalEthernetSearching(searching);
}

void Worker::showEthernetDataStale(bool stale)
{
    if (std::exchange(m_ethDataStale, stale) != stale)
        Q_EMIT signalOutputStale(stale, stale ? clockTextAgo(qint64(m_udpWatchdog) * m_tickInterval) : QString());
}

void Worker::scanImuTask()
{
    if (m_scanning && m_linkSource.isNull()) {
        const QList<SensorSeen> answered = m_roster.answered();
        switch (m_choice.tick(m_roster)) {
        case SensorChoice::Step::Link:
            linkSensor(answered.first().answer, answered.first().address);
            break;
        case SensorChoice::Step::Ask: {
            QStringList names;
            for (const SensorSeen &sensor : answered)
                names << SensorRoster::describe(sensor);
            Q_EMIT signalErrorLoggerWrite("msg Info : Worker : UDP scan : " + QByteArray::number(answered.size())
                                          + " sensors answer, the user chooses : " + names.join(", ").toUtf8());
            Q_EMIT showEthernetStatusMessage(tr("%1 sensors answer: choose one").arg(answered.size()));
            Q_EMIT signalSensorChoice(answered);
            break;
        }
        case SensorChoice::Step::None:
            break;
        }
    }
    showEthernetSearching(m_scanning || m_sensorAddress.isNull());
    if (m_scanning || m_sensorAddress.isNull()) {
        m_setPending = false;
        m_readFlag = false;
        // The data socket usually shares the scan socket's port, and the one
        // bound last takes what arrives there: let go of it, or it swallows the
        // answers to discovery and the scan never ends. The first answer
        // rebinds it.
        if (m_udpSocketData->state() != QAbstractSocket::UnconnectedState) {
            // What it holds yet is read first: the recording keeps it.
            processUdpSocketIP4DataPendingDatagrams();
            m_udpSocketData->abort();
        }
        // Nothing of the sensor is shown while it is looked for, whether or
        // not it still streams: the read-outs keep old values.
        if (!m_linkSource.isNull())
            showEthernetDataStale(true);
        Q_EMIT signalReadUserSettingsDone();
        // The scan goes on; after a while without an answer the user is told, once.
        if (m_scanTicks <= NoSensorScanTicks)
            ++m_scanTicks;
        if (!m_linkSource.isNull()) {
            Q_EMIT showEthernetStatusMessage(tr("Waiting for %1").arg(awaitedSensorText()));
        } else if (m_choice.asking()) {
            // The list is with the user.
        } else if (m_scanTicks < NoSensorScanTicks) {
            Q_EMIT showEthernetStatusMessage(QStringLiteral("Scaning For IMU"));
        } else {
            Q_EMIT showEthernetStatusMessage(tr("No sensor found"));
            if (m_scanTicks == NoSensorScanTicks)
                Q_EMIT signalErrorLoggerWrite("msg Error : Worker : UDP scan : No sensor found at "
                                              + m_discoveryTarget.toString().toUtf8() + ':'
                                              + QByteArray::number(m_deviceScanPort));
        }
        if (++m_scanCounter > 9) {
            Q_EMIT enableAllButtons(false);
            m_scanCounter = 0;
            const QByteArray datagram = udp::buildDiscoveryDatagram(msgNr);
            // A device moved to another port by a set command listens there only.
            for (const quint16 port : udp::requestPorts(m_devicePort, m_deviceScanPort)) {
                if (m_udpSocketScan->writeDatagram(datagram, m_discoveryTarget, port) < 0
                    && m_udpSocketScan->writeDatagram(datagram, QHostAddress(QHostAddress::Broadcast), port) < 0)
                    qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Discovery not sent#" << port
                             << m_udpSocketScan->errorString();
            }
            msgNr = udp::nextMsgNr(msgNr);
        }
        return;
    }

    m_scanTicks = 0;
    if (!m_setPending)
        return;
    m_answerAge = 0;
    ++m_resendCount;
    if (m_resendCount % 10 == 0) {
        sendSetCmdDatagram(m_storedSetDatagram);
        m_readFlag = true;
    } else if (m_resendCount > 100) {
        Q_EMIT signalReadUserSettingsDone();
        m_setPending = false;
        m_resendCount = 0;
        // The answers may have been lost, or not the settings: a read, this
        // same tick, shows whether the sensor holds them.
        m_readFlag = true;
        m_checkSet = true;
        m_checkTicks = 0;
    }
}

void Worker::refreshLocalAdapterInfo()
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

bool Worker::detectSubnetMismatch(const QHostAddress &sensorIp)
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
        Q_EMIT signalSubnetMismatch(sensorIp.toString(), m_adapterAddress.toString(), m_adapterNetmask.toString());
    else
        qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Sensor back in the adapter's subnet#" << sensorIp;
    return mismatch;
}
