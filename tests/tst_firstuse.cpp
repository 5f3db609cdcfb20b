// A person's first use without hardware, through the real window: the
// stand-in program started without options, its terminal's path typed into
// the settings dialog's port box (the platform never lists a pseudo-terminal,
// and nothing here replaces the platform's port list), Apply, Connect, the
// read pass, and live values on the Data tab. The same over Ethernet, in a
// network namespace of this process's own with one adapter in it: the
// stand-in program with --udp and the window's Ethernet connect. Also the
// window's icon.
#include "common.h"
#include "isolatednetwork.h"
#include "mainwindow.h"
#include "netadapter.h"
#include "settingsdialog.h"
#include "standinprogram.h"
#include "startup.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs before main(), while this process has a single thread: whatever the
// Ethernet cases send stays inside this namespace.
const bool g_isolated = standin::isolateNetwork();

// The roll read-out shows numbers, and they move.
void expectMovingRoll(MainWindow &w)
{
    auto *roll = child<QLabel>(&w, "labelRoll");
    const QRegularExpression value(QStringLiteral("^Roll  : [-+]?\\d+\\.\\d+$"));
    QTRY_VERIFY_WITH_TIMEOUT(value.match(roll->text()).hasMatch(), 15000);
    const QString first = roll->text();
    QTRY_VERIFY_WITH_TIMEOUT(roll->text() != first && value.match(roll->text()).hasMatch(), 15000);
}

// The four octet edits whose names start with prefix, joined with ".".
QString octetEdits(MainWindow &w, const char *prefix)
{
    QStringList octets;
    for (int i = 0; i < 4; ++i)
        octets << child<QLineEdit>(&w, qPrintable(QString::fromLatin1(prefix) + QString::number(i)))->text();
    return octets.join('.');
}

// A home folder as a new user's: empty, with no folder settings of its own.
class FreshHome
{
public:
    explicit FreshHome(const QTemporaryDir &dir)
        : m_home(dir.filePath(QStringLiteral("fresh-home")))
        , m_oldHome(qgetenv("HOME"))
        , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        QDir(m_home).removeRecursively();
        QDir().mkpath(m_home);
        qputenv("HOME", QFile::encodeName(m_home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home + QStringLiteral("/.config")));
    }
    ~FreshHome()
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
    }
    FreshHome(const FreshHome &) = delete;
    FreshHome &operator=(const FreshHome &) = delete;

    QString path() const { return m_home; }

private:
    QString m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

} // namespace

