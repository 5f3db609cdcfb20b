// The event log on its own: which file a start takes beside the lock that an
// earlier instance left.
#include "eventlog.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestEventLog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The fallback folder lies under the data home: keep it in ours too.
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    }

    void staleLock_data();
    void staleLock();
};

// A lock of errorLogger.txt that an earlier instance left behind. One whose
// owner has ended, or cannot be read at all (it crashed while it wrote the
// lock), no longer holds the name; one that its owner still holds does.
void TestEventLog::staleLock_data()
{
    QTest::addColumn<QByteArray>("lock"); // what the lock holds; "{ended}" is a process that has ended
    QTest::addColumn<bool>("held");       // its owner still has it
    QTest::addColumn<QString>("log");

    QTest::newRow("owner ended") << QByteArray("{ended}\ntrelvix\n{host}\n") << false
                                 << QStringLiteral("errorLogger.txt");
    QTest::newRow("empty") << QByteArray() << false << QStringLiteral("errorLogger.txt");
    // A power loss can leave zeros where the contents were to be.
    QTest::newRow("zeros") << QByteArray(24, '\0') << false << QStringLiteral("errorLogger.txt");
    // Being written just now: its owner holds it open.
    QTest::newRow("empty, owner holds it") << QByteArray() << true << QStringLiteral("errorLogger-2.txt");
}

void TestEventLog::staleLock()
{
    QFETCH(QByteArray, lock);
    QFETCH(bool, held);
    QFETCH(QString, log);

    QTemporaryDir folder(m_dir.filePath(QStringLiteral("XXXXXX")));
    QVERIFY(folder.isValid());
    const QString lockPath = folder.filePath(QStringLiteral("errorLogger.txt.lock"));
    std::unique_ptr<QLockFile> owner;
    if (held) {
        owner = std::make_unique<QLockFile>(lockPath);
        QVERIFY(owner->tryLock(0));
    }
    if (lock.contains("{ended}")) {
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        lock.replace("{ended}", QByteArray::number(pid));
    }
    lock.replace("{host}", QSysInfo::machineHostName().toUtf8());
    QFile file(lockPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(lock), lock.size());
    file.close();

    EventLog::setDirectory(folder.path());
    EventLog eventLog;
    eventLog.begin();
    QCOMPARE(eventLog.path(), folder.filePath(log));
    QFile begun(eventLog.path());
    QVERIFY(begun.open(QIODevice::ReadOnly));
    QVERIFY(begun.readAll().startsWith("msg Info : statrt debug data Logging @ "));
}

QTEST_MAIN(TestEventLog)
#include "tst_eventlog.moc"
