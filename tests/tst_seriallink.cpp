// Opening, losing and scanning serial ports, against real pseudo-terminals.
#include "portaccess.h"
#include "standinsensor.h"
#include "wiretables.h"
#include "workerfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSerialPort>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(portaccess::DeviceAccess)

namespace {

// A pseudo-terminal of the test's own; its device file stands for a serial port.
class Pty
{
public:
    Pty() : m_master(::posix_openpt(O_RDWR | O_NOCTTY))
    {
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_path = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~Pty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    QString path() const { return m_path; }

private:
    int m_master;
    QString m_path;
};

// Opens `port` with a worker and checks all it reports about the failure: the
// system's reason first in the box, then `advice`; the event-log line with
// port and reason; the window's Connect unchecked and Configure enabled.
void checkOpenFailure(const QString &port, const QString &advice)
{
    Worker worker;
    SignalRecorder recorder(&worker);
    QSignalSpy checked(&worker, &Worker::signalActionsSetChecked);
    QSignalSpy enabled(&worker, &Worker::signalEnableActions);
    worker.openSerialPort(serialSettings(port));

    QVERIFY(!worker.isSerialConnected());
    QCOMPARE(worker.linkMode(), 0u);
    const int box = recorder.events.indexOf(
        QRegularExpression(QStringLiteral("box:Error Message\\|.*"), QRegularExpression::DotMatchesEverythingOption));
    QVERIFY(box >= 0);
    const QStringList text = recorder.events.at(box).section(QLatin1Char('|'), 1).split(QStringLiteral("\r\n"));
    QCOMPARE(text.size(), 2);
    const QString reason = text.at(0);
    QVERIFY(!reason.isEmpty());
    QVERIFY2(text.at(1).contains(advice), qPrintable(text.at(1)));
    QVERIFY2(text.at(1).contains(port), qPrintable(text.at(1)));
    if (!advice.contains(QLatin1String("another program")))
        QVERIFY(!text.at(1).contains(QLatin1String("another program")));
    QVERIFY(recorder.events.contains(
        QStringLiteral("log:msg Error : Worker : openSerialPort : cannot open %1 : %2").arg(port, reason)));
    QVERIFY(recorder.events.contains(QStringLiteral("status:Open error")));
    QCOMPARE(checked.count(), 1);
    QCOMPARE(checked.first(), (QVariantList{false, 2}));
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.first(), (QVariantList{true, 4}));

    // Nothing is written to a port that is not open, and nothing is reported.
    const int events = recorder.events.size();
    worker.sendSerialCmd(QStringLiteral("$getfrq#"));
    QCOMPARE(recorder.events.size(), events);
}

} // namespace

class TestSerialLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void connectedStatusText_data();
    void connectedStatusText();
    void portThatCannotBeOpened_data();
    void portThatCannotBeOpened();
    void portWithoutPermission_data();
    void portWithoutPermission();
    void openFailureAdvice_data();
    void openFailureAdvice();
    void portThatDisappears_data();
    void portThatDisappears();
    void writesDroppedWhenClosed();
    void autoDetectFindsSecondCandidate();
    void autoDetectFindsNothing();
    void autoDetectWithNoCandidates();
    void autoDetectProbedPortLost_data();
    void autoDetectProbedPortLost();
    void lostDeviceComesBack_data();
    void lostDeviceComesBack();
};

void TestSerialLink::initTestCase()
{
    qRegisterMetaType<UserSettingsType>();
}

void TestSerialLink::connectedStatusText_data()
{
    QTest::addColumn<bool>("hardwareFlow");
    QTest::newRow("no flow control") << false;
    QTest::newRow("hardware flow control asked for") << true;
}

void TestSerialLink::connectedStatusText()
{
    QFETCH(bool, hardwareFlow);
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    SignalRecorder recorder(&worker);
    UserSettingsType s = serialSettings(sensor.portName(), 57600);
    if (hardwareFlow)
        s.flowControl = QSerialPort::HardwareControl;
    worker.openSerialPort(s);

    QVERIFY(worker.isSerialConnected());
    QCOMPARE(worker.linkMode(), 2u);
    QVERIFY(recorder.events.contains(
        QStringLiteral("status:Connected to %1 : 57600, 8, None, 1").arg(sensor.portName())));
    // The port is always opened without flow control: the pass still runs.
    QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().size() >= 3, 3000);

    worker.closeSerialPort();
    QVERIFY(!worker.isSerialConnected());
    QCOMPARE(worker.linkMode(), 0u);
    QCOMPARE(recorder.events.last(), QStringLiteral("status:Disconnected"));
}

