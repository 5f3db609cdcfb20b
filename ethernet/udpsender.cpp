// The worker's UDP traffic: the settings answer, read requests, set commands
// with their resend schedule, both sockets' receive handlers and the output
// stream.
#include "decode.h"
#include "settingscheck.h"
#include "udpdatagrams.h"
#include "worker.h"

#include <QDebug>
#include <QUdpSocket>

namespace {

// The next pending datagram, whole, and where it came from when sender is given.
QByteArray readNextDatagram(QUdpSocket *socket, QHostAddress *sender = nullptr)
{
    QByteArray datagram(qMax<qint64>(socket->pendingDatagramSize(), 0), Qt::Uninitialized);
    datagram.resize(qMax<qint64>(socket->readDatagram(datagram.data(), datagram.size(), sender), 0));
    return datagram;
}

QList<QByteArray> octetTexts(const std::array<uint8_t, 4> &octets)
{
    QList<QByteArray> list;
    for (uint8_t o : octets)
        list << QByteArray::number(o, 10);
    return list;
}

// What the window gets of a settings answer, coalesced by these keys when
// answers come faster than the tick (apart from the serial answers' keys).
enum SettingsAnswerKey {
    KeyDevicePort = 1000, KeyLocalPort, KeySensorIp, KeyDestinationIp, KeyFlags, KeyHeader, KeyEthProtocol,
    KeyBaud, KeyFrequency, KeyOffsets, KeyProtocol // + port 0 to 3
};

} // namespace

float Worker::getParameterValue16(QByteArray data, int index)
{
    return udp::parameterValue16(data, index);
}

