#include "standinudp.h"

#include "devicestate.h"
#include "frames.h"
#include "motion.h"
#include "standinsensor.h"

#include <QNetworkInterface>
#include <QScopedValueRollback>
#include <QUdpSocket>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#endif

namespace {

const QByteArray RequestStart("READ$TALVEN#");
const QByteArray ScanText("   scan for IMU   ");
const QByteArray ReadText("   Read IMU Settings  ");
const QByteArray ReadTailText("   read from IMU    ");

bool hexDigits(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

StandinUdpSensor::Kind kindOf(const QByteArray& d)
{
    if (d.size() == 34 && d.startsWith(RequestStart) && hexDigits(d.mid(12, 4)) && d.mid(16) == ScanText)
        return StandinUdpSensor::Kind::Discovery;
    if (d.size() == 60 && d.startsWith(RequestStart) && hexDigits(d.mid(12, 4)) && d.mid(16, 22) == ReadText
        && hexDigits(d.mid(38, 2)) && d.mid(40) == ReadTailText)
        return StandinUdpSensor::Kind::Read;
    if ((d.size() == 76 || d.size() == 78) && d.startsWith("$TALVEN#"))
        return StandinUdpSensor::Kind::Settings;
    return StandinUdpSensor::Kind::Other;
}

QHostAddress addressOf(const std::array<quint8, 4>& o)
{
    return QHostAddress((quint32(o[0]) << 24) | (quint32(o[1]) << 16) | (quint32(o[2]) << 8) | o[3]);
}

std::array<quint8, 4> octetsOf(const QHostAddress& a)
{
    const quint32 v = a.toIPv4Address();
    return {quint8(v >> 24), quint8(v >> 16), quint8(v >> 8), quint8(v)};
}

bool heldHere(const QHostAddress& a)
{
    return QNetworkInterface::allAddresses().contains(a);
}

#ifdef Q_OS_LINUX
// Sends from the given source address on a socket bound to any address (Qt
// cannot choose the source address of an IPv4 datagram here).
bool sendFrom(qintptr fd, const QByteArray& bytes, const QHostAddress& from, const QHostAddress& to, quint16 port)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(to.toIPv4Address());
    iovec data{const_cast<char*>(bytes.constData()), size_t(bytes.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &destination;
    message.msg_namelen = sizeof destination;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(from.toIPv4Address());
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    return ::sendmsg(int(fd), &message, 0) == bytes.size();
}
#endif

} // namespace

StandinUdpSensor::StandinUdpSensor(QObject* parent) : QObject(parent)
{
    m_streamTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_streamTimer, &QTimer::timeout, this, &StandinUdpSensor::streamTick);
}

StandinUdpSensor::~StandinUdpSensor()
{
    stop();
}

void StandinUdpSensor::setSerialSide(StandinSensor* serialSide)
{
    m_device = serialSide;
    connect(serialSide, &StandinSensor::valueSet, this, &StandinUdpSensor::followSerialSide);
    readDevice();
}

void StandinUdpSensor::followSerialSide(const QByteArray& tag)
{
    if (m_writingDevice || !m_socket || (tag != "srp" && tag != "sip"))
        return;
    readDevice();
    moveTo(addressToListenAt(), m_settings.devicePort);
    // A port or address it could not take: it reports where it listens.
    if (m_settings.devicePort != m_socket->localPort()) {
        m_settings.devicePort = m_socket->localPort();
        writeDevice();
    }
}

QHostAddress StandinUdpSensor::addressToListenAt() const
{
    // On loopback it takes a fixed address it is given, as the device does;
    // one that takes its address itself stays, and so does one on an adapter.
    const QHostAddress given = addressOf(m_settings.ip);
    return m_ownAddress.isNull() && given.isLoopback() && !(m_settings.flags & 0x10u) ? given
                                                                                      : m_socket->localAddress();
}

bool StandinUdpSensor::start(const QHostAddress& address, quint16 port)
{
    if (m_socket || !address.isLoopback() || !bindSocket(address, port))
        return false;
    if (m_device)
        runsAt(address);
    return true;
}

bool StandinUdpSensor::startOnAdapter(const QHostAddress& ownAddress, quint16 port)
{
    if (m_socket || ownAddress.protocol() != QAbstractSocket::IPv4Protocol || !heldHere(ownAddress))
        return false;
    // A socket bound to the adapter's own address does not hear the
    // broadcast to the adapter's subnet: a second one on every address does.
    // Both share their port, so that another stand-in at another address
    // here can do the same; what is sent to an address goes to the socket
    // bound to it.
    const QAbstractSocket::BindMode shared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    if (!bindSocket(ownAddress, port, shared))
        return false;
    if (!bindBroadcastSocket(m_socket->localPort())) {
        stop();
        return false;
    }
    m_ownAddress = ownAddress;
    runsAt(ownAddress);
    return true;
}

// The device is at the address and port this side runs on, and streams to
// that address until told otherwise.
void StandinUdpSensor::runsAt(const QHostAddress& address)
{
    readDevice();
    m_settings.ip = octetsOf(address);
    m_settings.destinationIp = m_settings.ip;
    m_settings.devicePort = m_socket->localPort();
    writeDevice();
}

void StandinUdpSensor::readDevice()
{
    if (!m_device)
        return;
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray& tag : standin::sharedTags())
        values.insert(tag, m_device->answer(tag));
    std::array<QByteArray, 4> words;
    for (int port = 0; port < 4; ++port)
        words[size_t(port)] = m_device->protocolWord(port);
    standin::takeSerialValues(values, words, m_settings);
    // On an adapter it cannot take another address, whatever the serial side was told.
    if (!m_ownAddress.isNull())
        m_settings.ip = octetsOf(m_ownAddress);
}