void TestSerialLink::portThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("advice");
    const QString missing = QStringLiteral("does not exist");
    QTest::newRow("no such device") << QStringLiteral("/dev/trelvix-no-such-port") << false << missing;
    QTest::newRow("bare name of no device") << QStringLiteral("trelvix-no-such-port") << false << missing;
    // A path typed behind the name the box showed: "Not a directory".
    QTest::newRow("path behind a name") << QStringLiteral("/dev/null/dev/pts/7") << false << missing;
    QTest::newRow("open in another program") << QString() << true << QStringLiteral("is open by another program");
    // The library opens a name that begins with "./" or "../" from the
    // current folder, not under /dev: so does the advice. A plain file is
    // there but is no terminal.
    const QString plain = QStringLiteral("could not be opened");
    QTest::newRow("./ path of a plain file") << QStringLiteral("./plain") << false << plain;
    QTest::newRow("../ path of a plain file") << QStringLiteral("../{folder}/plain") << false << plain;
    QTest::newRow("./ path of nothing") << QStringLiteral("./trelvix-no-such-port") << false << missing;
}

void TestSerialLink::portThatCannotBeOpened()
{
    QFETCH(QString, port);
    QFETCH(bool, busy);
    QFETCH(QString, advice);
    Pty pty;
    QSerialPort holder;
    if (busy) {
        QVERIFY(!pty.path().isEmpty());
        port = pty.path();
        holder.setPortName(port);
        QVERIFY(holder.open(QIODevice::ReadWrite));
    }
    // Relative names are taken from a folder of the test's own.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile plain(folder.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString home = QDir::currentPath();
    const auto back = qScopeGuard([&home] { QDir::setCurrent(home); });
    QVERIFY(QDir::setCurrent(folder.path()));
    port.replace(QLatin1String("{folder}"), QFileInfo(folder.path()).fileName());
    checkOpenFailure(port, advice);
}

// The device file exists but the user may not open it; the advice names
// what stands in the way. Root may open any, so as root the check runs again
// in a child process of an unprivileged user.
void TestSerialLink::portWithoutPermission_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("group"); // the port's group, empty to leave it
    // How the port is named: {pty} stands for its path, {folder} for a
    // folder of root's alone that holds a link to it, {name} for its file
    // name (in its own folder).
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("advice"); // {owner}, {group}, {folder} and {user} stand for the names
    // A terminal of another user: its group may only write to it.
    const QString owner = QStringLiteral("only its owner, {owner}, may use it");
    QTest::newRow("owner only") << 0620 << QString() << QStringLiteral("{pty}") << owner;
    QTest::newRow("owner only, ./ path") << 0600 << QString() << QStringLiteral("./{name}") << owner;
    QTest::newRow("group of its own") << 0660 << QStringLiteral("tty") << QStringLiteral("{pty}")
                                      << QStringLiteral("it belongs to the group {group}. Join it (as root: "
                                                        "usermod -aG {group} {user})");
    QTest::newRow("folder closed") << 0666 << QString() << QStringLiteral("{folder}/port")
                                   << QStringLiteral("You have no permission to use {folder}/port: you may not "
                                                     "enter the folder {folder}.");
}