QString Worker::processUdpCmdDatagrams(QByteArray datagram, bool parse)
{
    if (!parse)
        return {};

    // A cut or malformed answer is dropped whole, before anything of it is
    // taken: while a set command waits, its resend schedule simply goes on.
    const udp::CheckedAnswer checked = udp::checkSettingsAnswer(datagram);
    if (!checked.answer) {
        logReceived("msg Error : Worker : processUdpCmdDatagrams : settings answer of "
                        + QByteArray::number(datagram.size()) + " bytes dropped, " + checked.fault,
                    true);
        return {};
    }
    const udp::SettingsAnswer &a = *checked.answer;

    const bool answersOurSet = m_setPending;
    if (m_setPending) {
        if (!datagram.endsWith(datasetSig))
            return {};
        m_setPending = false;
        m_readFlag = false;
        m_idleCount = 0;
        m_resendCount = 0;
        Q_EMIT signalReadUserSettingsDone();
        Q_EMIT enableAllButtons(true);
    }

    // A new device port or stream target that no set command of ours asked
    // for moves the link only once the next answer, asked for at once, says
    // the same: one stray answer does not take the link elsewhere.
    const StreamTarget target{a.devicePort, a.destinationPort, a.destinationIp};
    const bool unconfirmed =
        !answersOurSet && m_answeredTarget && target != *m_answeredTarget && target != m_unconfirmedTarget;
    if (unconfirmed) {
        m_unconfirmedTarget = target;
        m_readFlag = true;
    } else {
        m_unconfirmedTarget.reset();
        m_answeredTarget = target;
        // Port 0 is none to send to or stream to: rebinding to it would take
        // a port of the system's choice, which the next answer undoes again.
        if (a.devicePort != m_devicePort && a.devicePort != 0)
            m_devicePort = a.devicePort;
        if (a.destinationPort != m_localDataPort && a.destinationPort != 0) {
            m_localDataPort = a.destinationPort;
            m_rebindRequest = true;
        }
        m_streamDestination = QHostAddress(QString::fromLatin1(octetTexts(a.destinationIp).join('.')));
    }
    handOverAnswer(KeyDevicePort, [this, port = QString::number(m_devicePort)] {
        Q_EMIT m_uiLineEditIMUUdpPortSetText(port);
    });
    handOverAnswer(KeyLocalPort, [this, port = QString::number(m_localDataPort)] {
        Q_EMIT m_uiLineEditLocalUdpPortSetText(port);
    });

    const QList<QByteArray> sensorOctets = octetTexts(a.sensorIp);
    const QString dotted = QString::fromLatin1(sensorOctets.join('.'));
    if (dotted != m_sensorAddress.toString())
        m_sensorAddress = QHostAddress(dotted);
    handOverAnswer(KeySensorIp, [this, sensorOctets] { Q_EMIT m_uiLineEditIMUIP4SetText(sensorOctets); });
    handOverAnswer(KeyDestinationIp, [this, octets = octetTexts(m_answeredTarget->destinationIp)] {
        Q_EMIT m_uiLineEditDstIP4SetText(octets);
    });

    UserSettings.imuFlags = a.imuFlags;
    handOverAnswer(KeyFlags, [this, flags = a.imuFlags] { Q_EMIT signalProcessIMUFlags(flags); });

    m_protocol[0].header = QString::fromUtf8(a.customHeader);
    // The editor sends its header edit with every settings datagram: show the
    // device's header there, or the next Apply would wipe it.
    handOverAnswer(KeyHeader, [this, header = udp::headerText(a.customHeader)] {
        Q_EMIT signalProtocolHeaderSetText(QStringLiteral("HEADER"), header);
    });
    for (uint8_t k = 0; k < 4; ++k) {
        std::copy(a.protocolWords[k].begin(), a.protocolWords[k].end(), m_protocol[k].Format);
        calculateProtocolValue(k);
        handOverAnswer(KeyProtocol + k, [this, record = m_protocol[k], k] {
            Q_EMIT signalProcessProtocolParameters(record, k);
        });
    }

    m_ethTransport = a.ethTransport;
    m_ethPayloadProtocol = a.ethPayloadProtocol;
    handOverAnswer(KeyEthProtocol, [this, payload = m_ethPayloadProtocol, transport = m_ethTransport] {
        Q_EMIT signalProcessEthProtocolParameters(payload, transport);
    });
    m_protocol[EthernetRecord].value = m_ethPayloadProtocol;

    for (size_t port = 0; port < 4; ++port)
        UserSettings.baudCode[port] = a.baudCodes[port];
    handOverAnswer(KeyBaud, [this, code = QByteArray::number(a.baudCodes[0])] {
        Q_EMIT m_uiBaudRateBoxSetIndex(4, code);
    });

    UserSettings.outputFrequency = a.outputFrequency;
    handOverAnswer(KeyFrequency, [this, frequency = QString::number(a.outputFrequency)] {
        Q_EMIT m_uiIMUfreqBoxSetIndex(frequency);
    });

    UserSettings.rollOffset = double(a.rollOffset);
    UserSettings.pitchOffset = double(a.pitchOffset);
    UserSettings.yawOffset = double(a.yawOffset);
    handOverAnswer(KeyOffsets, [this, roll = double(a.rollOffset)] { Q_EMIT m_uiDoubleSpinBoxOffsetSetValue(3, roll); });

    if (a.partNr)
        m_factorySettings.partNr = *a.partNr;
    m_factorySettings.fwv = a.firmwareVersion;
    if (a.applicationVersion)
        m_factorySettings.appv = *a.applicationVersion;

    // The serial link's form, leading zeros and all: one sensor, one number.
    m_factorySettings.serialDate = udp::productionDateText(a);
    m_factorySettings.hardwareId = udp::hardwareIdText(a);
    m_factorySettings.serialId = udp::serialIdText(a);
    m_factorySettings.serialNr = udp::serialNumberOf(a);
    if (s_deployForPelmoMarine) {
        const QString &date = m_factorySettings.serialDate;
        m_factorySettings.oemSerial =
            date.mid(0, 2) + QLatin1Char('-') + date.mid(2, 2) + QStringLiteral("-Rondix-") + m_factorySettings.serialId;
    }
    handOverIdentity();

    m_answerAge = 0;
    if (unconfirmed)
        logReceived("msg Info : Worker : processUdpCmdDatagrams : the sensor reports device port "
                        + QByteArray::number(a.devicePort) + " and its stream to " + octetTexts(a.destinationIp).join('.')
                        + ':' + QByteArray::number(a.destinationPort) + ", taken once its next answer agrees",
                    true);
    // The trailer is binary (a set command's signature): hex keeps the log's
    // lines whole. An answer without one is named by what it says.
    logReceived("msg Info : Worker : processUdpCmdDatagrams : "
                    + (a.trailer.isEmpty() ? "settings answer " + udp::answerSummary(a) : a.trailer.toHex()),
                true);

    return m_sensorAddress.toString() + QStringLiteral(" @ ") + QString::number(m_devicePort) + QStringLiteral(" -> ")
           + QString::number(m_localDataPort);
}

QHostAddress Worker::getCommandDestination() const
{
    if (m_forceBroadcast || m_sensorAddress.isNull())
        return QHostAddress(QHostAddress::Broadcast);
    return m_sensorAddress;
}

