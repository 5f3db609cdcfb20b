// The program's event log: one text line per event, begun afresh at every
// start, in the program's folder or, where that cannot take it, in the
// user's application data. Each running instance keeps a log of its own.
#ifndef TRELVIX_EVENTLOG_H
#define TRELVIX_EVENTLOG_H

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

class QLockFile;

class EventLog : public QObject
{
    Q_OBJECT

public:
    explicit EventLog(QObject *parent = nullptr);
    ~EventLog() override;

    // Folder of the log. By default the program's own folder; the tests
    // point it at a temporary folder before a log is begun.
    static void setDirectory(const QString &dir);
    static QString directory();

    // One line of the log: the message, " @ ", the local date and time, CR LF.
    static QByteArray line(const QByteArray &message, const QDateTime &at);

    // Begins this run's log with its first line: "errorLogger.txt", or,
    // while other running instances hold that, the next free
    // "errorLogger-N.txt".
    void begin();
    // The file of this log, once begun.
    QString path() const { return m_file.fileName(); }
    // Appends one line; the file is opened and closed for each.
    void write(const QByteArray &message);

Q_SIGNALS:
    // Lines are lost: sent once per log, with the text to show the user.
    void unwritable(const QString &text);

private:
    QString beginIn(const QString &folder, const QByteArray &firstLine);
    QString append(QIODevice::OpenMode mode, const QByteArray &bytes);
    void reportFailure(const QString &reason);

    QFile m_file;
    // Held while this instance runs, so that another one leaves its log alone.
    std::unique_ptr<QLockFile> m_lock;
    bool m_failureTold = false;
};

#endif // TRELVIX_EVENTLOG_H