void TestSerialLink::portWithoutPermission()
{
    QFETCH(int, mode);
    QFETCH(QString, group);
    QFETCH(QString, port);
    QFETCH(QString, advice);
    const QString deniedPort = qEnvironmentVariable("TRELVIX_DENIED_PORT");
    if (!deniedPort.isEmpty()) {
        checkOpenFailure(deniedPort, qEnvironmentVariable("TRELVIX_DENIED_ADVICE"));
        return;
    }
    Pty pty;
    QVERIFY(!pty.path().isEmpty());
    const QByteArray device = QFile::encodeName(pty.path());
    if (::geteuid() != 0) {
        // Only a port of the user's own can be closed to them.
        if (QTest::currentDataTag() != QLatin1String("owner only"))
            QSKIP("not root: no port of another user or group to try");
        QVERIFY(::chmod(device.constData(), 0) == 0);
        checkOpenFailure(pty.path(), QStringLiteral("although it is yours"));
        return;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("running as root without setpriv: no unprivileged user to open the port as");
    QVERIFY(::chmod(device.constData(), mode_t(mode)) == 0);
    if (!group.isEmpty()) {
        const struct group *entry = ::getgrnam(group.toLocal8Bit().constData());
        if (!entry)
            QSKIP("no such group on this system");
        QVERIFY(::chown(device.constData(), uid_t(-1), entry->gr_gid) == 0);
    }
    QTemporaryDir folder; // root's alone (mode 0700)
    QVERIFY(folder.isValid());
    if (port.startsWith(QLatin1String("{folder}")))
        QVERIFY(QFile::link(pty.path(), folder.filePath(QStringLiteral("port"))));
    const QFileInfo info(pty.path());
    const uid_t user = 65534; // the child's
    const struct passwd *userEntry = ::getpwuid(user);
    for (QString *text : {&port, &advice})
        text->replace(QLatin1String("{pty}"), pty.path())
            .replace(QLatin1String("{name}"), info.fileName())
            .replace(QLatin1String("{owner}"), info.owner())
            .replace(QLatin1String("{group}"), info.group())
            .replace(QLatin1String("{folder}"), folder.path())
            .replace(QLatin1String("{user}"), userEntry ? QString::fromLocal8Bit(userEntry->pw_name)
                                                        : QStringLiteral("NAME"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TRELVIX_DENIED_PORT"), port);
    env.insert(QStringLiteral("TRELVIX_DENIED_ADVICE"), advice);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(info.path());
    const QString function = QStringLiteral("portWithoutPermission:") + QLatin1String(QTest::currentDataTag());
    child.start(setpriv, {QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(), function});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TestSerialLink::portWithoutPermission(" + QByteArray(QTest::currentDataTag())),
             output.constData());
}

// The advice for what a test as root cannot make: the user's own port closed
// to them, a group the user is already in, a closed folder off the path.
void TestSerialLink::openFailureAdvice_data()
{
    using portaccess::DeviceAccess;
    QTest::addColumn<DeviceAccess>("access");
    QTest::addColumn<QString>("advice");
    DeviceAccess own;
    own.reach = DeviceAccess::Present;
    own.userIsOwner = true;
    own.owner = QStringLiteral("me");
    own.group = QStringLiteral("dialout");
    own.groupReadWrite = true;
    QTest::newRow("own port") << own << QStringLiteral("although it is yours: give yourself reading and writing "
                                                       "(chmod u+rw /dev/ttyS0)");
    DeviceAccess member = own;
    member.userIsOwner = false;
    member.owner = QStringLiteral("root");
    member.userInGroup = true;
    QTest::newRow("group already joined") << member << QStringLiteral("You have no permission to use ttyS0: ask root "
                                                                      "to let you use it.");
    // Joining the group: the command names the user, when the system knows them.
    DeviceAccess outsider = member;
    outsider.userInGroup = false;
    outsider.userName = QStringLiteral("skipper");
    QTest::newRow("group to join") << outsider << QStringLiteral("it belongs to the group dialout. Join it (as root: "
                                                                 "usermod -aG dialout skipper), then log out");
    outsider.userName.clear();
    QTest::newRow("group to join, user unnamed") << outsider << QStringLiteral("usermod -aG dialout NAME)");
    DeviceAccess linked;
    linked.reach = DeviceAccess::ClosedFolder;
    QTest::newRow("folder behind a link") << linked << QStringLiteral("you may not enter a folder on its way");
}

void TestSerialLink::openFailureAdvice()
{
    QFETCH(portaccess::DeviceAccess, access);
    QFETCH(QString, advice);
    const QString text = portaccess::openFailureAdvice(QSerialPort::PermissionError, QStringLiteral("ttyS0"), access);
    QVERIFY2(text.contains(advice), qPrintable(text));
}

void TestSerialLink::portThatDisappears_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<int>("staleErrno");
    // The terminal ends while the read pass writes: the write fails too.
    QTest::newRow("during the read pass") << false << 0;
    // The terminal ends while the device streams and nothing is written. A
    // read of nothing makes Qt report the error number the thread last left
    // behind: EAGAIN becomes ResourceError, any other ReadError.
    QTest::newRow("streaming, resource error") << true << EAGAIN;
    QTest::newRow("streaming, read error") << true << ETIMEDOUT;
}

void TestSerialLink::portThatDisappears()
{
    QFETCH(bool, streaming);
    QFETCH(int, staleErrno);
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    SignalRecorder recorder(&worker);
    std::atomic<int> portErrors{0};
    connect(worker.findChild<QSerialPort *>(), &QSerialPort::errorOccurred, &worker,
            [&portErrors](QSerialPort::SerialPortError e) { portErrors += e != QSerialPort::NoError ? 1 : 0; },
            Qt::DirectConnection);
    worker.openSerialPort(serialSettings(sensor.portName()));
    if (streaming) {
        QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("readDone")) == 1, 10000);
        sensor.startStream(standin::Protocol::TSS1, 100);
        QTest::qWait(300);
        QVERIFY(worker.receiveBuffer().size() < 200); // the stream is read
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().size() >= 2, 3000);
    }

    sensor.closeMaster();
    if (staleErrno)
        errno = staleErrno;
    // Named as the user named the port, as every other status text does.
    const QString box = QStringLiteral("box:Critical Error|The device on %1 was lost").arg(sensor.portName());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.countStartingWith(box) >= 1, 5000);
    // One box, not one per poll of the dead port: the port is released and
    // reports nothing more. The user reads words, not the system's text.
    const int errorsAtBox = portErrors;
    QTest::qWait(300);
    QCOMPARE(portErrors.load(), errorsAtBox);
    QCOMPARE(recorder.countStartingWith(QStringLiteral("box:")), 1);
    QVERIFY(!recorder.events.filter(QStringLiteral("box:")).first().contains(QLatin1String("temporarily")));
    QCOMPARE(recorder.events.filter(QStringLiteral("status:")).last(),
             QStringLiteral("status:Device lost on ") + sensor.portName());
    QCOMPARE(recorder.countStartingWith(QStringLiteral("log:msg Error : Worker : handleError : device lost on ")), 1);
    // The link stays as it was until the user disconnects, and the worker goes on.
    QCOMPARE(worker.linkMode(), 2u);
    QVERIFY(worker.isSerialConnected());
    worker.closeSerialPort();
    QCOMPARE(recorder.events.last(), QStringLiteral("status:Disconnected"));
}

