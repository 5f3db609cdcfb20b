// The sensor's side of the Ethernet link on a loopback UDP socket: answers
// discovery and read datagrams with its settings answer, takes settings
// datagrams into its state and answers them with their signature, and streams
// output datagrams to its destination address and port. It only ever sends to
// 127.0.0.0/8: anything else is counted and dropped.
#ifndef TRELVIX_STANDIN_STANDINUDP_H
#define TRELVIX_STANDIN_STANDINUDP_H

#include "ethframes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

class QUdpSocket;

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
    void stop();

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

    QList<Received> received() const { return m_received; }
    QList<QByteArray> received(Kind kind) const;
    void clearReceived() { m_received.clear(); }
    // Datagrams refused because they would have left the loopback range.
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
    bool sendTo(const QByteArray& bytes, const QHostAddress& to, quint16 port);
    void moveToPort(quint16 port);
    void streamTick();

    QUdpSocket* m_socket = nullptr;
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