namespace {

bool usableSensor(bool scanning, const QHostAddress &sensor)
{
    return !scanning && !sensor.isNull() && sensor != QHostAddress(QHostAddress::AnyIPv4);
}

} // namespace

void Worker::sendUdpCmdDatagram(QString ip, QByteArray datagram, uint32_t flags)
{
    if (flags != 0)
        return;
    // A broadcast reaches every sensor on the network: a set command must
    // never reconfigure one the user did not choose.
    const QList<SensorSeen> others = othersReachedByBroadcast();
    if (!others.isEmpty()) {
        QStringList names;
        for (const SensorSeen &sensor : others)
            names << SensorRoster::describe(sensor);
        m_setResult = tr("Ethernet settings not applied");
        Q_EMIT showEthernetStatusMessage(linkStatusText());
        Q_EMIT signalErrorLoggerWrite("msg Error : Worker : UDP sendSetCmdDatagram : not sent, it would go by broadcast "
                                      "and reach the other sensors seen on this network too : "
                                      + names.join(", ").toUtf8());
        Q_EMIT signalReadUserSettingsDone();
        Q_EMIT enableAllButtons(true);
        Q_EMIT showMessageBox(tr("Apply refused"), broadcastRefusalText(others));
        return;
    }
    // The last Apply's verdict goes at once: this one is on its way.
    if (m_udpBound && usableSensor(m_scanning, m_sensorAddress)) {
        m_setResult = tr("applying Ethernet settings");
        Q_EMIT showEthernetStatusMessage(linkStatusText());
    }
    m_storedSetDatagram = datagram;
    datasetSig = datagram.right(4);
    m_ipText = ip;

    sendSetCmdDatagram(datagram);

    m_resendCount = 0;
    m_idleCount = setSleepDogValue_ms(1200);
    m_setPending = true;
    m_setUnjudged = false;
    m_readFlag = true;
}

void Worker::sendSetCmdDatagram(QByteArray datagram)
{
    static const QByteArray info("msg Info : Worker : UDP sendSetCmdDatagram : ");
    static const QByteArray error("msg Error : Worker : UDP sendSetCmdDatagram : ");

    if (!usableSensor(m_scanning, m_sensorAddress)) {
        Q_EMIT enableAllButtons(false);
        Q_EMIT signalErrorLoggerWrite(error + datagram.toHex());
        return;
    }
    if (!m_udpBound)
        return;
    // Another sensor seen since the Apply: its resends stop short of it too.
    if (!othersReachedByBroadcast().isEmpty()) {
        Q_EMIT signalErrorLoggerWrite("msg Error : Worker : UDP sendSetCmdDatagram : resend not sent, it would go by "
                                      "broadcast and reach another sensor seen on this network");
        return;
    }

    const QByteArray sent = udp::completeSetDatagram(datagram, msgNr);
    const qint64 written = m_udpSocketData->writeDatagram(sent, getCommandDestination(), m_devicePort);
    qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Written#" << written;

    // Later reads and resends go to the address the sensor is being given,
    // unless it takes one of its own; a text that is no address keeps the
    // one we know rather than losing it.
    if (!(UserSettings.imuFlags.load() & 0x10u)) {
        const QHostAddress next(m_ipText);
        if (!next.isNull())
            m_sensorAddress = next;
    }
    msgNr = udp::nextMsgNr(msgNr);
    // A datagram the socket refused was not sent: the log says so. The
    // settings are binary (zeros, a 0A splits a line): the text log gets hex.
    Q_EMIT signalErrorLoggerWrite((written < 0 ? error : info) + sent.toHex());
}

void Worker::sendGetCmdDatagram(QByteArray datagram)
{
    static const QByteArray info("msg Info : Worker : UDP sendGetCmdDatagram : ");
    static const QByteArray error("msg Error : Worker : UDP sendGetCmdDatagram : ");

    if (!usableSensor(m_scanning, m_sensorAddress)) {
        m_scanning = true;
        Q_EMIT signalErrorLoggerWrite(error + datagram + " : not sent, no sensor linked");
        m_readFlag = false;
        return;
    }

    const QByteArray sent = udp::completeReadRequest(datagram, msgNr);
    qint64 written = -1;
    for (const quint16 port : udp::requestPorts(m_devicePort, m_deviceScanPort)) {
        const qint64 n = m_udpSocketData->writeDatagram(sent, getCommandDestination(), port);
        if (n < 0)
            qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Write failed#" << port
                     << m_udpSocketData->errorString();
        written = qMax(written, n);
    }

    msgNr = udp::nextMsgNr(msgNr);
    Q_EMIT enableAllButtons(true);
    Q_EMIT signalErrorLoggerWrite((written < 0 ? error : info) + sent);
    m_readFlag = false;
}