void TestSerialLink::writesDroppedWhenClosed()
{
    StandinSensor sensor;
    QVERIFY(sensor.start());
    Worker worker;
    worker.openSerialPort(serialSettings(sensor.portName()));
    worker.sendSerialCmd(QStringLiteral("$getfwv#"));
    QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().contains("$getfwv#"), 2000);

    worker.closeSerialPort();
    sensor.clearReceived();
    worker.sendSerialCmd(QStringLiteral("$getfrq#"));
    QTest::qWait(200);
    QVERIFY(sensor.receivedLines().isEmpty());
}

void TestSerialLink::autoDetectFindsSecondCandidate()
{
    StandinSensor silent;
    StandinSensor device;
    QVERIFY(silent.start());
    QVERIFY(device.start());
    silent.setSilent(true);
    device.setAnswerBaud(38400);

    Worker worker;
    worker.clock()->setManual(true);
    SignalRecorder recorder(&worker);
    worker.setAutoDetect({silent.portName(), device.portName()}, 2 * wire::baudRates.size());

    CLOCK_TRY_VERIFY(&worker, recorder.countStartingWith(QStringLiteral("detected:")) == 1, 40000);
    // Found ports are named as Qt names them (a path under /dev loses "/dev/").
    QSerialPort named;
    named.setPortName(device.portName());
    QCOMPARE(recorder.events.filter(QStringLiteral("detected:")),
             QStringList{QStringLiteral("detected:%1@38400").arg(named.portName())});
    QVERIFY(!worker.isAutoDetecting());
    QVERIFY(!worker.isSerialConnected());

    // The first candidate is tried at all eight rates, the second up to 38400.
    QStringList detecting;
    for (const QString &e : recorder.events)
        if (e.startsWith(QStringLiteral("status:Detecting on ")))
            detecting << e.mid(20);
    QStringList expected;
    for (int baud : wire::baudRates)
        expected << QStringLiteral("%1 : %2, 8, None, 1").arg(silent.portName()).arg(baud);
    for (int baud : {4800, 9600, 19200, 38400})
        expected << QStringLiteral("%1 : %2, 8, None, 1").arg(device.portName()).arg(baud);
    QCOMPARE(detecting, expected);

    // Progress: range 3 x count first, one step per probe, then done.
    QCOMPARE(recorder.events.filter(QStringLiteral("progress:")).value(0), QStringLiteral("progress:0,48"));
    QVERIFY(recorder.events.contains(QStringLiteral("progress:2,1")));
    QVERIFY(recorder.events.contains(QStringLiteral("progress:1,48")));
    QCOMPARE(recorder.countStartingWith(QStringLiteral("box:")), 0);
    // The event log has its start, the port found and its result.
    const QString log = QStringLiteral("log:msg Info : Worker : Auto Detect : ");
    QStringList logged = recorder.events.filter(log);
    QCOMPARE(logged.size(), 3);
    QCOMPARE(logged.at(0), log + QStringLiteral("started, ports to probe : %1, %2").arg(silent.portName(), device.portName()));
    QCOMPARE(logged.at(1), log + QStringLiteral("the IMU answers on %1 at 38400 baud").arg(named.portName()));
    QVERIFY2(logged.at(2).startsWith(log + QStringLiteral("done after ")), qPrintable(logged.at(2)));
    QVERIFY2(logged.at(2).endsWith(QStringLiteral(" s, the IMU answers on %1 at 38400 baud").arg(named.portName())),
             qPrintable(logged.at(2)));
    // Every probe is the first get command.
    const QStringList writes = recorder.writes();
    QVERIFY(!writes.isEmpty());
    for (const QString &w : writes)
        QCOMPARE(w, QStringLiteral("$getsrn#"));
}

