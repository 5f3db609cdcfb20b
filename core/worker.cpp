#include "worker.h"

#include "ethernetlink.h"
#include "replaylink.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QMutexLocker>

#include <utility>

Worker::Worker(QObject *parent)
    : QObject(parent)
    , m_clock(new LinkClock(this))
    , m_serial(new QSerialPort(this))
    , m_link(new EthernetLink(*this))
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    m_readFlag = true;
    m_headerChanged = true;
    m_serialConnected = false;

    connect(m_serial, &QSerialPort::errorOccurred, this, &Worker::handleError);
    connect(m_serial, &QSerialPort::readyRead, this, &Worker::readSerialData);

    connect(m_clock, &LinkClock::tick, this, &Worker::tick);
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

    if (!m_serialConnected && !m_link->isBound())
        return;
    if (m_autoDetect)
        return;

    if (m_linkMode & 2u) {
        if (baudChangeStep()) {
            // Nothing goes out while the device takes a new rate of this link.
        } else if (m_readFlag) {
            readSettingsStep();
        } else if (m_pendingSetMask != 0 && !m_halt) {
            // A halt holds the rest of a burst: dropped, it would end as if sent.
            SendIMUsetCommands();
            if (m_pendingSetMask == 0) {
                m_readIndex = 0;
                if (std::exchange(m_readAfterSets, false)) {
                    // The re-read that waited for the burst; its end enables the buttons.
                    m_readFlag = true;
                    m_headerChanged = true;
                } else {
                    m_readFlag = false;
                    Q_EMIT enableAllButtons(true);
                    Q_EMIT signalReadUserSettingsDone();
                }
            }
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
    if (m_readIndex < 0)
        m_readIndex = 0;

    if (m_readIndex == 0) {
        m_passCommandsSent = 0;
        // Only an answer to this pass counts: the last pass's late answers
        // (its final command is answered after it ended) do not.
        m_passAnswered = false;
    }
    // A port that stays silent gets one event-log line when it falls silent,
    // not one a command.
    if (writeSerialData(commands.at(m_readIndex % commands.size()) + "\r\n", !m_silenceLogged))
        ++m_passCommandsSent;
    ++m_readIndex;

    if (m_readIndex >= commands.size()) {
        m_readIndex = 0;
        // Nothing answered, or without an identity the device has not really
        // answered: ask again, and keep what the tabs show from looking read.
        if (judgeReadPass(static_cast<int>(commands.size())) || m_factorySettings.serialId.isEmpty()
            || m_factorySettings.partNr.isEmpty())
            return;
        if (m_statusNote == StatusNote::Overflow)
            endStatusNote();
        m_readFlag = false;
        m_headerChanged = true;
        Q_EMIT enableAllButtons(true);
        Q_EMIT signalClearAllSetFalgs();
        Q_EMIT signalReadUserSettingsDone();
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
    const QString text = QStringLiteral("No answer from %1").arg(m_linkName);
    if (m_statusNote != StatusNote::NoAnswer)
        showStatusNote(StatusNote::NoAnswer, text);
    // Once for the whole silence: a pass every 1.35 s would fill the log.
    if (!std::exchange(m_silenceLogged, true)) {
        Q_EMIT signalErrorLoggerWrite("msg Error : Worker : read settings : " + text.toUtf8());
        if (activePortStreams() && !m_streamStale) {
            m_passHidesStream = true;
            Q_EMIT signalOutputStale(true, clockTextAgo(qint64(m_passCommandsSent) * m_tickInterval));
        }
    }
    return true;
}

void Worker::noteAnswered()
{
    m_passAnswered = true;
    if (m_statusNote == StatusNote::NoAnswer)
        endStatusNote();
    if (std::exchange(m_silenceLogged, false))
        Q_EMIT signalErrorLoggerWrite(
            QStringLiteral("msg Info : Worker : read settings : %1 answers again").arg(m_linkName).toUtf8());
    if (std::exchange(m_passHidesStream, false) && !m_streamStale)
        Q_EMIT signalOutputStale(false, QString());
}

void Worker::showStatusNote(StatusNote note, const QString &text)
{
    m_statusNote = note;
    Q_EMIT showStatusMessage(text);
}

void Worker::endStatusNote()
{
    if (std::exchange(m_statusNote, StatusNote::None) == StatusNote::None || m_connectedText.isEmpty())
        return;
    // The note may have hidden a stream that is still silent.
    if (m_streamStale)
        showStatusNote(StatusNote::NoData, noDataText());
    else
        Q_EMIT showStatusMessage(m_connectedText);
}

QString Worker::noDataText() const
{
    return QStringLiteral("No data from %1 since %2").arg(m_linkName, m_streamStaleSince);
}

void Worker::watchStream()
{
    if (!activePortStreams()) {
        // The port streams nothing now: there is no stream to miss.
        resetStreamWatch();
        if (m_statusNote == StatusNote::NoData)
            endStatusNote();
        return;
    }
    // A read pass takes the stream as text and drops its frames, and a port
    // that is closed or changing its rate reads nothing: not counted.
    if (m_readFlag || m_baudChange.port >= 0 || !m_serial->isOpen()) {
        m_streamSilentTicks = 0;
        return;
    }
    // A few output periods, and never less than 2 s: a slow stream is not
    // missed between two of its samples, nor a fast one for a hiccup.
    const uint32_t hz = m_outputFrequency == 0 ? 1 : m_outputFrequency;
    const int limit = qMax(2000, static_cast<int>(5000 / hz)) / m_tickInterval;
    if (++m_streamSilentTicks < limit || m_streamStale)
        return;
    m_streamStale = true;
    m_streamStaleSince = clockTextAgo(qint64(m_streamSilentTicks) * m_tickInterval);
    const QString text = noDataText();
    if (m_statusNote == StatusNote::None)
        showStatusNote(StatusNote::NoData, text);
    Q_EMIT signalErrorLoggerWrite("msg Error : Worker : readSerialData : " + text.toUtf8());
    Q_EMIT signalOutputStale(true, m_streamStaleSince);
}

bool Worker::activePortStreams() const
{
    const OutputProtocolType *record = serialRecord(m_activePort);
    return record && carriesProtocol(*record);
}

void Worker::resetStreamWatch()
{
    m_streamSilentTicks = 0;
    // A link opened, closed or lost waits for no stream of the last one.
    const bool hidden = std::exchange(m_passHidesStream, false);
    if (std::exchange(m_streamStale, false) || hidden)
        Q_EMIT signalOutputStale(false, QString());
}

void Worker::noteStreamData()
{
    m_streamSilentTicks = 0;
    if (m_streamStale)
        endStreamSilence();
}

void Worker::endStreamSilence()
{
    m_streamStale = false;
    if (m_statusNote == StatusNote::NoData)
        endStatusNote();
    Q_EMIT signalErrorLoggerWrite(
        QStringLiteral("msg Info : Worker : readSerialData : data from %1 again").arg(m_linkName).toUtf8());
    Q_EMIT signalOutputStale(false, QString());
}

void Worker::rearmReadPass()
{
    // Output shown so far came before the pass.
    flushConsoleText();
    // A pass between two set commands would read back the settings that are
    // still to be sent, and the rest of the burst would then send those.
    if (!m_readFlag && m_pendingSetMask != 0) {
        m_readAfterSets = true;
        return;
    }
    m_readIndex = 0;
    m_readFlag = true;
    m_headerChanged = true;
}

void Worker::readUserSettings()
{
    // Output shown so far came before the pass.
    flushConsoleText();
    {
        QMutexLocker locker(&m_cmdMutex);
        m_readFlag = true;
        m_readIndex = 0;
        m_link->requestRead();
        m_link->resetMsgNr();
    }
    Q_EMIT enableAllButtons(false);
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
}

void Worker::setStatisticsTime(int minutes)
{
    m_statisticsTime = minutes;
}