void StandinUdpSensor::writeDevice()
{
    if (!m_device)
        return;
    const QScopedValueRollback<bool> writing(m_writingDevice, true);
    const QHash<QByteArray, QByteArray> values = standin::serialValuesOf(m_settings);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Only what changed, as the set commands of a change would.
        if (m_device->answer(it.key()) != it.value())
            m_device->setValue(it.key(), it.value());
    }
    for (int port = 0; port < 4; ++port) {
        const QByteArray& word = m_settings.protocolWords[size_t(port)];
        if (m_device->protocolWord(port) != word)
            m_device->setProtocolWord(port, word);
    }
}

bool StandinUdpSensor::bindSocket(const QHostAddress& address, quint16 port, QAbstractSocket::BindMode mode)
{
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(address, port, mode)) {
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &StandinUdpSensor::onReadyRead);
    return true;
}

bool StandinUdpSensor::bindBroadcastSocket(quint16 port)
{
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        delete socket;
        return false;
    }
    connect(socket, &QUdpSocket::readyRead, this, &StandinUdpSensor::onReadyRead);
    if (m_broadcastSocket) {
        m_broadcastSocket->disconnect(this);
        m_broadcastSocket->deleteLater();
    }
    m_broadcastSocket = socket;
    return true;
}

void StandinUdpSensor::stop()
{
    stopStream();
    delete m_socket;
    m_socket = nullptr;
    delete m_broadcastSocket;
    m_broadcastSocket = nullptr;
    m_ownAddress.clear();
}

QHostAddress StandinUdpSensor::adapterAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& e : entries) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip();
        }
    }
    return {};
}

quint16 StandinUdpSensor::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

QHostAddress StandinUdpSensor::localAddress() const
{
    return m_socket ? m_socket->localAddress() : QHostAddress();
}

void StandinUdpSensor::moveTo(const QHostAddress& address, quint16 port)
{
    if (!m_socket || (port == m_socket->localPort() && address == m_socket->localAddress()))
        return;
    auto* moved = new QUdpSocket(this);
    const QAbstractSocket::BindMode mode = m_broadcastSocket
        ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
        : QAbstractSocket::DontShareAddress;
    if (!moved->bind(address, port, mode)) {
        delete moved;
        return; // the port is taken: the device stays where it is
    }
    connect(moved, &QUdpSocket::readyRead, this, &StandinUdpSensor::onReadyRead);
    // Called from the old socket's own handler: let it go once that returns.
    m_socket->disconnect(this);
    m_socket->deleteLater();
    m_socket = moved;
    if (m_broadcastSocket && m_broadcastSocket->localPort() != port)
        bindBroadcastSocket(port);
}

