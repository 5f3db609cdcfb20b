#include "worker.h"

#include "ethernetlink.h"
#include "replaylink.h"

#include <QDebug>
#include <QLocale>
#include <QMutexLocker>

#include <utility>

Worker::Worker(QObject *parent)
    : QObject(parent)
    , m_clock(new LinkClock(this))
    , m_serialLink(new SerialLink(this))
    , m_liveness(new Liveness(m_clock, this))
    , m_link(new EthernetLink(*this))
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    m_headerChanged = true;

    connect(m_serialLink, &SerialLink::statusText, this, &Worker::showStatusMessage);
    connect(m_serialLink, &SerialLink::logLine, this, &Worker::signalErrorLoggerWrite);
    connect(m_serialLink, &SerialLink::bytesRead, this, &Worker::receiveSerialBytes);
    connect(m_serialLink, &SerialLink::portError, this, &Worker::handleError);
    connect(m_serialLink, &SerialLink::deviceLost, this, &Worker::serialDeviceLost);
    connect(m_serialLink, &SerialLink::deviceBack, this, &Worker::serialDeviceBack);
    connect(m_liveness, &Liveness::staleChanged, this, &Worker::signalOutputStale);
    connect(m_liveness, &Liveness::dataChanged, this, &Worker::dataChanged);

    connect(m_clock, &LinkClock::tick, this, &Worker::tick);

    connect(m_readPass, &ReadPass::enableAllButtons, this, &Worker::enableAllButtons);
    connect(m_readPass, &ReadPass::clearAllSetFlags, this, &Worker::signalClearAllSetFalgs);
    connect(m_readPass, &ReadPass::readDone, this, &Worker::signalReadUserSettingsDone);
    connect(m_setBurst, &SetBurst::enableAllButtons, this, &Worker::enableAllButtons);
    // A burst that ends without a re-read waiting ends any pass it began.
    connect(m_setBurst, &SetBurst::readDone, this, [this] { m_readPass->finish(ReadPass::Tell::Done); });
    connect(m_setBurst, &SetBurst::readDue, this, [this] {
        m_headerChanged = true;
        m_readPass->start(); // its end enables the buttons
    });
    connect(m_setBurst, &SetBurst::notSent, this, &Worker::tellSetCommandsNotSent);
}

Worker::~Worker()
{
    QMutexLocker locker(&m_cmdMutex);
    m_clock->disconnect(this);
    delete m_link;
    m_link = nullptr;
}

void Worker::tick()
{
    flushHandOver();

    // A replay is the only link while it runs, and it sends nothing.
    if (m_replay) {
        replayStep();
        m_displayAllowed = true;
        return;
    }

    if (m_idleCount != 0) {
        --m_idleCount;
        return;
    }

    autoDetectSensor();

    if (!m_serialLink->isLinked() && !m_link->isBound())
        return;
    if (m_autoDetect)
        return;

    if (m_linkMode & 2u) {
        m_serialLink->tick();
        if (m_serialLink->state() == SerialLink::State::Lost) {
            // Nothing reaches a lost device: the pass and a burst are held for it.
        } else if (baudChangeStep()) {
            // Nothing goes out while the device takes a new rate of this link.
        } else if (m_readPass->isOn()) {
            // A held pass waits where it is: a pass that wrote nothing would
            // end as if the settings had been read.
            if (m_readPass->state() == ReadPass::State::Running)
                readSettingsStep();
        } else if (m_setBurst->state() == SetBurst::State::Running) {
            SendIMUsetCommands();
            if (m_setBurst->mask() == 0)
                m_setBurst->change(SetBurst::State::Idle, SetBurst::Tell::Sent);
        }
        // Half a second without a byte: nothing completes a held frame.
        if (++m_serialWatchdog == 10)
            releaseHeldFrame();
        watchStream();
    }

    udpTimerTask();

    m_displayAllowed = true;
}

