// The sensor's side of the Ethernet link on a UDP socket: answers discovery
// and read datagrams with its settings answer, takes settings datagrams into
// its state and answers them with their signature, and streams output
// datagrams to its destination address and port. Given a serial side
// (setSerialSide), the two are one device. On loopback it only ever
// sends to 127.0.0.0/8; on a network adapter only to addresses this machine
// holds. Anything else is counted and dropped: the stand-in never puts a
// datagram on a wire.
#ifndef TRELVIX_STANDIN_STANDINUDP_H
#define TRELVIX_STANDIN_STANDINUDP_H

#include "ethframes.h"
#include "motion.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

class StandinSensor;

class StandinUdpSensor : public QObject
{
    Q_OBJECT

public:
    // What a received datagram was taken for.
    enum class Kind { Discovery, Read, Settings, Other };

    struct Received
    {
        Kind kind;
        QByteArray bytes;
        QHostAddress from;
        quint16 fromPort;
    };

    explicit StandinUdpSensor(QObject* parent = nullptr);
    ~StandinUdpSensor() override;

    // Binds to address:port; only loopback addresses are accepted.
    bool start(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 8088);
    // The sensor at ownAddress, an IPv4 address of a network adapter of this
    // machine: it listens at ownAddress and port and, shared with any other
    // stand-in here, on every local address at port, so that the discovery
    // broadcast of a program on this machine reaches it; it sends from
    // ownAddress, and reports it as its own address and as the destination
    // of its stream. Several stand-ins, each at an address of its own, are
    // several sensors on one network. False when ownAddress is not this
    // machine's or port is taken.
    bool startOnAdapter(const QHostAddress& ownAddress, quint16 port = 8088);
    // The motion its stream carries (default: standin::motionAt's).
    void setMotion(const standin::Motion& motion) { m_motion = motion; }
    void stop();

    // The first IPv4 address of the first network interface that is up and
    // not a loopback, as the program picks its adapter when there is one;
    // null when there is none.
    static QHostAddress adapterAddress();

    // Makes this the Ethernet side of the device whose serial side is
    // serialSide: one device behind both. Its state lives in the serial side
    // and settings() is this side's view of it, brought up to date before
    // each answer and stream datagram; a settings datagram changes the
    // serial side's values, and the serial side reports the address this
    // side runs on. Call it before start().
    void setSerialSide(StandinSensor* serialSide);

    standin::EthSettings& settings() { return m_settings; }
    const standin::EthSettings& settings() const { return m_settings; }

    // Answer discovery and read datagrams (default on).
    void setAnswerRequests(bool on) { m_answerRequests = on; }
    // Answer settings datagrams (default on); off: they are still taken.
    void setAnswerSettings(bool on) { m_answerSettings = on; }
    // Answer settings datagrams with this trailer instead of their own id.
    void setSettingsTrailerOverride(const QByteArray& trailer) { m_trailerOverride = trailer; }

    // The port the sensor listens on; a settings datagram with another
    // device port moves it there, as the device does.
    quint16 localPort() const;
    // The address the sensor listens on; on loopback a settings datagram
    // with another fixed loopback address moves it there.
    QHostAddress localAddress() const;

    // Keep what is received and streamed for received() and streamed()
    // (default on); a stand-in that runs for hours turns it off.
    void setRecording(bool on) { m_recording = on; }
    QList<Received> received() const { return m_received; }
    QList<QByteArray> received(Kind kind) const;
    void clearReceived() { m_received.clear(); }
    // Datagrams refused because they would have left this machine (on
    // loopback: the loopback range).
    int refusedSends() const { return m_refused; }

    // Streams output datagrams of the Ethernet payload protocol in the
    // settings to the destination address and port in the settings. Payload 0
    // is "$TALVENOR#" followed by the 18 floats of a sample; the serial
    // protocols send their frame or line; any other value sends the bytes of
    // payload 0 as well.
    void startStream(int rateHz);
    void stopStream();
    // Output datagrams sent since startStream, in order.
    QList<QByteArray> streamed() const { return m_streamed; }
    // The datagram the stream sends for sample n.
    QByteArray streamDatagram(quint32 n) const;

signals:
    void datagramReceived(StandinUdpSensor::Kind kind, QByteArray bytes);

private:
    void onReadyRead();
    void readSocket(QUdpSocket* socket);
    bool bindSocket(const QHostAddress& address, quint16 port,
                    QAbstractSocket::BindMode mode = QAbstractSocket::DontShareAddress);
    // On an adapter: the shared socket on every local address, at port.
    bool bindBroadcastSocket(quint16 port);
    bool mayReach(const QHostAddress& to) const;
    bool sendTo(const QByteArray& bytes, const QHostAddress& to, quint16 port);
    void moveTo(const QHostAddress& address, quint16 port);
    // The serial side's state into m_settings, and m_settings into it.
    void readDevice();
    void writeDevice();
    void runsAt(const QHostAddress& address);
    // Where the device's address and port say it listens.
    QHostAddress addressToListenAt() const;
    // The serial side moved the device's port or address: the socket follows.
    void followSerialSide(const QByteArray& tag);
    void streamTick();

    QUdpSocket* m_socket = nullptr;
    QUdpSocket* m_broadcastSocket = nullptr;
    standin::Motion m_motion;
    QHostAddress m_ownAddress; // null on loopback
    QPointer<StandinSensor> m_device;
    // This side is writing its values into the serial side.
    bool m_writingDevice = false;
    bool m_recording = true;
    standin::EthSettings m_settings;
    bool m_answerRequests = true;
    bool m_answerSettings = true;
    QByteArray m_trailerOverride;
    QList<Received> m_received;
    int m_refused = 0;

    QTimer m_streamTimer;
    int m_rateHz = 0;
    quint32 m_sampleNo = 0;
    QList<QByteArray> m_streamed;
};

#endif