void Worker::processUdpSocketIP4ScanPendingDatagrams()
{
    if (!m_udpBound)
        return;

    while (m_udpSocketScan->hasPendingDatagrams()) {
        QHostAddress sender;
        const QByteArray datagram = readNextDatagram(m_udpSocketScan, &sender);

        // Once the sensor is found its traffic belongs on the data socket:
        // what still lands here (a stream sent to another port) is not read,
        // so it cannot tell the watchdog that the link is alive.
        if (!m_scanning)
            continue;
        m_udpWatchdog = 0;
        if (!udp::isSettingsAnswer(datagram)) {
            // The sensor looked for may stream on to the port this socket
            // holds now: the recording keeps its datagrams.
            if ((m_linkMode & 1u) && fromLinkedSensor(sender)
                && udp::isOutputDatagram(datagram, m_ethPayloadProtocol))
                writeDataLog(datagram.toHex() + "\r\n");
            continue;
        }
        m_answerAge = 0;
        if (!(m_linkMode & 1u))
            continue;
        // After Connect every sensor that answers has its say before one is
        // linked: the scan's tick links a single one, or asks the user.
        if (m_linkSource.isNull()) {
            const udp::CheckedAnswer checked = udp::checkSettingsAnswer(datagram);
            if (!checked.answer) {
                logReceived("msg Error : Worker : UDP scan : settings answer of " + QByteArray::number(datagram.size())
                                + " bytes from " + QHostAddress(sender.toIPv4Address()).toString().toUtf8()
                                + " dropped, " + checked.fault,
                            true);
                continue;
            }
            if (m_roster.noteAnswer(sender, datagram, *checked.answer))
                Q_EMIT signalErrorLoggerWrite("msg Info : Worker : UDP scan : sensor "
                                              + udp::serialNumberOf(*checked.answer).toUtf8() + " at "
                                              + QHostAddress(sender.toIPv4Address()).toString().toUtf8() + " answers");
            m_choice.answered();
            continue;
        }
        if (!awaitedSensor(datagram, sender))
            continue;
        linkSensor(datagram, sender);
    }
}

bool Worker::linkSensor(const QByteArray &datagram, const QHostAddress &sender)
{
    const QString summary = processUdpCmdDatagrams(datagram, true);
    if (!m_halt)
        showConsoleLine(datagram.left(udp::AnswerKeywordSize) + summary.toUtf8() + "\r\n", 1);
    // An answer that was not taken has told us nothing: go on scanning.
    if (summary.isEmpty())
        return false;
    m_linkSource = sender;
    // Requests go where the sensor's datagrams come from, whatever
    // address its answer names.
    m_sensorAddress = QHostAddress(sender.toIPv4Address());
    m_rebindRequest = true;
    m_scanning = false;
    m_choice.reset();
    m_streamCheck.restart();
    endUserRead();
    refreshLocalAdapterInfo();
    noteStreamDestination();
    detectSubnetMismatch(m_sensorAddress);
    Q_EMIT enableAllButtons(true);
    return true;
}

void Worker::chooseSensor(QString serialNumber)
{
    if (!m_choice.asking())
        return;
    m_choice.chosen();
    const SensorSeen *chosen = m_roster.bySerial(serialNumber);
    if (!chosen || !(m_linkMode & 1u)) {
        Q_EMIT signalErrorLoggerWrite("msg Info : Worker : UDP scan : no sensor chosen, none linked");
        return;
    }
    Q_EMIT signalErrorLoggerWrite("msg Info : Worker : UDP scan : sensor " + SensorRoster::describe(*chosen).toUtf8()
                                  + " chosen");
    linkSensor(chosen->answer, chosen->address);
}