void Worker::readSettingsStep()
{
    const QList<QByteArray> &commands = GetCommands();
    if (m_readPass->index() < 0)
        m_readPass->repeatFrom(0);

    if (m_readPass->index() == 0) {
        m_passCommandsSent = 0;
        // Only an answer to this pass counts: the last pass's late answers
        // (its final command is answered after it ended) do not.
        m_passAnswered = false;
    }
    // A port that stays silent gets one event-log line when it falls silent,
    // not one a command.
    if (writeSerialData(commands.at(m_readPass->index() % commands.size()) + "\r\n",
                        m_serialLink->state() != SerialLink::State::NoAnswer))
        ++m_passCommandsSent;
    m_readPass->advance();

    if (m_readPass->index() >= commands.size()) {
        m_readPass->repeatFrom(0);
        // Nothing answered, or without an identity the device has not really
        // answered: ask again, and keep what the tabs show from looking read.
        if (judgeReadPass(static_cast<int>(commands.size())) || m_factorySettings.serialId.isEmpty()
            || m_factorySettings.partNr.isEmpty())
            return;
        m_serialLink->noteOverflow(false);
        m_headerChanged = true;
        m_readPass->finish(ReadPass::Tell::Read);
    }
}

bool Worker::judgeReadPass(int commands)
{
    // Every command of the pass went out and nothing came back: whatever is
    // on this port (nothing, a sensor switched off) does not answer.
    const bool unanswered = m_passCommandsSent >= commands && !m_passAnswered;
    m_passAnswered = false;
    if (!unanswered)
        return false;
    // Said once for the whole silence: a pass every 1.35 s would fill the log.
    if (m_serialLink->state() != SerialLink::State::NoAnswer) {
        m_serialLink->noteAnswered(false);
        // The pass is sent again and again, and meanwhile the stream is not shown.
        if (activePortStreams())
            m_liveness->hide(true);
    }
    return true;
}

void Worker::noteAnswered()
{
    m_passAnswered = true;
    m_serialLink->noteAnswered(true);
    m_liveness->hide(false);
}

void Worker::watchStream()
{
    const OutputProtocolType *record = serialRecord(m_activePort);
    if (!record || !carriesProtocol(*record)) {
        // The port streams nothing now: there is no stream to miss.
        m_liveness->await(0, QString());
        return;
    }
    m_liveness->await(m_outputFrequency == 0 ? 1 : m_outputFrequency, QLatin1String(protocolValueName(record->value)));
    // A read pass takes the stream as text and drops its frames, and a port
    // that is closed or changing its rate reads nothing: not counted.
    if (m_readPass->isOn() || m_baudChange.port >= 0 || !m_serialLink->port()->isOpen())
        m_liveness->pause();
    m_liveness->tick();
}

void Worker::dataChanged(Liveness::Data data)
{
    if (m_linkMode & 1u) {
        m_link->noteData(data);
        return;
    }
    const QString text = m_liveness->statusText(m_serialLink->name());
    m_serialLink->setDataText(text);
    if (data != Liveness::Data::Flowing)
        Q_EMIT signalErrorLoggerWrite("msg Error : Worker : readSerialData : " + text.toUtf8());
    else if (m_liveness->isAwaiting())
        Q_EMIT signalErrorLoggerWrite(
            QStringLiteral("msg Info : Worker : readSerialData : data from %1 again").arg(m_serialLink->name()).toUtf8());
}

bool Worker::activePortStreams() const
{
    const OutputProtocolType *record = serialRecord(m_activePort);
    return record && carriesProtocol(*record);
}

void Worker::rearmReadPass()
{
    // Output shown so far came before the pass.
    flushConsoleText();
    // A pass between two set commands would read back the settings that are
    // still to be sent, and the rest of the burst would then send those.
    if (!m_readPass->isOn() && m_setBurst->isOn()) {
        m_setBurst->readAfter();
        return;
    }
    m_readPass->start();
    m_headerChanged = true;
}

