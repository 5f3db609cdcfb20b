// Shared set-up for tests that open the program's windows: their files kept in
// a scratch folder, the stand-in's terminal listed as a serial port, answers
// for modal boxes, and a few small look-ups.
#ifndef TRELVIX_TESTS_WINDOWFIXTURE_H
#define TRELVIX_TESTS_WINDOWFIXTURE_H

#include "common.h"
#include "mainwindow.h"
#include "settingsdialog.h"
#include "standinsensor.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Points every QSettings file, of each format and scope, into the folder path.
inline void keepSettingsIn(const QString &path)
{
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, path);
}

// Points every QSettings file, of each format and scope, into dir.
inline void keepSettingsIn(const QTemporaryDir &dir)
{
    keepSettingsIn(dir.path());
}

// The tmpfs that runInMountNamespace() mounted for this run of a test
// function, or empty when the function runs as usual.
inline QString mountedTmpfs()
{
    return qEnvironmentVariable("TRELVIX_TMPFS");
}

// Runs one test function ("name" or "name:data tag") of this program again
// in a mount namespace of its own, with a tmpfs of the given size mounted on
// a private folder (see mountedTmpfs()), and passes on its result. There the
// function may mount more (read-only remounts, binds) without touching
// anything outside. Skips where no mount namespace can be made.
inline void runInMountNamespace(const QString &function, const QString &size = QStringLiteral("16k"))
{
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QString mount = QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\"").arg(size);
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), mount, mountPoint.path()});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("no tmpfs in a mount namespace of our own: ")
                         + (probe.error() == QProcess::FailedToStart ? probe.errorString()
                                                                      : QString::fromLocal8Bit(probe.readAllStandardError()))));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TRELVIX_TMPFS"), mountPoint.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                 mount + QStringLiteral(" && exec \"$1\" \"$2\""), mountPoint.path(),
                 QCoreApplication::applicationFilePath(), function});
    QVERIFY(child.waitForFinished(300000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

// Runs a shell command (mount, dd) for a test in its mount namespace.
inline bool runShell(const QString &command)
{
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return shell.waitForFinished(30000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// For a test function that needs a tmpfs of its own: in its run inside the
// mount namespace, that tmpfs; in the usual run, empty, after the function
// ran there (its result is this run's), so the caller just returns.
inline QString tmpfsOrRunThere()
{
    const QString folder = mountedTmpfs();
    if (folder.isEmpty()) {
        const QString name = QLatin1String(QTest::currentTestFunction());
        const char *tag = QTest::currentDataTag();
        runInMountNamespace(tag ? name + QLatin1Char(':') + QLatin1String(tag) : name);
    }
    return folder;
}

// A shell command that fills the filesystem of the folder %1 up to its last byte.
inline QString fillDiskCommand()
{
    return QStringLiteral("dd if=/dev/zero of=\"%1/filler\" bs=1k 2>/dev/null; true");
}

// Keeps all a window writes outside itself in dir: the settings, the event
// log, and the log's fallback folder, which lies under the data home.
inline void keepWindowFilesIn(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    keepSettingsIn(dir);
    MainWindow::setEventLogDirectory(dir.path());
}

// The program's settings store, under the names the program must use.
inline QSettings programSettings()
{
    return QSettings(QStringLiteral("Vexlo_IMU_TERMINAL"), QStringLiteral("IMU_Configuration"));
}

inline QVariant storedValue(const QString &key)
{
    return programSettings().value(QStringLiteral("userCurrentSettings/") + key);
}

inline void storeValue(const QString &key, const QVariant &value)
{
    programSettings().setValue(QStringLiteral("userCurrentSettings/") + key, value);
}

// Points the settings store into folder and writes it there once; returns its file.
inline QString storeIn(const QString &folder)
{
    keepSettingsIn(folder);
    storeValue(QStringLiteral("baudRate"), 9600);
    return programSettings().fileName();
}

inline QString eventLogFile(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("errorLogger.txt"));
}

// The event log's lines, without their line ends; none when there is no log.
inline QStringList eventLogLines(const QTemporaryDir &dir)
{
    QFile file(eventLogFile(dir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

inline bool hasLineStartingWith(const QStringList &lines, const QString &start)
{
    for (const QString &line : lines)
        if (line.startsWith(start))
            return true;
    return false;
}

// The ports the settings dialog lists once SettingsDialog::setPortLister(&listedPorts)
// is set: what the test puts here.
inline QList<QStringList> g_ports;

inline QList<QStringList> listedPorts()
{
    return g_ports;
}

// The stand-in's terminal as the platform would list a port: by its name
// under /dev ("pts/3"), with the path as its system location.
inline QString portNameOf(const StandinSensor &sensor)
{
    return QString(sensor.portName()).remove(QRegularExpression(QStringLiteral("^/dev/")));
}

inline QStringList portItemOf(const StandinSensor &sensor)
{
    return SettingsDialog::portItem(portNameOf(sensor), QString(), QString(), QString(), sensor.portName(), 0, 0);
}

// Sets the build's brand flags: "Vexlocp", "Tarnock", "PelmoMarine", or none.
inline void setBrand(const QString &brand)
{
    s_deployVexlocp = brand == QLatin1String("Vexlocp");
    s_deployTarnock = brand == QLatin1String("Tarnock");
    s_deployForPelmoMarine = brand == QLatin1String("PelmoMarine");
}

template <typename T>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

inline bool sameImage(const QPixmap &shown, const char *resource)
{
    return shown.toImage() == QPixmap(QLatin1String(resource)).toImage();
}

// Answers the modal boxes and dialogs a test opens, so that none blocks it.
// start() in init(), stop() in cleanup(): answers still waiting then go.
class ModalAnswers
{
public:
    void start() { m_owner = std::make_unique<QObject>(); }
    void stop() { m_owner.reset(); }

    // Also a receiver for the test's own connections that must end with it.
    QObject *context() const { return m_owner.get(); }

    // Runs `answer` on each visible modal widget, every 20 ms, until it
    // returns true for one.
    void answer(std::function<bool(QWidget *)> answer)
    {
        auto *timer = new QTimer(m_owner.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && answer(modal))
                timer->stop();
        });
        timer->start();
    }

    // Answers the next message box with Ok and records its title and text.
    void answerMessageBox(QString *title, QString *text)
    {
        answer([title, text](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return false;
            *title = box->windowTitle();
            *text = box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
    }

    // Answers every message box from now on with Ok, counts them and
    // records the last one's text.
    void answerEveryMessageBox(int *count, QString *text)
    {
        answer([count, text](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box) {
                ++*count;
                *text = box->text();
                box->button(QMessageBox::Ok)->click();
            }
            return false;
        });
    }

private:
    std::unique_ptr<QObject> m_owner;
};

// Runs `f` in the thread of `context` (a worker) and returns its result.
// Qt's blocking queued call orders the two threads with a semaphore inside Qt,
// which ThreadSanitizer cannot see, so it would report the hand-over as a race.
// Here the job and its result pass under a std::mutex, and the queued call
// captures nothing: every access of both threads is ordered by that mutex.
namespace detail {
struct ThreadHandover
{
    std::mutex mutex;
    std::condition_variable finished;
    std::function<void()> job;
    bool done = false;
};

inline ThreadHandover &threadHandover()
{
    static ThreadHandover handover;
    return handover;
}
} // namespace detail

template <typename F>
auto callInThread(QObject *context, F f) -> decltype(f())
{
    using Result = decltype(f());
    if (context->thread() == QThread::currentThread())
        return f();
    detail::ThreadHandover &h = detail::threadHandover();
    std::optional<Result> result;
    std::unique_lock<std::mutex> lock(h.mutex);
    h.job = [&result, &f] { result.emplace(f()); };
    h.done = false;
    // Posted while the mutex is held, so that the worker's lock orders even
    // the call's own bookkeeping after this thread's writes.
    QMetaObject::invokeMethod(
        context,
        [] {
            detail::ThreadHandover &h = detail::threadHandover();
            std::lock_guard<std::mutex> lock(h.mutex);
            h.job();
            h.done = true;
            h.finished.notify_all();
        },
        Qt::QueuedConnection);
    h.finished.wait(lock, [&h] { return h.done; });
    h.job = nullptr;
    return std::move(*result);
}

#endif // TRELVIX_TESTS_WINDOWFIXTURE_H