class TestFirstUse : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ModalAnswers m_modals;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        keepWindowFilesIn(m_dir);
        registerCrossThreadTypes();
        registerApplicationFonts();
        installApplicationIcon();
    }

    void init()
    {
        programSettings().clear();
        m_modals.start();
    }

    void cleanup()
    {
        m_modals.stop();
    }

    void typedPortToLiveData()
    {
        StandinProgram standin;
        QVERIFY(standin.start());
        const QString path = standin.path();

        MainWindow w;
        w.show();

        // Configure: type the path, see that nothing is known of it, Apply.
        QSignalSpy configured(&w, &MainWindow::signalConfigureSerialPortDone);
        QStringList info;
        QString shownText;
        m_modals.answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<SettingsDialog *>(modal);
            if (!dialog)
                return false;
            // The dialog opens with the port text selected: typing replaces it.
            auto *box = child<QComboBox>(dialog, "serialPortInfoListBox");
            QTest::keyClicks(box->lineEdit(), path);
            shownText = box->currentText();
            for (const char *label : {"descriptionLabel", "manufacturerLabel", "serialNumberLabel", "pathLabel"})
                info << child<QLabel>(dialog, label)->text();
            QTest::mouseClick(child<QPushButton>(dialog, "applyButton"), Qt::LeftButton);
            return true;
        });
        child<QAction>(&w, "actionConfigure")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(configured.count(), 1, 15000);
        QCOMPARE(shownText, path);
        QCOMPARE(info, (QStringList{"Description: N/A", "Manufacturer: N/A", "Serial number: N/A", "Location: N/A"}));
        QCOMPARE(configured.first().first().toBool(), true);
        QCOMPARE(w.userSettings()->portName, path);
        QCOMPARE(storedValue(QStringLiteral("portName")).toString(), path);

        // Connect: the read pass runs to its end while the sensor streams.
        child<QAction>(&w, "actionConnect")->trigger();
        QCOMPARE(w.linkRequest(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(&w, "pushButtonSendCmd")->isEnabled(), 30000);

        expectMovingRoll(w);
        if (QTest::currentTestFailed())
            return;
        // A sensor that streams while it answers is no overflow: the status still names the link.
        QVERIFY2(child<QLabel>(&w, "labelSerialPortStatus")->text().startsWith(QStringLiteral("Connected to ") + path),
                 qPrintable(child<QLabel>(&w, "labelSerialPortStatus")->text()));

        child<QAction>(&w, "actionConnect")->trigger();
        QCOMPARE(w.linkRequest(), 0);
    }

    // A fresh home has no documents folder: the data-log file selection
    // starts in the home folder with "untitled.txt", and Return there keeps
    // that file by its absolute path.
    void dataLogFileInFreshHome()
    {
        const FreshHome home(m_dir);
        QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        MainWindow w;
        w.show();

        QString folder, name;
        m_modals.answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            folder = dialog->directory().absolutePath();
            auto *nameEdit = child<QLineEdit>(dialog, "fileNameEdit");
            name = nameEdit->text();
            QTest::keyClick(nameEdit, Qt::Key_Return);
            return true;
        });
        child<QAction>(&w, "actionSelectFile")->trigger();
        QCOMPARE(folder, home.path());
        QCOMPARE(name, QStringLiteral("untitled.txt"));
        QCOMPARE(w.userSettings()->fileName, home.path() + QStringLiteral("/untitled.txt"));
        QCOMPARE(storedValue(QStringLiteral("fileName")).toString(), w.userSettings()->fileName);
    }

    // "Data logging" before any file was chosen opens the file selection:
    // a file chosen there is logged to at once; none chosen says so.
    void dataLoggingWithoutFile_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("file chosen") << true;
        QTest::newRow("selection cancelled") << false;
    }

    void dataLoggingWithoutFile()
    {
        QFETCH(bool, choose);
        const FreshHome home(m_dir);
        const QString dataFile = home.path() + QStringLiteral("/first-log.txt");
        MainWindow w;
        w.show();
        QVERIFY(w.userSettings()->fileName.isEmpty());

        bool asked = false;
        QString title, text;
        m_modals.answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            auto *nameEdit = child<QLineEdit>(dialog, "fileNameEdit");
            if (choose) {
                if (!asked) {
                    nameEdit->selectAll();
                    QTest::keyClicks(nameEdit, dataFile);
                }
                // The name box's completer may pop up while the folder is
                // read, and then takes the Return for itself: close it, and
                // press Return again until the dialog goes.
                if (QCompleter *completer = nameEdit->completer(); completer && completer->popup()->isVisible())
                    completer->popup()->hide();
                QTest::keyClick(nameEdit, Qt::Key_Return);
            } else {
                QTest::keyClick(nameEdit, Qt::Key_Escape);
            }
            asked = true;
            return !dialog->isVisible();
        });
        if (!choose)
            m_modals.answerMessageBox(&title, &text);
        auto *logging = child<QAction>(&w, "actionDataLogging");
        logging->trigger();

        QVERIFY(asked);
        QCOMPARE(logging->isChecked(), choose);
        if (choose) {
            QCOMPARE(w.userSettings()->fileName, dataFile);
            QTRY_VERIFY(!child<QAction>(&w, "actionSelectFile")->isEnabled());
            QVERIFY(QFileInfo::exists(dataFile));
            QVERIFY(hasLineStartingWith(eventLogLines(m_dir), "msg Info : From main : start data capturing : " + dataFile + " @ "));
            logging->trigger();
            QTRY_VERIFY(child<QAction>(&w, "actionSelectFile")->isEnabled());
        } else {
            QCOMPARE(text, QStringLiteral("No file selected!"));
            QCOMPARE(title, QStringLiteral("Warning"));
            QVERIFY(hasLineStartingWith(eventLogLines(m_dir),
                                        "msg Error : From main : on_actionDataLogging_triggered file name is Empty @ "));
        }
    }

    // A desktop with one network adapter: the stand-in's Ethernet side on it,
    // found by the window's Ethernet connect (one adapter: no choice to make,
    // no subnet warning), its settings read into the Ethernet tab, its stream
    // shown live, and a new local port applied in the window followed by the
    // stream.
    void ethernetAdapterToLiveData()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (unshare -n) to keep every datagram off real interfaces");
        REQUIRE_IP_TOOL();
        const net::Adapter adapter(QStringLiteral("192.168.0.10/24"));
        QVERIFY(adapter.made());

        StandinProgram standin;
        QVERIFY(standin.start({"--udp"}));
        QVERIFY2(standin.waitForOutput("Ethernet side at 192.168.0.10, UDP port 8088; "
                                       "streaming to 192.168.0.10 port 8080\n"),
                 standin.output().constData());

        MainWindow w;
        w.show();
        QString title, text;
        m_modals.answerMessageBox(&title, &text);

        child<QAction>(&w, "actionEthernetConnect")->trigger();
        QCOMPARE(w.linkRequest(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(octetEdits(w, "lineEditIMUIP4_"), QStringLiteral("192.168.0.10"), 15000);
        QCOMPARE(octetEdits(w, "lineEditDstIP4_"), QStringLiteral("192.168.0.10"));
        QCOMPARE(child<QLineEdit>(&w, "lineEditIMUUdpPort")->text(), QStringLiteral("8088"));
        QCOMPARE(child<QLineEdit>(&w, "lineEditLocalUdpPort")->text(), QStringLiteral("8080"));
        expectMovingRoll(w);
        if (QTest::currentTestFailed())
            return;

        // The stream goes where the window's settings datagram says: once the
        // data socket has moved to the new port (a settings read follows the
        // move), only a stand-in that followed it keeps the read-outs moving.
        const auto readsSent = [this] {
            return eventLogLines(m_dir).filter(QRegularExpression(QStringLiteral("^msg Info : Worker : UDP sendGetCmdDatagram : "))).size();
        };
        const qsizetype readsBefore = readsSent();
        auto *localPort = child<QLineEdit>(&w, "lineEditLocalUdpPort");
        localPort->selectAll();
        QTest::keyClicks(localPort, QStringLiteral("8090"));
        QTest::keyClick(localPort, Qt::Key_Return);
        QTest::mouseClick(child<QPushButton>(&w, "pushButtonApplyChangesEthernet"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(hasLineStartingWith(eventLogLines(m_dir), "msg Info : Worker : UDP sendSetCmdDatagram : "),
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(readsSent() > readsBefore, 15000);
        expectMovingRoll(w);
        QCOMPARE(localPort->text(), QStringLiteral("8090"));

        child<QAction>(&w, "actionEthernetConnect")->trigger();
        QCOMPARE(w.linkRequest(), 0);
        QVERIFY2(title.isEmpty(), qPrintable(title + ": " + text));
    }

    // The stand-in with its Ethernet side is one sensor: read over its
    // terminal and then over Ethernet, it shows the same settings and the
    // address of the adapter it runs on, and the Ethernet connect after the
    // serial session warns of nothing.
    void serialThenEthernetOneSensor()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (unshare -n) to keep every datagram off real interfaces");
        REQUIRE_IP_TOOL();
        const net::Adapter adapter(QStringLiteral("10.72.0.1/16"));
        QVERIFY(adapter.made());
        StandinProgram standin;
        QVERIFY(standin.start({"--udp"}));
        QVERIFY2(standin.waitForOutput("Ethernet side at 10.72.0.1, UDP port 8088"), standin.output().constData());

        MainWindow w;
        w.show();
        int boxes = 0;
        QString text;
        m_modals.answerEveryMessageBox(&boxes, &text);
        const QStringList boxNames{"comboBoxPrt0Prtc", "comboBoxPrt1Prtc", "comboBoxPrt2Prtc", "comboBoxPrt3Prtc",
                                   "comboBoxEthProtocol", "IMUfreqBox", "RS232BaudRateBox", "comboBoxAuxRS422BaudRate"};
        const auto shown = [&] {
            QStringList texts{octetEdits(w, "lineEditIMUIP4_"), octetEdits(w, "lineEditDstIP4_")};
            for (const QString &name : boxNames)
                texts << child<QComboBox>(&w, qPrintable(name))->currentText();
            return texts;
        };

        // The serial session; the settings dialog is left out (typedPortToLiveData goes through it).
        w.userSettings()->portName = standin.path();
        child<QAction>(&w, "actionConnect")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(&w, "pushButtonSendCmd")->isEnabled(), 30000);
        const QStringList overSerial = shown();
        QCOMPARE(overSerial.mid(0, 2), (QStringList{"10.72.0.1", "10.72.0.1"}));

        // Emptied, so that only what the Ethernet link reads fills them again.
        for (int i = 0; i < 4; ++i) {
            child<QLineEdit>(&w, qPrintable(QStringLiteral("lineEditIMUIP4_%1").arg(i)))->clear();
            child<QLineEdit>(&w, qPrintable(QStringLiteral("lineEditDstIP4_%1").arg(i)))->clear();
        }
        for (const QString &name : boxNames)
            child<QComboBox>(&w, qPrintable(name))->setCurrentIndex(-1);
        child<QAction>(&w, "actionEthernetConnect")->trigger();
        QCOMPARE(w.linkRequest(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), overSerial, 15000);
        QVERIFY2(boxes == 0, qPrintable(text));

        child<QAction>(&w, "actionEthernetConnect")->trigger();
        QCOMPARE(w.linkRequest(), 0);
    }

    // A data log chosen again keeps what it holds: the file selection says
    // that an existing file is continued and asks nothing about replacing
    // it, each start continues the file, and the event log says at which
    // byte the new session begins.
    void existingDataLogContinues()
    {
        const QString dataFile = m_dir.filePath(QStringLiteral("kept-log.txt"));
        const QByteArray earlier = "an earlier session\r\n";
        {
            QFile file(dataFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        MainWindow w;
        w.show();

        QString title;
        m_modals.answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            title = dialog->windowTitle();
            child<QLineEdit>(dialog, "fileNameEdit")->setText(dataFile);
            static_cast<QDialog *>(dialog)->accept(); // as the Save button does
            return true;
        });
        QString question;
        m_modals.answer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !box->button(QMessageBox::Yes))
                return false;
            question = box->text();
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        child<QAction>(&w, "actionSelectFile")->trigger();
        QVERIFY2(title.contains(QLatin1String("existing file is continued")), qPrintable(title));
        QVERIFY2(question.isEmpty(), qPrintable(question));
        QCOMPARE(w.userSettings()->fileName, dataFile);

        auto *logging = child<QAction>(&w, "actionDataLogging");
        auto *selectFile = child<QAction>(&w, "actionSelectFile");
        for (int session = 0; session < 2; ++session) {
            logging->trigger();
            QTRY_VERIFY(!selectFile->isEnabled());
            logging->trigger();
            QTRY_VERIFY(selectFile->isEnabled());
        }
        QFile file(dataFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        const QString started = QStringLiteral("msg Info : Worker : startDataLogging : %1 : session starts at byte %2 @ ")
                                    .arg(dataFile)
                                    .arg(earlier.size());
        QCOMPARE(eventLogLines(m_dir).filter(started).size(), 2);
    }

#ifdef TRELVIX_PROGRAM
    // The program already runs: a window started meanwhile leaves its event
    // log alone and keeps one of its own. Once the program has died (killed,
    // as in a crash), its log name is free again.
    void eventLogOfRunningProgram()
    {
        // The program keeps its log in its own folder: run a copy in ours.
        const QString folder = m_dir.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/trelvix");
        QFile::remove(copy);
        QVERIFY(QFile::copy(QStringLiteral(TRELVIX_PROGRAM), copy));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("program-config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("program-data")));
        program.setProcessEnvironment(env);
        program.start(copy, {});
        QVERIFY(program.waitForStarted());
        const QString programLog = folder + QStringLiteral("/errorLogger.txt");
        const auto logText = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(logText(programLog).startsWith("msg Info : statrt debug data Logging @ "), 20000);

        MainWindow::setEventLogDirectory(folder);
        {
            MainWindow w;
            QCOMPARE(w.eventLogPath(), folder + QStringLiteral("/errorLogger-2.txt"));
            w.errorLoggerWrite("msg Info : From main : second instance");
            QVERIFY(logText(programLog).startsWith("msg Info : statrt debug data Logging @ "));
            QVERIFY(!logText(programLog).contains("second instance"));
        }
        program.kill();
        QVERIFY(program.waitForFinished());
        {
            MainWindow w;
            QCOMPARE(w.eventLogPath(), programLog);
        }
        MainWindow::setEventLogDirectory(m_dir.path());
    }
#endif

    // The window shows the program's icon, the picture the desktop entry names.
    void windowIcon()
    {
        MainWindow w;
        w.show();
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.windowIcon().pixmap(QSize(256, 256)).toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(QStringLiteral(":/images/trelvix.png")).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("trelvix"));
    }
};

QTEST_MAIN(TestFirstUse)
#include "tst_firstuse.moc"