void Worker::readUserSettings()
{
    // Output shown so far came before the pass.
    flushConsoleText();
    {
        QMutexLocker locker(&m_cmdMutex);
        m_link->requestRead();
        m_link->resetMsgNr();
    }
    // Read before the burst has gone, the tabs would show the settings it
    // is about to change, with their edit marks cleared.
    if ((m_linkMode & 2u) && !m_readPass->isOn() && m_setBurst->isOn()) {
        m_setBurst->readAfter();
        Q_EMIT enableAllButtons(false);
        return;
    }
    m_readPass->start(ReadPass::Tell::Busy);
}

void Worker::stopWorker()
{
    QMutexLocker locker(&m_cmdMutex);
    // Stopped here, in the worker's thread: the clock's timer must not fire
    // while the window deletes the worker after this thread has ended.
    m_clock->stop();
    m_clock->disconnect(this);
    m_logging = false;
    m_dataLogFile.close();
    m_link->stop();
    closeSerialPort();
}

void Worker::startDataLogging(bool on, QString fileName)
{
    bool logging;
    QString failure;
    QString started;
    {
        QMutexLocker locker(&m_cmdMutex);
        if (on) {
            if (!fileName.isEmpty()) {
                m_dataLogFile.close();
                m_dataLogFile.setFileName(fileName);
                // Unbuffered, so that a full disk fails the write that meets it.
                // A log is raw bytes without sessions of its own: a new start
                // continues the file and never empties what was recorded.
                if (m_dataLogFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
                    m_logging = true;
                    // Where this session's bytes begin, so that it can be found in the file.
                    started = QStringLiteral("msg Info : Worker : startDataLogging : %1 : session starts at byte %2")
                                  .arg(fileName)
                                  .arg(m_dataLogFile.size());
                } else {
                    qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__
                             << "$Cannot open data log file#" << m_dataLogFile.errorString();
                    // A file that could not be opened records nothing: say so
                    // instead of keeping the flag of an earlier file.
                    m_logging = false;
                    failure = QStringLiteral("msg Error : Worker : startDataLogging : cannot open %1 : %2")
                                  .arg(fileName, m_dataLogFile.errorString());
                }
            }
        } else {
            m_logging = false;
            m_dataLogFile.close();
        }
        logging = m_logging;
    }
    if (!failure.isEmpty())
        Q_EMIT signalErrorLoggerWrite(failure.toUtf8());
    if (!started.isEmpty())
        Q_EMIT signalErrorLoggerWrite(started.toUtf8());
    Q_EMIT signalStartDataCapturing(logging);
}

void Worker::writeDataLog(const QByteArray &bytes)
{
    // A replayed log is not recorded again.
    if (!m_logging || !m_dataLogFile.isOpen() || m_replay)
        return;
    qint64 written = 0;
    while (written < bytes.size()) {
        // A short write is retried; the retry then reports why it stopped.
        const qint64 n = m_dataLogFile.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == bytes.size())
        return;

    // The data no longer reach the file: stop logging and say so, as for a
    // file that cannot be opened.
    const QString failure = QStringLiteral("msg Error : Worker : data log : cannot write %1 : %2")
                                .arg(m_dataLogFile.fileName(), m_dataLogFile.errorString());
    qDebug() << Q_FUNC_INFO << "| Line :" << __LINE__ << "$Cannot write data log file#"
             << m_dataLogFile.errorString();
    m_logging = false;
    m_dataLogFile.close();
    Q_EMIT signalErrorLoggerWrite(failure.toUtf8());
    Q_EMIT signalStartDataCapturing(false);
}

void Worker::consoleHalt(bool halt)
{
    // What the window has not been handed yet stays unseen, like all that follows.
    if (halt) {
        m_consoleBatch.clear();
        m_consoleBatchKind = ConsoleBatch::None;
    }
    m_halt = halt;
    holdPasses();
}

void Worker::holdPasses()
{
    const bool held = m_halt || m_serialLink->state() == SerialLink::State::Lost;
    m_readPass->hold(held);
    m_setBurst->hold(held);
}

void Worker::setStatisticsTime(int minutes)
{
    m_statisticsTime = minutes;
}