void Worker::processUdpSocketIP4DataPendingDatagrams()
{
    if (!m_udpBound)
        return;

    while (m_udpSocketData->hasPendingDatagrams()) {
        QHostAddress sender;
        const QByteArray datagram = readNextDatagram(m_udpSocketData, &sender);
        // The answer to a set command that gave the sensor a new address
        // comes from there; its signature shows it is our sensor's.
        const bool movedSensor = m_setPending && !m_sensorAddress.isNull()
            && sender.isEqual(m_sensorAddress, QHostAddress::ConvertV4MappedToIPv4) && udp::isSettingsAnswer(datagram)
            && datagram.endsWith(datasetSig);
        // Only the sensor's own datagrams show that the link is alive, and
        // only they reach the samples, the console's data and the data log.
        if (!fromLinkedSensor(sender) && !movedSensor) {
            if (!(m_linkMode & 1u))
                continue;
            if (udp::isSettingsAnswer(datagram))
                showForeignAnswer(datagram, sender);
            else
                noteForeignStream(sender);
            continue;
        }
        // A malformed answer, dropped below, is no sign of the sensor either.
        if (!udp::isSettingsAnswer(datagram)) {
            sensorHeard(datagram, nullptr);
        } else if (const std::optional<udp::SettingsAnswer> answer = udp::checkSettingsAnswer(datagram).answer) {
            sensorHeard(datagram, &*answer);
        }

        if (udp::isSettingsAnswer(datagram)) {
            m_answerAge = 0;
            if (m_linkMode & 1u) {
                const bool awaitingSet = m_setPending;
                const QString summary = processUdpCmdDatagrams(datagram, true);
                QByteArray shown = summary.toUtf8();
                if (!summary.isEmpty()) {
                    if (movedSensor)
                        m_linkSource = sender;
                    m_sensorAddress = QHostAddress(sender.toIPv4Address());
                    noteStreamDestination();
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
                if (!m_halt)
                    showConsoleLine(datagram.left(udp::AnswerKeywordSize) + shown + "\r\n", 1);
                m_headerChanged = true;
            }
        } else if (udp::isOutputDatagram(datagram, m_ethPayloadProtocol) && (m_linkMode & 1u)) {
            // The recording keeps every datagram of the sensor, also where no
            // decoder knows its payload and while an answer is awaited ...
            writeDataLog(datagram.toHex() + "\r\n");
            // ... but no sample is taken while a read or a command waits for it.
            if (m_readFlag || m_setPending) {
                m_streamCheck.restart();
                continue;
            }
            checkStream(datagram);
            const QByteArray shown = processUdpDatagrams(datagram, true, sender).toUtf8();
            if (!m_halt)
                queueConsoleText(ConsoleBatch::Lines, shown + "\r\n");
        }
    }
}

void Worker::noteStreamDestination()
{
    const QString elsewhere = udp::streamReachesHost(m_streamDestination, m_localEntries)
        ? QString()
        : m_streamDestination.toString() + QLatin1Char(':') + QString::number(m_localDataPort);
    const bool changed = elsewhere != m_streamElsewhere;
    const bool wasElsewhere = !m_streamElsewhere.isEmpty();
    m_streamElsewhere = elsewhere;
    if (!elsewhere.isEmpty()) {
        Q_EMIT showEthernetStatusMessage(linkStatusText());
        if (changed)
            Q_EMIT signalErrorLoggerWrite("msg Error : Worker : UDP stream : the sensor streams to " + elsewhere.toUtf8()
                                          + ", which is not this machine");
    } else if (wasElsewhere) {
        Q_EMIT showEthernetStatusMessage(linkStatusText());
    }
}

QString Worker::linkStatusText() const
{
    const QString link = !m_readNote.isEmpty() ? m_readNote
        : !m_streamElsewhere.isEmpty()
        ? tr("Sensor streams to %1, which is not this machine").arg(m_streamElsewhere)
        : m_sensorSilent ? tr("Sensor answers, no data arrives") : tr("Connected");
    return m_setResult.isEmpty() ? link : link + QStringLiteral("; ") + m_setResult;
}

bool Worker::fromLinkedSensor(const QHostAddress &sender) const
{
    return !m_linkSource.isNull() && sender.isEqual(m_linkSource, QHostAddress::ConvertV4MappedToIPv4);
}

// Another host's settings answer (a second sensor, a late answer to a
// discovery, anything that looks like one) is shown, and changes nothing.
void Worker::showForeignAnswer(const QByteArray &datagram, const QHostAddress &sender)
{
    if (const std::optional<udp::SettingsAnswer> a = udp::checkSettingsAnswer(datagram).answer)
        m_roster.noteAnswer(sender, datagram, *a);
    const QByteArray from = QHostAddress(sender.toIPv4Address()).toString().toUtf8();
    if (!m_halt) {
        const std::optional<udp::SettingsAnswer> a = udp::parseSettingsAnswer(datagram);
        showConsoleLine(datagram.left(udp::AnswerKeywordSize) + (a ? udp::answerSummary(*a) : QByteArray()) + " from "
                            + from + ", not the connected sensor\r\n",
                        1);
    }
    logReceived("msg Info : Worker : UDP settings answer not taken : from " + from + ", the link is to "
                    + m_linkSource.toString().toUtf8(),
                true);
}

QString Worker::processUdpDatagrams(QByteArray datagram, bool process, const QHostAddress &sender)
{
    // Only the connected sensor's datagrams count: another sensor may stream
    // to the same port, and its datagrams must not show the last sample again.
    if (!process || !m_udpBound || !udp::isOutputDatagram(datagram, m_ethPayloadProtocol)
        || !fromLinkedSensor(sender))
        return {};
    return decodeOutputDatagram(datagram);
}

QString Worker::decodeOutputDatagram(const QByteArray &datagram)
{
    // A payload protocol the decoders do not know gives an empty line.
    QString text;
    if (m_ethPayloadProtocol <= LastPredefinedProtocol) {
        text = QString::fromLatin1(datagram.toHex());
        // Junk read as floats shows values far off any scale.
        if (const std::optional<QByteArray> frame = udp::payloadFrame(datagram, m_ethPayloadProtocol))
            processPredefinedProtocols(static_cast<uint8_t>(m_ethPayloadProtocol), *frame);
    }
    emitSampleIfAllowed(EthernetRecord);
    return text;
}

// Another host streaming to our data port: the console says so at most once
// a second, naming the sender and how many datagrams were not taken.
void Worker::noteForeignStream(const QHostAddress &sender)
{
    m_roster.noteDatagram(sender);
    ++m_foreignUnnoted;
    if (m_foreignNoteClock.isValid() && m_foreignNoteClock.elapsed() < 1000)
        return;
    m_foreignNoteClock.start();
    const int count = std::exchange(m_foreignUnnoted, 0);
    if (!m_halt)
        showConsoleLine("UDP : " + QByteArray::number(count) + (count == 1 ? " datagram" : " datagrams") + " from "
                            + QHostAddress(sender.toIPv4Address()).toString().toUtf8()
                            + " not taken, not the connected sensor\r\n",
                        0);
}

QList<SensorSeen> Worker::othersReachedByBroadcast() const
{
    if (!m_forceBroadcast)
        return {};
    return m_roster.others(m_linkSource, m_factorySettings.serialNr);
}

QString Worker::broadcastRefusalText(const QList<SensorSeen> &others) const
{
    QStringList names;
    for (const SensorSeen &sensor : others)
        names << SensorRoster::describe(sensor);
    const QString sensor = QHostAddress(m_sensorAddress.toIPv4Address()).toString();
    return tr("The settings were not sent.\n\n"
              "The sensor %1 at %2 is outside the subnet of this computer's adapter (%3 / %4), so the settings would "
              "go by broadcast, and every sensor on the network would take them. Other sensors seen on this network: "
              "%5.\n\n"
              "To reach the sensor directly, give this computer's adapter an address in the sensor's subnet, "
              "or set the sensor's address back over the serial link.")
        .arg(m_factorySettings.serialNr, sensor, m_adapterAddress.toString(), m_adapterNetmask.toString(),
             names.join(QStringLiteral(", ")));
}

void Worker::endUserRead()
{
    m_userReadWaiting = false;
    m_userReadTicks = 0;
    if (m_readNote.isEmpty())
        return;
    m_readNote.clear();
    Q_EMIT signalSettingsUnanswered(QString());
    if (m_linkMode & 1u)
        Q_EMIT showEthernetStatusMessage(linkStatusText());
}

void Worker::checkStream(const QByteArray &datagram)
{
    if (!m_streamClock.isValid())
        m_streamClock.start();
    const bool frame = m_ethPayloadProtocol > LastPredefinedProtocol
        || udp::payloadFrame(datagram, m_ethPayloadProtocol).has_value();
    const QByteArray why = m_streamCheck.datagram(m_streamClock.elapsed(), frame,
                                                  int(UserSettings.outputFrequency.load()), m_ethPayloadProtocol);
    if (why.isEmpty())
        return;
    Q_EMIT signalErrorLoggerWrite("msg Info : Worker : UDP stream : the stream does not match the settings shown, "
                                  + why + " : reading the settings again");
    m_readFlag = true;
}
