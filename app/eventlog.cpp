#include "eventlog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace {

QString s_directory;

// Takes the lock of one log. A lock whose owner still runs is left alone,
// however old (an instance may run for weeks); Qt takes over the lock of an
// owner that has ended. A lock whose owner cannot be read at all, as a crash
// while it was written leaves it, is cleared too: it would otherwise keep its
// log's name from every later start. While its owner still has it open (it
// is being written just now), the owner's hold keeps it from being removed.
bool takeLock(QLockFile &lock)
{
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock.getLockInfo(&pid, &host, &application))
        return false;
    lock.removeStaleLockFile();
    return lock.tryLock(0);
}

} // namespace

EventLog::EventLog(QObject *parent)
    : QObject(parent)
{
}

EventLog::~EventLog() = default;

void EventLog::setDirectory(const QString &dir)
{
    s_directory = dir;
}

QString EventLog::directory()
{
    return s_directory.isEmpty() ? QCoreApplication::applicationDirPath() : s_directory;
}

QByteArray EventLog::line(const QByteArray &message, const QDateTime &at)
{
    return message + " @ " + at.toString(Qt::TextDate).toLocal8Bit() + "\r\n";
}

void EventLog::begin()
{
    const QByteArray firstLine = line("msg Info : statrt debug data Logging", QDateTime::currentDateTime());
    // The program's folder is often read-only once installed: keep the log
    // in the user's application data instead of losing every line.
    QStringList folders{directory()};
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!fallback.isEmpty())
        folders << fallback;

    QString failure;
    for (const QString &folder : std::as_const(folders)) {
        // The fallback folder is made only when the program's own is of no use.
        if (folder != folders.constFirst() && !QDir().mkpath(folder))
            continue;
        const QString error = beginIn(folder, firstLine);
        if (error.isEmpty()) {
            if (folder != folders.constFirst())
                qDebug().noquote() << "Event log kept in" << QDir::toNativeSeparators(m_file.fileName());
            return;
        }
        qDebug().noquote() << "Error : Cannot save file :" << error;
        if (failure.isEmpty())
            failure = error;
    }
    // Nowhere to write: later lines still try the usual place.
    m_lock.reset();
    m_file.setFileName(folders.constFirst() + QStringLiteral("/errorLogger.txt"));
    reportFailure(failure);
}

// Begins the log in folder with firstLine; returns why none could be begun,
// or nothing.
QString EventLog::beginIn(const QString &folder, const QByteArray &firstLine)
{
    for (int n = 1; n <= 99; ++n) {
        const QString path = folder + (n == 1 ? QStringLiteral("/errorLogger.txt")
                                              : QStringLiteral("/errorLogger-%1.txt").arg(n));
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        if (!takeLock(*lock)) {
            if (lock->error() == QLockFile::LockFailedError)
                continue;
            return lock->error() == QLockFile::PermissionError
                       ? tr("%1 : the folder cannot be written").arg(QDir::toNativeSeparators(path))
                       : tr("%1 : the folder cannot be written, or the disk is full").arg(QDir::toNativeSeparators(path));
        }
        m_file.setFileName(path);
        const QString error = append(QIODevice::WriteOnly | QIODevice::Truncate, firstLine);
        if (error.isEmpty())
            m_lock = std::move(lock);
        return error;
    }
    return tr("%1 : every event log there is in use").arg(QDir::toNativeSeparators(folder));
}

void EventLog::write(const QByteArray &message)
{
    const QString error = append(QIODevice::WriteOnly | QIODevice::Append, line(message, QDateTime::currentDateTime()));
    if (!error.isEmpty()) {
        qDebug().noquote() << "Error : Cannot save file :" << error;
        reportFailure(error);
    }
}

// One open-write-close cycle; returns why it failed, or nothing.
QString EventLog::append(QIODevice::OpenMode mode, const QByteArray &bytes)
{
    // Unbuffered, so that a full disk fails the write and names its reason.
    const bool written = m_file.open(mode | QIODevice::Unbuffered) && m_file.write(bytes) == bytes.size();
    const QString error = written ? QString()
                                  : QStringLiteral("%1 : %2").arg(QDir::toNativeSeparators(m_file.fileName()),
                                                                  m_file.errorString());
    m_file.close();
    return error;
}

// Lines that cannot be written are lost: say so once.
void EventLog::reportFailure(const QString &reason)
{
    if (m_failureTold)
        return;
    m_failureTold = true;
    const QString text = tr("The event log cannot be written: %1").arg(reason);
    qWarning().noquote() << text;
    Q_EMIT unwritable(text);
}
