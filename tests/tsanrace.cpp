// A deliberate data race for the ThreadSanitizer build: a worker object's
// queued slot writes a plain field that the test thread reads without a
// lock. The sanitizer must report it with tests/tsan.supp in force; a
// suppression that hides it would hide the same race in the program.
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

class RaceTarget : public QObject
{
    Q_OBJECT

public:
    int value = 0; // written in the worker thread, read in the test thread: unguarded on purpose

public Q_SLOTS:
    void write(int v) { value = v; }
};

class TestTsanRace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queuedSlotAgainstTestThread()
    {
        QThread thread;
        auto *target = new RaceTarget;
        target->moveToThread(&thread);
        connect(&thread, &QThread::finished, target, &QObject::deleteLater);
        thread.start();
        QMetaObject::invokeMethod(target, "write", Qt::QueuedConnection, Q_ARG(int, 42));
        // The racing read: a plain load, repeated until the write shows.
        const volatile int &seen = target->value;
        QElapsedTimer clock;
        clock.start();
        while (seen != 42 && clock.elapsed() < 10000)
            QThread::yieldCurrentThread();
        const int last = seen;
        thread.quit();
        thread.wait();
        QCOMPARE(last, 42);
    }
};

QTEST_GUILESS_MAIN(TestTsanRace)
#include "tsanrace.moc"
