// The worker's UDP side. The Ethernet link is not built yet: these slots are
// connected by the main window but do nothing.
#include "worker.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

void Worker::sendSetCmdDatagram(QByteArray datagram) { Q_UNUSED(datagram); }
void Worker::sendGetCmdDatagram(QByteArray datagram) { Q_UNUSED(datagram); }
void Worker::sendUdpCmdDatagram(QString ip, QByteArray datagram, uint32_t flags)
{
    Q_UNUSED(ip);
    Q_UNUSED(datagram);
    Q_UNUSED(flags);
}
void Worker::EthernetConnectTriggered(bool connect, QHostAddress local, QHostAddress broadcast)
{
    Q_UNUSED(connect);
    Q_UNUSED(local);
    Q_UNUSED(broadcast);
}
void Worker::processUdpSocketIP4DataPendingDatagrams()
{
    while (m_udpSocketData->hasPendingDatagrams())
        m_udpSocketData->receiveDatagram();
}
void Worker::processUdpSocketIP4ScanPendingDatagrams()
{
    while (m_udpSocketScan->hasPendingDatagrams())
        m_udpSocketScan->receiveDatagram();
}
void Worker::resetUdpSocketSlot(quint16 port) { Q_UNUSED(port); }
void Worker::scanVexloIMUSlot(bool scan) { Q_UNUSED(scan); }
void Worker::bindUdpSocketScan(quint16 port) { Q_UNUSED(port); }
void Worker::bindUdpSocketData(quint16 port) { Q_UNUSED(port); }
bool Worker::detectSubnetMismatch(const QHostAddress &sensorIp)
{
    Q_UNUSED(sensorIp);
    return false;
}
void Worker::refreshLocalAdapterInfo() {}
QHostAddress Worker::getCommandDestination() const { return m_sensorAddress; }
void Worker::udpTimerTask() {}