void TestSerialLink::autoDetectFindsNothing()
{
    StandinSensor silent;
    QVERIFY(silent.start());
    silent.setSilent(true);

    Worker worker;
    worker.clock()->setManual(true);
    SignalRecorder recorder(&worker);
    worker.setAutoDetect({silent.portName()}, wire::baudRates.size());

    CLOCK_TRY_VERIFY(&worker, recorder.events.contains(QStringLiteral("box:Error|Couldn't detect the IMU!.")), 30000);
    QVERIFY(recorder.events.contains(QStringLiteral("progress:-1,0")));
    QCOMPARE(recorder.events.filter(QStringLiteral(" : Auto Detect : ")),
             (QStringList{"log:msg Info : Worker : Auto Detect : started, ports to probe : " + silent.portName(),
                          "log:msg Error : Worker : Auto Detect : Couldn't detect the IMU!."}));
    QCOMPARE(recorder.countStartingWith(QStringLiteral("detected:")), 0);
    // Three probes per rate.
    QCOMPARE(recorder.writes().size(), 3 * wire::baudRates.size());
    QVERIFY(!worker.isAutoDetecting());
}

void TestSerialLink::autoDetectWithNoCandidates()
{
    Worker worker;
    SignalRecorder recorder(&worker);
    worker.setAutoDetect({}, 0);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("box:Error|Couldn't detect the IMU!.")), 3000);
    QVERIFY(!worker.isAutoDetecting());
}

void TestSerialLink::autoDetectProbedPortLost_data()
{
    QTest::addColumn<int>("staleErrno");
    QTest::newRow("resource error") << EAGAIN;
    QTest::newRow("read error") << ETIMEDOUT;
}

