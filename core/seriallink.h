// The serial link: the port, and the one state it is in. Every change of
// state goes through setState(), which also tells the window (status text)
// and the event log, once per change, and resets what the state owned.
#ifndef TRELVIX_SERIALLINK_H
#define TRELVIX_SERIALLINK_H

#include "common.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

class SerialLink : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Closed,    // no port
        Detecting, // a port opened by auto-detection to probe it
        Connected, // open: the read pass runs, or the device streams
        NoAnswer,  // a whole read pass went unanswered
        Overflow,  // lines too long for the receive buffer; the pass is read again
        Lost,      // the device vanished: the port is tried again every second
    };

    explicit SerialLink(QObject *parent = nullptr);

    State state() const { return m_state; }
    // A port is held for the link or a probe (also while its device is lost).
    bool isLinked() const { return m_state != State::Closed; }
    QSerialPort *port() const { return m_port; }
    // The port's name as the status shows it.
    const QString &name() const { return m_name; }
    // The settings the link was last opened with.
    const UserSettingsType &settings() const { return m_settings; }

    // Opens the port for the user's link; false, with the link Closed, when
    // it cannot be opened (the port's error says why).
    bool open(const UserSettingsType &settings);
    // Opens a candidate port of auto-detection at a rate.
    bool openForDetection(const QString &portName, qint32 baud);
    void close();
    // The one write path; false when nothing was written (no open port).
    bool write(const QByteArray &data);

    // The read pass went unanswered (true) or something answered (false).
    void noteAnswered(bool answered);
    // Lines overflowed the receive buffer (true), or the pass that it armed
    // has been read (false).
    void noteOverflow(bool overflow);
    // What the status says about the data while Connected, empty while they flow.
    void setDataText(const QString &text);
    // One 50 ms tick: a lost device's port is tried again every second.
    void tick();

Q_SIGNALS:
    void statusText(QString text);
    void logLine(QByteArray line);
    void bytesRead(QByteArray bytes);
    // The port reported an error (auto-detection moves on from the port).
    void portError(QSerialPort::SerialPortError error);
    // The device of the link vanished; the link waits for it.
    void deviceLost(QString portName);
    // The lost device is back on its path and the port open again.
    void deviceBack(QString portName);

private:
    void setState(State state);
    QString statusOf(State state) const;
    bool openPort(const UserSettingsType &settings);
    void onError(QSerialPort::SerialPortError error);

    QSerialPort *m_port;
    State m_state = State::Closed;
    UserSettingsType m_settings;
    QString m_name;
    QString m_connectedText;
    QString m_dataText;
    int m_lostTicks = 0;
};

#endif // TRELVIX_SERIALLINK_H
