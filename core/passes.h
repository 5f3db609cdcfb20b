// The read-all-settings pass and the set-command burst of the serial link,
// each one state that changes in one place, together with what the window is
// told at that change.
#pragma once

#include <QObject>

#include <cstdint>

class ReadPass : public QObject
{
    Q_OBJECT
public:
    // Held: a halt or a lost device keeps the pass where it is; nothing is
    // written and nothing ends it as read until it runs again.
    enum class State { Idle, Running, Held };
    // What the window learns at a change.
    enum class Tell {
        Nothing,
        Busy,     // the pass starts: the buttons wait for it
        Read,     // the settings were read: buttons back, edit marks cleared
        Finished, // the link's work is done, nothing was read: buttons back
        Done,     // the pass is off, the buttons stay as they are
    };
    using QObject::QObject;

    State state() const { return m_state; }
    // Running or held: the stream is taken as text and not decoded.
    bool isOn() const { return m_state != State::Idle; }
    // The command of the pass to send next.
    int index() const { return m_index; }
    // Asks again from command index on (a device still without its address).
    void repeatFrom(int index) { m_index = index; }
    // The command at index() went out.
    void advance() { ++m_index; }

    // The one change of state. A pass that starts, restarts or ends begins
    // again at its first command.
    void change(State next, Tell tell = Tell::Nothing);
    // Starts the pass from its first command, held if a hold is on.
    void start(Tell tell = Tell::Nothing) { change(m_hold ? State::Held : State::Running, tell); }
    void finish(Tell tell) { change(State::Idle, tell); }
    // A halt or a lost device holds a running pass; release resumes it.
    void hold(bool on);

Q_SIGNALS:
    void enableAllButtons(bool enable);
    void clearAllSetFlags();
    void readDone();

private:
    State m_state = State::Running; // a link begins with a read pass
    int m_index = 0;
    bool m_hold = false;
};

class SetBurst : public QObject
{
    Q_OBJECT
public:
    // Held: a halt or a lost device keeps the rest of the burst; dropped,
    // it would end as if sent.
    enum class State { Idle, Running, Held };
    enum class Tell {
        Nothing,
        Sent,    // all went out: the buttons are back, or the re-read that waited starts
        NotSent, // the link closed: the window learns which were not sent
    };
    using QObject::QObject;

    State state() const { return m_state; }
    bool isOn() const { return m_state != State::Idle; }
    // The set commands still to send.
    uint32_t mask() const { return m_mask; }

    // Commands to send; a burst not yet on starts.
    void add(uint32_t bits);
    // The command of bit went out (or was given up); the caller ends the
    // burst once none is left, after the last has gone.
    void sent(uint32_t bit) { m_mask &= ~bit; }
    // A re-read asked for while set commands are still going out: it runs
    // once they have all gone, so it neither delays nor undoes them.
    void readAfter() { m_readAfter = true; }
    // The one change of state. Idle owns nothing: the rest and a waiting
    // re-read go with it.
    void change(State next, Tell tell = Tell::Nothing);
    // The link closed: what is left was meant for its device.
    void drop() { change(State::Idle, Tell::NotSent); }
    void hold(bool on);

Q_SIGNALS:
    void enableAllButtons(bool enable);
    void readDone();
    // The re-read asked for during the burst is due.
    void readDue();
    void notSent(uint32_t mask);

private:
    State m_state = State::Idle;
    uint32_t m_mask = 0;
    bool m_readAfter = false;
    bool m_hold = false;
};