// A candidate whose terminal ends while it is probed is no connected device:
// no "device lost" box, the scan goes on to the next candidate.
void TestSerialLink::autoDetectProbedPortLost()
{
    QFETCH(int, staleErrno);
    StandinSensor vanishing;
    StandinSensor device;
    QVERIFY(vanishing.start());
    QVERIFY(device.start());
    vanishing.setSilent(true);
    device.setAnswerBaud(4800);

    Worker worker;
    worker.clock()->setManual(true);
    SignalRecorder recorder(&worker);
    worker.setAutoDetect({vanishing.portName(), device.portName()}, 2 * wire::baudRates.size());
    CLOCK_TRY_VERIFY(
        &worker,
        recorder.events.contains(QStringLiteral("status:Detecting on %1 : 4800, 8, None, 1").arg(vanishing.portName())),
        5000);
    vanishing.closeMaster();
    errno = staleErrno;

    CLOCK_TRY_VERIFY(&worker, recorder.countStartingWith(QStringLiteral("detected:")) == 1, 20000);
    QSerialPort named;
    named.setPortName(device.portName());
    QCOMPARE(recorder.events.filter(QStringLiteral("detected:")),
             QStringList{QStringLiteral("detected:%1@4800").arg(named.portName())});
    QCOMPARE(recorder.countStartingWith(QStringLiteral("box:")), 0);
    QCOMPARE(recorder.countStartingWith(QStringLiteral("status:Device lost")), 0);
    named.setPortName(vanishing.portName());
    QCOMPARE(recorder.countStartingWith(
                 QStringLiteral("log:msg Error : Worker : handleError : probe of %1 failed : ").arg(named.portName())),
             1);
}

void TestSerialLink::lostDeviceComesBack_data()
{
    QTest::addColumn<bool>("disconnected"); // by the user while the device is away
    QTest::newRow("comes back") << false;
    QTest::newRow("Disconnect stops the waiting") << true;
}

// A lost device that comes back on the same path (a USB adapter plugged in
// again, behind the link that names it) is opened again by itself: the
// status and the event log say so, its settings are read again and data
// logging goes on in the same file. A Disconnect ends the waiting.
void TestSerialLink::lostDeviceComesBack()
{
    QFETCH(bool, disconnected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ttyUSB0"));
    const QString dataLog = dir.filePath(QStringLiteral("data.log"));
    auto sensor = std::make_unique<StandinSensor>();
    QVERIFY(sensor->start());
    QVERIFY(QFile::link(sensor->portName(), path));
    sensor->startStream(standin::Protocol::TSS1, 50);

    Worker worker;
    worker.clock()->setManual(true);
    SignalRecorder recorder(&worker);
    QSignalSpy back(&worker, &Worker::signalSerialDeviceBack);
    worker.startDataLogging(true, dataLog);
    worker.openSerialPort(serialSettings(path));
    CLOCK_TRY_COMPARE(&worker, recorder.count(QStringLiteral("readDone")), 1, 15000);
    const QString connected = recorder.events.filter(QStringLiteral("status:Connected to ")).value(0);
    QVERIFY(connected.startsWith(QStringLiteral("status:Connected to ") + path));

    sensor->closeMaster();
    QFile::remove(path);
    CLOCK_TRY_VERIFY(&worker, !recorder.events.filter(QStringLiteral("status:Device lost on ")).isEmpty(), 5000);
    sensor.reset();
    worker.advanceClock(3000); // nothing on the path: it goes on waiting
    QCOMPARE(back.size(), 0);
    QVERIFY(worker.isSerialConnected());
    if (disconnected)
        worker.closeSerialPort();

    const qint64 logged = QFileInfo(dataLog).size();
    StandinSensor again;
    QVERIFY(again.start());
    again.startStream(standin::Protocol::TSS1, 50);
    QVERIFY(QFile::link(again.portName(), path));
    if (disconnected) {
        worker.advanceClock(5000);
        QCOMPARE(back.size(), 0);
        QVERIFY(again.receivedLines().isEmpty());
        QCOMPARE(recorder.events.filter(QStringLiteral("status:")).last(), QStringLiteral("status:Disconnected"));
        QVERIFY(!worker.isSerialConnected());
        return;
    }

    CLOCK_TRY_COMPARE(&worker, back.size(), 1, 3000);
    QCOMPARE(recorder.count(QStringLiteral("log:msg Info : Worker : serial link : the device on %1 is back, the port "
                                           "is open again")
                                .arg(path)),
             1);
    QCOMPARE(recorder.events.filter(QStringLiteral("status:")).last(), connected);
    CLOCK_TRY_COMPARE(&worker, recorder.count(QStringLiteral("readDone")), 2, 15000);
    QCOMPARE(again.receivedLines().mid(0, wire::readPassCommands.size()), wire::readPassCommands);
    CLOCK_TRY_VERIFY(&worker, QFileInfo(dataLog).size() > logged, 5000);
    QVERIFY(worker.isLogging());
    QCOMPARE(recorder.count(QStringLiteral("capturing:1")), 1);
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
