// The worker's side of the Ethernet link: its slots, which hand the work to
// the link (ethernetlink.cpp), the settings answer taken into the device
// model and the window, and the output datagrams decoded into samples.
#include "decode.h"
#include "ethernetlink.h"
#include "settingscheck.h"
#include "udpdatagrams.h"
#include "worker.h"

namespace {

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

    bool unconfirmed = false;
    if (!m_link->takeAnswer(datagram, a, &unconfirmed))
        return {};
    handOverAnswer(KeyDevicePort, [this, port = QString::number(m_link->devicePort())] {
        Q_EMIT m_uiLineEditIMUUdpPortSetText(port);
    });
    handOverAnswer(KeyLocalPort, [this, port = QString::number(m_link->localDataPort())] {
        Q_EMIT m_uiLineEditLocalUdpPortSetText(port);
    });

    handOverAnswer(KeySensorIp, [this, sensorOctets = octetTexts(a.sensorIp)] {
        Q_EMIT m_uiLineEditIMUIP4SetText(sensorOctets);
    });
    handOverAnswer(KeyDestinationIp, [this, octets = octetTexts(m_link->answeredDestinationIp().value_or(a.destinationIp))] {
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

    return m_link->sensorAddress().toString() + QStringLiteral(" @ ") + QString::number(m_link->devicePort())
           + QStringLiteral(" -> ") + QString::number(m_link->localDataPort());
}

QString Worker::processUdpDatagrams(QByteArray datagram, bool process, const QHostAddress &sender)
{
    // Only the connected sensor's datagrams count: another sensor may stream
    // to the same port, and its datagrams must not show the last sample again.
    if (!process || !m_link->isBound() || !udp::isOutputDatagram(datagram, m_ethPayloadProtocol)
        || !m_link->fromLinkedSensor(sender))
        return {};
    return decodeOutputDatagram(datagram);
}

QString Worker::decodeOutputDatagram(const QByteArray &datagram)
{
    // A payload protocol the decoders do not know gives an empty line, and
    // its sample is handed over as it stands: the window then shows that
    // nothing is decoded, as for a serial port of no protocol.
    if (m_ethPayloadProtocol > LastPredefinedProtocol) {
        emitSampleIfAllowed(EthernetRecord);
        return QString();
    }
    // Junk read as floats shows values far off any scale. Only a decoded
    // frame makes a sample: the last one again would look live.
    if (const std::optional<QByteArray> frame = udp::payloadFrame(datagram, m_ethPayloadProtocol))
        if (processPredefinedProtocols(static_cast<uint8_t>(m_ethPayloadProtocol), *frame)) {
            m_liveness->decoded();
            emitSampleIfAllowed(EthernetRecord);
        }
    return QString::fromLatin1(datagram.toHex());
}

// ---------------------------------------------------------------------------
// Slots of the window and the tick's step: the link does the work.

void Worker::EthernetConnectTriggered(bool connect, QHostAddress local, QHostAddress broadcast)
{
    closeSerialPort();
    Q_EMIT signalSetLinkStatus(0);
    if (!connect) {
        endEthernetLink();
        return;
    }
    forgetLastDevice();
    m_link->connectLink(local, broadcast);
}

void Worker::endEthernetLink()
{
    m_link->disconnectLink();
}

void Worker::udpTimerTask()
{
    m_link->tick();
}

void Worker::sendUdpCmdDatagram(QString ip, QByteArray datagram, uint32_t flags)
{
    if (flags == 0)
        m_link->sendSettings(ip, datagram);
}

void Worker::sendSetCmdDatagram(QByteArray datagram)
{
    m_link->sendSetDatagram(datagram);
}

void Worker::sendGetCmdDatagram(QByteArray datagram)
{
    m_link->sendReadRequest(datagram);
}

void Worker::processUdpSocketIP4DataPendingDatagrams()
{
    m_link->readDataSockets();
}

void Worker::processUdpSocketIP4ScanPendingDatagrams()
{
    m_link->readScanSocket();
}

void Worker::resetUdpSocketSlot(quint16 port)
{
    m_link->resetDataPort(port);
}

void Worker::scanVexloIMUSlot(bool scan)
{
    m_link->setScanning(scan);
}

bool Worker::bindUdpSocketScan(quint16 port)
{
    return m_link->bindScanSocket(port);
}

bool Worker::bindUdpSocketData(quint16 port)
{
    return m_link->bindDataSocket(port);
}

bool Worker::detectSubnetMismatch(const QHostAddress &sensorIp)
{
    return m_link->detectSubnetMismatch(sensorIp);
}

void Worker::refreshLocalAdapterInfo()
{
    m_link->refreshLocalAdapterInfo();
}

QHostAddress Worker::getCommandDestination() const
{
    return m_link->commandDestination();
}

bool Worker::isEthernetReadDue() const { return m_link->isReadDue(); }
void Worker::setLinkSourceForTest(const QHostAddress &source) { m_link->setLinkSource(source); }
const QHostAddress &Worker::sensorAddress() const { return m_link->sensorAddress(); }
const QHostAddress &Worker::linkSource() const { return m_link->linkSource(); }
quint16 Worker::devicePort() const { return m_link->devicePort(); }
quint16 Worker::localDataPort() const { return m_link->localDataPort(); }
bool Worker::isUdpBound() const { return m_link->isBound(); }
bool Worker::isScanning() const { return m_link->isSearching(); }
bool Worker::isSetPending() const { return m_link->setCommand() == EthernetLink::SetCommand::Pending; }
bool Worker::isForceBroadcast() const { return m_link->isForceBroadcast(); }
const QHostAddress &Worker::adapterAddress() const { return m_link->adapterAddress(); }
const QHostAddress &Worker::adapterNetmask() const { return m_link->adapterNetmask(); }

const SensorRoster &Worker::sensorRoster() const
{
    return m_link->roster();
}

void Worker::chooseSensor(QString serialNumber)
{
    m_link->chooseSensor(serialNumber);
}
