#include "seriallink.h"

#include <utility>

namespace {

// Ticks between two tries to open the port of a lost device (1 s).
constexpr int ReopenTicks = 20;

} // namespace

SerialLink::SerialLink(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialLink::onError);
    connect(m_port, &QSerialPort::readyRead, this, [this] { Q_EMIT bytesRead(m_port->readAll()); });
}

QString SerialLink::statusOf(State state) const
{
    switch (state) {
    case State::Closed:
        return QStringLiteral("Disconnected");
    case State::Detecting:
        return QStringLiteral("Detecting on %1 : %2, %3, %4, %5")
            .arg(m_name, QString::number(m_port->baudRate()), QStringLiteral("8"), QStringLiteral("None"),
                 QStringLiteral("1"));
    case State::Connected:
        return m_dataText.isEmpty() ? m_connectedText : m_dataText;
    case State::NoAnswer:
        return QStringLiteral("No answer from %1").arg(m_name);
    case State::Overflow:
        return QStringLiteral("Rx Buffer Overflow");
    case State::Lost:
        return QStringLiteral("Device lost on %1").arg(m_name);
    }
    return QString();
}

void SerialLink::setState(State state)
{
    const State old = std::exchange(m_state, state);
    // What each state owned ends with it.
    if (old == State::Lost)
        m_lostTicks = 0;
    if (state == State::Closed || state == State::Detecting)
        m_dataText.clear();
    if (state == State::NoAnswer && old != State::NoAnswer)
        Q_EMIT logLine("msg Error : Worker : read settings : " + statusOf(state).toUtf8());
    Q_EMIT statusText(statusOf(state));
}

bool SerialLink::openPort(const UserSettingsType &settings)
{
    if (m_port->isOpen())
        m_port->close();
    m_port->setPortName(settings.portName);
    m_port->setBaudRate(settings.baudRate, QSerialPort::AllDirections);
    m_port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    m_port->setParity(static_cast<QSerialPort::Parity>(settings.parity));
    m_port->setStopBits(static_cast<QSerialPort::StopBits>(settings.stopBits));
    // The sensor has no handshake lines: never open with flow control.
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite))
        return false;
    // What the device sent before the port was opened is stale; every
    // byte read from here on is framed and logged.
    m_port->clear(QSerialPort::Input);
    return true;
}

bool SerialLink::open(const UserSettingsType &settings)
{
    if (!openPort(settings)) {
        m_connectedText.clear();
        if (m_state != State::Closed)
            setState(State::Closed);
        return false;
    }
    m_settings = settings;
    m_name = settings.portName;
    if (m_name.startsWith(QLatin1String("cu.")))
        m_name = m_name.mid(3);
    // The rate the port really has: after auto-detection the stored text
    // may still name another one.
    m_connectedText = QStringLiteral("Connected to %1 : %2, %3, %4, %5")
                          .arg(m_name, QString::number(m_port->baudRate()), settings.stringDataBits,
                               settings.stringParity, settings.stringStopBits);
    m_dataText.clear();
    setState(State::Connected);
    return true;
}

bool SerialLink::openForDetection(const QString &portName, qint32 baud)
{
    if (m_port->isOpen())
        m_port->close();
    m_port->setPortName(portName);
    m_port->setBaudRate(baud, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite))
        return false;
    m_name = portName;
    m_connectedText.clear();
    setState(State::Detecting);
    return true;
}

void SerialLink::close()
{
    if (!m_port->portName().isEmpty() && m_port->isOpen()) {
        m_port->clear();
        m_port->close();
    }
    m_connectedText.clear();
    setState(State::Closed);
}

bool SerialLink::write(const QByteArray &data)
{
    if (!m_port->isOpen())
        return false;
    m_port->write(data);
    return true;
}

void SerialLink::noteAnswered(bool answered)
{
    if (!answered) {
        if (m_state == State::Connected)
            setState(State::NoAnswer);
        return;
    }
    if (m_state != State::NoAnswer)
        return;
    Q_EMIT logLine(QStringLiteral("msg Info : Worker : read settings : %1 answers again").arg(m_name).toUtf8());
    setState(State::Connected);
}

void SerialLink::noteOverflow(bool overflow)
{
    if (overflow && m_state == State::Detecting)
        Q_EMIT statusText(statusOf(State::Overflow));
    else if (overflow && (m_state == State::Connected || m_state == State::NoAnswer))
        setState(State::Overflow);
    else if (!overflow && m_state == State::Overflow)
        setState(State::Connected);
}

void SerialLink::setDataText(const QString &text)
{
    if (text == m_dataText)
        return;
    m_dataText = text;
    if (m_state == State::Connected)
        Q_EMIT statusText(statusOf(m_state));
}

void SerialLink::tick()
{
    if (m_state != State::Lost || ++m_lostTicks % ReopenTicks != 0)
        return;
    // The device may be back on the same path (a USB adapter plugged in again).
    if (!openPort(m_settings))
        return;
    Q_EMIT logLine(QStringLiteral("msg Info : Worker : serial link : the device on %1 is back, the port is open again")
                       .arg(m_name)
                       .toUtf8());
    setState(State::Connected);
    Q_EMIT deviceBack(m_name);
}

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    Q_EMIT portError(error);
    // A device that vanished (pseudo-terminal ended, USB adapter pulled) makes
    // reads find nothing although the port signals data: Qt reports ReadError,
    // or ResourceError, on every poll of the port from then on.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !m_port->isOpen())
        return;
    const QString reason = m_port->errorString();
    // Release the device at once so the worker does not spin on it and the
    // user hears of it once.
    m_port->close();
    if (m_state == State::Detecting) {
        // A probed candidate, not the user's device: the scan moves on.
        Q_EMIT logLine(QStringLiteral("msg Error : Worker : handleError : probe of %1 failed : %2")
                           .arg(m_port->portName(), reason)
                           .toUtf8());
        return;
    }
    // Named as the user named the port, as "Connected to" names it: the
    // port's own name lacks the "/dev/" of a typed path.
    Q_EMIT logLine(QStringLiteral("msg Error : Worker : handleError : device lost on %1 : %2")
                       .arg(m_name, reason)
                       .toUtf8());
    m_dataText.clear();
    setState(State::Lost);
    Q_EMIT deviceLost(m_name);
}