QList<QByteArray> StandinUdpSensor::received(Kind kind) const
{
    QList<QByteArray> out;
    for (const Received& r : m_received) {
        if (r.kind == kind)
            out << r.bytes;
    }
    return out;
}

bool StandinUdpSensor::mayReach(const QHostAddress& to) const
{
    if (to.isLoopback())
        return true;
    return !m_ownAddress.isNull() && (to == m_ownAddress || heldHere(to));
}

bool StandinUdpSensor::sendTo(const QByteArray& bytes, const QHostAddress& to, quint16 port)
{
    if (!m_socket || !mayReach(to)) {
        ++m_refused;
        return false;
    }
#ifdef Q_OS_LINUX
    // Its socket listens on every address: what it sends must come from its
    // own, as a device's datagrams do, not from the address the system picks.
    if (!m_ownAddress.isNull())
        return sendFrom(m_socket->socketDescriptor(), bytes, m_ownAddress, to, port);
#endif
    return m_socket->writeDatagram(bytes, to, port) == bytes.size();
}

void StandinUdpSensor::onReadyRead()
{
    readSocket(qobject_cast<QUdpSocket*>(sender()));
}

void StandinUdpSensor::readSocket(QUdpSocket* socket)
{
    // A settings datagram may move the sensor, and with it replace this socket.
    const QPointer<QUdpSocket> reading(socket);
    while (reading && (reading == m_socket || reading == m_broadcastSocket) && reading->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 fromPort = 0;
        QByteArray d(qMax<qint64>(reading->pendingDatagramSize(), 0), Qt::Uninitialized);
        d.resize(qMax<qint64>(reading->readDatagram(d.data(), d.size(), &from, &fromPort), 0));
        const Kind kind = kindOf(d);
        if (m_recording)
            m_received.append({kind, d, from, fromPort});

        switch (kind) {
        case Kind::Discovery:
        case Kind::Read:
            readDevice();
            if (m_answerRequests)
                sendTo(standin::buildSettingsAnswer(m_settings), from, fromPort);
            break;
        case Kind::Settings:
            readDevice();
            // A datagram with a bad CRC is not taken and not answered.
            if (!standin::applySettingsDatagram(d, m_settings))
                break;
            // On an adapter it cannot take another address: it goes on
            // answering with the one it is reached at.
            if (!m_ownAddress.isNull())
                m_settings.ip = octetsOf(m_ownAddress);
            writeDevice();
            moveTo(addressToListenAt(), m_settings.devicePort);
            if (m_answerSettings) {
                const QByteArray trailer = m_trailerOverride.isEmpty() ? standin::settingsDatagramId(d)
                                                                       : m_trailerOverride;
                sendTo(standin::buildSettingsAnswer(m_settings, trailer), from, fromPort);
            }
            break;
        case Kind::Other:
            break;
        }
        emit datagramReceived(kind, d);
    }
}

void StandinUdpSensor::startStream(int rateHz)
{
    m_rateHz = qMax(1, rateHz);
    m_sampleNo = 0;
    m_streamed.clear();
    m_streamTimer.start(1000 / m_rateHz);
}

void StandinUdpSensor::stopStream()
{
    m_streamTimer.stop();
}

QByteArray StandinUdpSensor::streamDatagram(quint32 n) const
{
    const double t = double(n) / qMax(1, m_rateHz);
    const standin::Sample s = standin::motionAt(t, m_motion);
    const std::optional<standin::Protocol> p = standin::protocolForValue(m_settings.payloadProtocol);
    if (m_settings.payloadProtocol == 0 || !p || *p == standin::Protocol::Custom)
        return standin::buildBinaryDataFrame(standin::binaryDataFloats(s));
    return standin::buildSampleFrame(*p, s, n, t, QByteArray(4, '\0'), QByteArray());
}

void StandinUdpSensor::streamTick()
{
    readDevice();
    const QByteArray d = streamDatagram(m_sampleNo);
    if (sendTo(d, addressOf(m_settings.destinationIp), m_settings.destinationPort) && m_recording)
        m_streamed << d;
    ++m_sampleNo;
}
