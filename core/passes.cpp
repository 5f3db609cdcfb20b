/*
 * ReadPass and SetBurst route each state change through change(), which sets the state and emits
 * the window signals its Tell value picks. hold() only switches between Running and Held and
 * leaves Idle alone. ReadPass resets its command index on any change other than a hold or a
 * release. SetBurst gathers command bits in a mask, starts on the first nonzero add(), and on
 * going Idle clears the mask and the waiting re-read.
 */
#include "passes.h"

void ReadPass::change(State next, Tell tell)
{
    // Held and running are the same pass: only a start or an end begins it anew.
    const bool sameRun = (m_state == State::Held && next == State::Running)
                         || (m_state == State::Running && next == State::Held);
    if (!sameRun)
        m_index = 0;
    m_state = next;
    switch (tell) {
    case Tell::Nothing:
        break;
    case Tell::Busy:
        Q_EMIT enableAllButtons(false);
        break;
    case Tell::Read:
        Q_EMIT enableAllButtons(true);
        Q_EMIT clearAllSetFlags();
        Q_EMIT readDone();
        break;
    case Tell::Finished:
        Q_EMIT enableAllButtons(true);
        Q_EMIT readDone();
        break;
    case Tell::Done:
        Q_EMIT readDone();
        break;
    }
}

void ReadPass::hold(bool on)
{
    m_hold = on;
    if (on && m_state == State::Running)
        change(State::Held);
    else if (!on && m_state == State::Held)
        change(State::Running);
}

void SetBurst::add(uint32_t bits)
{
    m_mask |= bits;
    if (m_mask != 0 && m_state == State::Idle)
        change(m_hold ? State::Held : State::Running);
}

void SetBurst::change(State next, Tell tell)
{
    // Copies are taken first because going Idle clears the mask and the re-read flag before the
    // signals below use them.
    const uint32_t left = m_mask;
    const bool readAfter = m_readAfter;
    m_state = next;
    if (next == State::Idle) {
        m_mask = 0;
        m_readAfter = false;
    }
    switch (tell) {
    case Tell::Nothing:
        break;
    case Tell::Sent:
        // The re-read that waited for the burst tells the window at its own end.
        if (readAfter) {
            Q_EMIT readDue();
        } else {
            Q_EMIT enableAllButtons(true);
            Q_EMIT readDone();
        }
        break;
    case Tell::NotSent:
        if (left != 0)
            Q_EMIT notSent(left);
        break;
    }
}

void SetBurst::hold(bool on)
{
    m_hold = on;
    if (on && m_state == State::Running)
        change(State::Held);
    else if (!on && m_state == State::Held)
        change(State::Running);
}
