// Deliberate data races for the ThreadSanitizer build: a worker object's
// queued slots write plain fields that the test thread reads without a lock.
// The sanitizer must report each of them with tests/tsan.supp in force (the
// check is tests/tsanrace.cmake); a suppression that hides one would hide the
// same race in the program.
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <functional>

class RaceTarget : public QObject
{
    Q_OBJECT

public:
    // Written in the worker thread, read in the test thread: unguarded on purpose.
    int value = 0;
    int chosen = 0;

public Q_SLOTS:
    void write(int v) { value = v; }
    // A slot that takes a container, as the worker's auto-detection does: its
    // name holds Qt's type names, which a suppression must not match.
    void writeList(QList<QString> names, int index) { chosen = int(names.size()) + index; }
};

// Queues a call to a target in a worker thread and reads the field that the
// slot writes with plain loads, repeated until the write shows.
static int readUnguarded(const std::function<void(RaceTarget *)> &queueCall, int RaceTarget::*field,
                         int expected)
{
    QThread thread;
    auto *target = new RaceTarget;
    target->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, target, &QObject::deleteLater);
    thread.start();
    queueCall(target);
    const volatile int &seen = target->*field;
    QElapsedTimer clock;
    clock.start();
    while (seen != expected && clock.elapsed() < 10000)
        QThread::yieldCurrentThread();
    const int last = seen;
    thread.quit();
    thread.wait();
    return last;
}

class TestTsanRace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queuedSlotAgainstTestThread()
    {
        const int seen = readUnguarded(
            [](RaceTarget *target) {
                QMetaObject::invokeMethod(target, "write", Qt::QueuedConnection, Q_ARG(int, 42));
            },
            &RaceTarget::value, 42);
        QCOMPARE(seen, 42);
    }

    void containerSlotAgainstTestThread()
    {
        const int seen = readUnguarded(
            [](RaceTarget *target) {
                QMetaObject::invokeMethod(target, "writeList", Qt::QueuedConnection,
                                          Q_ARG(QList<QString>, QList<QString>({"ttyUSB0", "ttyUSB1"})),
                                          Q_ARG(int, 1));
            },
            &RaceTarget::chosen, 3);
        QCOMPARE(seen, 3);
    }
};

QTEST_GUILESS_MAIN(TestTsanRace)
#include "tsanrace.moc"
