// The main window against a real worker thread and the stand-in sensor on a
// pseudo-terminal: start-up values per brand, the serial connect, read pass
// and disconnect, the Configure exchange, auto-detection with its choice
// dialog, and shut-down.
#include "common.h"
#include "console.h"
#include "dialogautodetect.h"
#include "dialogchart.h"
#include "dialogsensorchoice.h"
#include "isolatednetwork.h"
#include "mainwindow.h"
#include "netadapter.h"
#include "settingsdialog.h"
#include "standinsensor.h"
#include "standinudp.h"
#include "startup.h"
#include "windowfixture.h"
#include "wiretables.h"
#include "worker.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUdpSocket>

#include <algorithm>
#include <memory>

namespace {

// Runs before main(), while this process has a single thread: nothing the
// window does on Ethernet reaches a real interface, and none but the
// loopback is up.
const bool g_isolated = standin::isolateNetwork();

} // namespace

class TestMainWindow : public QObject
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
        SettingsDialog::setPortLister(&listedPorts);
        registerCrossThreadTypes();
        registerApplicationFonts();
    }

    void init()
    {
        // Every window-worker connection and name-bound slot must find its partner.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect|connectSlotsByName")));
        programSettings().clear();
        QFile::remove(eventLogFile(m_dir));
        setBrand(QString());
        g_ports.clear();
        m_modals.start();
    }

    void cleanup()
    {
        m_modals.stop();
        setBrand(QString());
    }

    void startValues_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::newRow("no brand") << QString();
        QTest::newRow("Vexlocp") << QStringLiteral("Vexlocp");
        QTest::newRow("Tarnock") << QStringLiteral("Tarnock");
        QTest::newRow("PelmoMarine") << QStringLiteral("PelmoMarine");
    }

    void startValues()
    {
        QFETCH(QString, brand);
        setBrand(brand);

        MainWindow w;
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Trelvix"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));

        // Tabs: six remain, the first is shown, and the two unused pages are gone.
        auto *tabs = child<QTabWidget>(&w, "tabWidget");
        QCOMPARE(tabs->currentIndex(), 0);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{"Serial", "Ethernet", "Output Settings", "Output Protocol", "Data", "Command Line"}));

        auto *freq = child<QComboBox>(&w, "IMUfreqBox");
        QCOMPARE(freq->currentIndex(), 0);
        QCOMPARE(freq->itemText(0), QStringLiteral("custom")); // selected "custom" waits for a typed rate
        QCOMPARE(freq->count(), 10);
        QCOMPARE(freq->itemData(9).toInt(), 100);
        auto *baud = child<QComboBox>(&w, "RS422BaudRateBox");
        QCOMPARE(baud->count(), 9);
        QCOMPARE(baud->currentText(), QStringLiteral("unknown"));
        QCOMPARE(baud->itemData(5).toInt(), 115200);
        QCOMPARE(child<QComboBox>(&w, "comboBoxPrt0Prtc")->itemText(0), QStringLiteral("Custom"));
        QCOMPARE(child<QComboBox>(&w, "comboBoxEthProtocol")->itemText(0), QStringLiteral("BinaryData (ETH)"));

        QCOMPARE(child<QLineEdit>(&w, "lineEditIMUUdpPort")->text(), QStringLiteral("8088"));
        QCOMPARE(child<QLineEdit>(&w, "lineEditLocalUdpPort")->text(), QStringLiteral("8080"));
        QVERIFY(!child<QLineEdit>(&w, "lineEditIMUIP4_0")->isEnabled());
        QCOMPARE(child<QLineEdit>(&w, "lineEditDstIP4_3")->text(), QStringLiteral("255"));

        // Status strip and LEDs
        QCOMPARE(child<QLabel>(&w, "labelSerialPortStatus")->text(), QStringLiteral("Disconnected"));
        QCOMPARE(child<QLabel>(&w, "labelEthernetStatus")->text(), QStringLiteral("Disconnected"));
        QVERIFY(sameImage(child<QLabel>(&w, "label_SerialLed")->pixmap(), ":/images/red-led.png"));
        QVERIFY(sameImage(child<QLabel>(&w, "label_EthernetLed")->pixmap(), ":/images/red-led.png"));
        QVERIFY(sameImage(child<QLabel>(&w, "labelLinkStatus")->pixmap(), ":/images/grey-led-off.png"));
        QVERIFY(sameImage(child<QLabel>(&w, "labelActivePort232")->pixmap(), ":/images/grey-led-off.png"));
        QVERIFY(child<QProgressBar>(&w, "progressBar")->isHidden());
        QCOMPARE(child<QAction>(&w, "actionConnect")->toolTip(), QStringLiteral("Connect to serial port"));
        QCOMPARE(child<QAction>(&w, "actionEthernetConnect")->toolTip(), QStringLiteral("Connect Ethernet"));
        QVERIFY(!child<QAction>(&w, "action3D_Viewer")->isEnabled());
        QVERIFY(child<QAction>(&w, "actionConfigure")->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "pushButtonApplyChangesIMU")->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "pushButtonSendCmd")->isEnabled());
        QCOMPARE(w.linkRequest(), 0);

        // The brand's logo
        auto *logoBox = child<QGroupBox>(&w, "groupBoxLogo");
        auto *logo = logoBox->findChild<QLabel *>(QStringLiteral("logo"));
        if (brand == QLatin1String("PelmoMarine")) {
            QVERIFY(logo);
            QVERIFY(sameImage(logo->pixmap(), ":/images/Pelmo Marine logo.png"));
            QVERIFY(!logoBox->isHidden());
        } else {
            QVERIFY(!logo);
            QCOMPARE(logoBox->isHidden(), brand == QLatin1String("Tarnock"));
        }

        QCOMPARE(w.buildText(), QStringLiteral("<center>Build %1.%2-WIN</center>").arg(QT_VERSION_STR).arg(QT_POINTER_SIZE * 8));
        QCOMPARE(w.userSettings()->DataDisplayFlag.size(), 16);
        QCOMPARE(w.workerThread()->priority(), QThread::HighPriority);
        QVERIFY(w.workerThread()->isRunning());
        QCOMPARE(w.worker()->thread(), w.workerThread());

        const QStringList log = eventLogLines(m_dir);
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().startsWith(QStringLiteral("msg Info : statrt debug data Logging @ ")));
    }

    // Every toolbar action is on its toolbar at the window's first size, not
    // hidden in an overflow menu (Read IMU Settings was, behind two long texts).
    void toolbarsFitTheWindow()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QToolBar *> bars = w.findChildren<QToolBar *>();
        QVERIFY(!bars.isEmpty());
        for (QToolBar *bar : bars) {
            if (!bar->isVisible())
                continue;
            auto *overflow = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
            QVERIFY2(!overflow || !overflow->isVisible(), qPrintable(bar->objectName()));
        }
    }

    void displayFlagWidth_data()
    {
        QTest::addColumn<int>("storedBits");
        QTest::addColumn<int>("expectedBits");
        QTest::addColumn<bool>("bit2");
        QTest::newRow("3 bits: replaced by 16 cleared") << 3 << 16 << false;
        QTest::newRow("16 bits: kept") << 16 << 16 << true;
        QTest::newRow("20 bits: kept") << 20 << 20 << true;
    }

    void displayFlagWidth()
    {
        QFETCH(int, storedBits);
        QFETCH(int, expectedBits);
        QFETCH(bool, bit2);
        QBitArray bits(storedBits, true);
        storeValue(QStringLiteral("DataDisplayFlag"), bits);

        MainWindow w;
        QCOMPARE(w.userSettings()->DataDisplayFlag.size(), expectedBits);
        QCOMPARE(w.userSettings()->DataDisplayFlag.testBit(2), bit2);
        QCOMPARE(w.chartDialog()->DataDisplayFlag, w.userSettings()->DataDisplayFlag);
    }

    // Configure, connect to the stand-in, a full read pass, disconnect.
    void serialConnectReadPassDisconnect()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};

        MainWindow w;
        w.show();
        auto *connectAction = child<QAction>(&w, "actionConnect");
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");

        // The Configure exchange: the worker closes its port and asks for the
        // settings dialog; Apply there reports the settings as applied.
        QSignalSpy configured(&w, &MainWindow::signalConfigureSerialPortDone);
        bool dialogSeen = false;
        m_modals.answer([&dialogSeen](QWidget *modal) {
            auto *dialog = qobject_cast<SettingsDialog *>(modal);
            if (!dialog)
                return false;
            dialogSeen = true;
            child<QComboBox>(dialog, "baudRateBox")->setCurrentText(QStringLiteral("115200"));
            child<QPushButton>(dialog, "applyButton")->click();
            return true;
        });
        child<QAction>(&w, "actionConfigure")->trigger();
        QTRY_COMPARE(configured.count(), 1);
        QVERIFY(dialogSeen);
        QCOMPARE(configured.first().first().toBool(), true);
        QVERIFY(!w.settingsDialog()->settingsApplied);
        QCOMPARE(w.userSettings()->portName, portNameOf(sensor));

        QSignalSpy opened(&w, &MainWindow::signalOpenSerialPort);
        connectAction->trigger();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(w.linkRequest(), 2);
        QVERIFY(connectAction->isChecked());
        QVERIFY(!child<QAction>(&w, "actionConfigure")->isEnabled());
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("Connected to ") + portNameOf(sensor)));
        QVERIFY(sameImage(child<QLabel>(&w, "label_SerialLed")->pixmap(), ":/images/green-led.png"));
        QCOMPARE(connectAction->toolTip(), QStringLiteral("Disconnect serial port"));

        // The read pass: every get command once, in order, then the buttons come on.
        QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().size() >= wire::readPassCommands.size(), 15000);
        QCOMPARE(sensor.receivedLines().mid(0, wire::readPassCommands.size()), wire::readPassCommands);
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(&w, "pushButtonSendCmd")->isEnabled(), 15000);
        QVERIFY(child<QPushButton>(&w, "pushButtonApplyChangesIMU")->isEnabled());
        QTRY_VERIFY(!w.console()->toPlainText().isEmpty());
        QVERIFY(hasLineStartingWith(eventLogLines(m_dir),
                                    QStringLiteral("msg Info : From main : opening SerialPort : ") + portNameOf(sensor) + " @ "));

        // Greyed while connected, Configure says why; its shortcut then
        // reaches no other control (the frequency selector's "custom" entry).
        auto *configure = child<QAction>(&w, "actionConfigure");
        QVERIFY2(configure->toolTip().contains(QLatin1String("disconnect the serial port first")),
                 qPrintable(configure->toolTip()));
        child<QTabWidget>(&w, "tabWidget")->setCurrentWidget(child<QWidget>(&w, "tabOutputSettings"));
        auto *frequency = child<QComboBox>(&w, "IMUfreqBox");
        QTRY_COMPARE(frequency->currentText(), QStringLiteral("100"));
        frequency->setFocus();
        QTest::keyClick(frequency, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(frequency->currentText(), QStringLiteral("100"));
        QVERIFY(!frequency->isEditable());

        connectAction->trigger();
        QVERIFY(!connectAction->isChecked());
        QCOMPARE(w.linkRequest(), 0);
        QCOMPARE(status->text(), QStringLiteral("Disconnected"));
        QVERIFY(!child<QPushButton>(&w, "pushButtonSendCmd")->isEnabled());
        QVERIFY(!w.console()->isEnabled());
        QVERIFY(child<QAction>(&w, "actionConfigure")->isEnabled());
        QCOMPARE(configure->toolTip(), QStringLiteral("Configure serial port"));
        QVERIFY(hasLineStartingWith(eventLogLines(m_dir),
                                    QStringLiteral("msg Info : From main : closing SerialPort : ") + portNameOf(sensor) + " @ "));
        QTRY_VERIFY(sameImage(child<QLabel>(&w, "label_SerialLed")->pixmap(), ":/images/red-led.png"));
    }

    // A port where nothing answers: the window says so, and shows nothing of
    // the device that was connected before as this port's.
    void silentPortAfterAnotherDevice()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setSilent(true);
        g_ports = {portItemOf(sensor)};

        MainWindow w;
        w.show();
        FactorySettingsT before;
        before.partNr = QStringLiteral("XJV-OLD-1");
        before.serialNr = QStringLiteral("SN-OLD-77");
        before.fwv = QStringLiteral("Nov 18 2026 10:11:12");
        w.enableSpecialHardwareFeature(before);

        child<QAction>(&w, "actionConnect")->trigger();
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("No answer from ") + portNameOf(sensor), 15000);
        QVERIFY(sameImage(child<QLabel>(&w, "label_SerialLed")->pixmap(), ":/images/orange-led.png"));
        QVERIFY(!child<QPushButton>(&w, "pushButtonApplyChangesIMU")->isEnabled());
        QTRY_VERIFY(hasLineStartingWith(eventLogLines(m_dir), QStringLiteral("msg Error : Worker : read settings : No answer from ")
                                                                  + portNameOf(sensor) + " @ "));

        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        w.ImuFactoryInformation();
        QCOMPARE(title, QStringLiteral("Ombrel Factory Info"));
        QVERIFY2(!text.contains(QLatin1String("SN-OLD-77")), qPrintable(text));
    }

    // What would write to the device stays off before a connect and while
    // the connected port does not answer its read, and says why each time;
    // with the answers it comes on and says nothing.
    void buttonsOffUntilReadSayWhy()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        const QList<QPushButton *> buttons = {
            child<QPushButton>(&w, "pushButtonSendCmd"), child<QPushButton>(&w, "pushButtonApplyChangesIMU"),
            child<QPushButton>(&w, "pushButtonApplyProtocol"),
            child<QPushButton>(&w, "pushButtonApplyChangesIMUOutputSettings"),
            child<QPushButton>(&w, "pushButtonApplyChangesEthernet")};
        auto offSaying = [&buttons](const QString &why) {
            for (QPushButton *b : buttons) {
                if (b->isEnabled() || !b->toolTip().contains(why))
                    return false;
            }
            return true;
        };
        QVERIFY2(offSaying(QStringLiteral("Not connected")), qPrintable(buttons.at(1)->toolTip()));

        sensor.setSilent(true);
        child<QAction>(&w, "actionConnect")->trigger();
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("No answer from ") + portNameOf(sensor), 15000);
        QVERIFY2(offSaying(QStringLiteral("read")), qPrintable(buttons.at(1)->toolTip()));

        sensor.setSilent(false);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(buttons.begin(), buttons.end(),
                                             [](QPushButton *b) { return b->isEnabled() && b->toolTip().isEmpty(); }),
                                 15000);
    }

    // Ethernet connect on an adapter where no sensor answers: the last
    // device's identity is not shown as this link's, and after about 10 s
    // of scanning the status says so, once in the event log too.
    void ethernetWithoutSensor()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (unshare -n) to keep every datagram off real interfaces");
        REQUIRE_IP_TOOL();
        const net::Adapter adapter(QStringLiteral("192.168.77.10/24"));
        QVERIFY(adapter.made());

        MainWindow w;
        w.show();
        FactorySettingsT before;
        before.partNr = QStringLiteral("XJV-OLD-1");
        before.serialNr = QStringLiteral("SN-OLD-77");
        before.hardwareId = QStringLiteral("31"); // hardware with Ethernet
        w.enableSpecialHardwareFeature(before);

        auto *action = child<QAction>(&w, "actionEthernetConnect");
        QVERIFY(action->isEnabled());
        action->trigger();
        QCOMPARE(w.linkRequest(), 1);
        auto *status = child<QLabel>(&w, "labelEthernetStatus");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("No sensor found"), 20000);
        const QString logged = QStringLiteral("msg Error : Worker : UDP scan : No sensor found");
        QTRY_COMPARE(eventLogLines(m_dir).filter(logged).size(), 1);

        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        w.ImuFactoryInformation();
        QVERIFY2(!text.contains(QLatin1String("SN-OLD-77")), qPrintable(text));
        action->trigger();
        QCOMPARE(w.linkRequest(), 0);
    }

    // Two sensors answer Connect Ethernet: the user chooses from a list
    // (address, serial number, part number, firmware) with the sensor linked
    // last selected, in this run or an earlier one; the status and Factory
    // Info name the linked sensor by its serial number. No choice, no link.
    void ethernetSensorChoice()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (unshare -n) to keep every datagram off real interfaces");
        REQUIRE_IP_TOOL();
        const net::Adapter adapter(QStringLiteral("10.99.0.1/24"));
        QVERIFY(adapter.made());
        // The sensors' addresses on the loopback: no adapter to choose between.
        for (const char *at : {"10.99.0.2/32", "10.99.0.3/32"})
            QVERIFY(net::ip({"addr", "add", at, "dev", "lo"}));
        const auto removed = qScopeGuard([] {
            for (const char *at : {"10.99.0.2/32", "10.99.0.3/32"})
                net::ip({"addr", "del", at, "dev", "lo"});
        });
        StandinUdpSensor first, second;
        first.settings().serial = 42;
        second.settings().serial = 815;
        second.settings().firmware = "Mar 3 2025 08:00:00";
        second.settings().partNumber = standin::partNumber("XJV", 1, "ABCDEF", 2, "GHI");
        QVERIFY(first.startOnAdapter(QHostAddress(QStringLiteral("10.99.0.2"))));
        QVERIFY(second.startOnAdapter(QHostAddress(QStringLiteral("10.99.0.3"))));
        // Linked last in an earlier run.
        programSettings().setValue(QStringLiteral("ethernet/lastSensorSerialNumber"), QStringLiteral("312401150815"));

        QString title, preselected;
        QStringList rows;
        QString take; // the serial number to choose; empty: cancel
        m_modals.answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<DialogSensorChoice *>(modal);
            if (!dialog)
                return false;
            title = dialog->windowTitle();
            preselected = dialog->chosenSerial();
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableSensors"));
            rows.clear();
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c)
                    cells << table->item(r, c)->text();
                rows << cells.join(QLatin1Char('|'));
                if (cells.at(1) == take)
                    table->selectRow(r);
            }
            if (take.isEmpty())
                dialog->reject();
            else
                dialog->accept();
            return false; // every list from now on
        });

        const auto connectAndChoose = [&](MainWindow &w, const QString &serial) {
            take = serial;
            preselected.clear();
            child<QAction>(&w, "actionEthernetConnect")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!preselected.isEmpty(), 10000);
        };
        auto *w = new MainWindow;
        w->show();
        auto *status = child<QLabel>(w, "labelEthernetStatus");
        connectAndChoose(*w, QStringLiteral("312401150042"));
        QCOMPARE(title, QStringLiteral("Choose the sensor to link"));
        QCOMPARE(preselected, QStringLiteral("312401150815"));
        rows.sort();
        QCOMPARE(rows, (QStringList{"10.99.0.2|312401150042||Jan 15 2024 10:20:30",
                                    "10.99.0.3|312401150815|XJV1ABCDEF2GHI|Mar 3 2025 08:00:00"}));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Connected to SN 312401150042"), 10000);
        QCOMPARE(programSettings().value(QStringLiteral("ethernet/lastSensorSerialNumber")).toString(),
                 QStringLiteral("312401150042"));
        QString boxTitle, boxText;
        m_modals.answerMessageBox(&boxTitle, &boxText);
        w->ImuFactoryInformation();
        QVERIFY2(boxText.contains(QLatin1String("SN : 312401150042")), qPrintable(boxText));
        delete w;

        // The next run offers the sensor linked last; no choice links none.
        w = new MainWindow;
        w->show();
        connectAndChoose(*w, QString());
        QCOMPARE(preselected, QStringLiteral("312401150042"));
        QTRY_COMPARE(w->linkRequest(), 0);
        QVERIFY(!child<QAction>(w, "actionEthernetConnect")->isChecked());
        QCOMPARE(child<QLabel>(w, "labelEthernetStatus")->text(), QStringLiteral("Disconnected"));
        QTRY_VERIFY(hasLineStartingWith(eventLogLines(m_dir),
                                        QStringLiteral("msg Info : From main : Ethernet : no sensor chosen")));
        delete w;
    }

    // A Read that nothing answered: the read-outs and a note beside the
    // tabs say so, and the next answer takes both back; a look the stream's
    // silence gave the read-outs stays.
    void unansweredReadIsShown()
    {
        MainWindow w;
        w.show();
        w.setLinkRequestForTest(1);
        auto *note = child<QLabel>(&w, "labelSettingsNote");
        auto *roll = child<QLabel>(&w, "labelRoll");
        QVERIFY(!note->isVisible());
        const QString text = QStringLiteral("No answer from the sensor at 10.99.0.2");
        w.settingsUnanswered(text);
        QVERIFY(note->isVisible());
        // The tabs keep their titles whole, in a window of its smallest width.
        w.resize(w.minimumSizeHint().width(), w.height());
        QTest::qWait(50);
        auto *tabs = child<QTabWidget>(&w, "tabWidget");
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY(tabs->tabBar()->tabRect(i).width() >= tabs->tabBar()->fontMetrics().horizontalAdvance(tabs->tabText(i)));
        QCOMPARE(note->text(), QStringLiteral("From the last answer"));
        QCOMPARE(note->toolTip(), text + QStringLiteral(": the values shown are from its last answer"));
        QVERIFY(!roll->isEnabled());
        QCOMPARE(roll->toolTip(), text);
        w.settingsUnanswered(QString());
        QVERIFY(!note->isVisible());
        QVERIFY(roll->isEnabled());

        w.outputStale(true, QStringLiteral("12:00:00"));
        w.settingsUnanswered(text);
        w.settingsUnanswered(QString());
        QVERIFY(!roll->isEnabled());
        QCOMPARE(roll->toolTip(), QStringLiteral("No data since 12:00:00: the last values received"));
    }

    // Configure serial port shows the Ethernet link off, and it is: the
    // link request is gone and the link's socket let go.
    void configureEndsEthernet()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (unshare -n) to keep every datagram off real interfaces");
        REQUIRE_IP_TOOL();
        const net::Adapter adapter(QStringLiteral("192.168.77.10/24"));
        QVERIFY(adapter.made());
        const QHostAddress programAt(QStringLiteral("192.168.77.10"));

        MainWindow w;
        w.show();
        auto *status = child<QLabel>(&w, "labelEthernetStatus");
        child<QAction>(&w, "actionEthernetConnect")->trigger();
        QCOMPARE(w.linkRequest(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Scaning For IMU"), 5000);

        QSignalSpy configured(&w, &MainWindow::signalConfigureSerialPortDone);
        m_modals.answer([](QWidget *modal) {
            auto *dialog = qobject_cast<SettingsDialog *>(modal);
            if (dialog)
                dialog->reject();
            return dialog != nullptr;
        });
        child<QAction>(&w, "actionConfigure")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(configured.count(), 1, 15000);
        QCOMPARE(w.linkRequest(), 0);
        QVERIFY(!child<QAction>(&w, "actionEthernetConnect")->isChecked());
        QCOMPARE(status->text(), QStringLiteral("Disconnected"));
        QUdpSocket probe;
        QVERIFY2(probe.bind(programAt, 8080, QAbstractSocket::DontShareAddress), qPrintable(probe.errorString()));
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("linkRequest");
        QTest::addColumn<QStringList>("logLines");
        QTest::newRow("no port name") << QString() << "Error" << "No Valid Port Name detected!." << 0
                                      << QStringList{"msg Error : From main : openSerialPort, portName not Valid @ "};
        // The worker's own error box; the window is left without a link.
        QTest::newRow("port cannot be opened")
            << "pts/no-such-terminal" << "Error Message"
            << "No such file or directory\r\nThe device pts/no-such-terminal does not exist" << 0
            << QStringList{"msg Info : From main : opening SerialPort : pts/no-such-terminal @ ",
                           "msg Error : Worker : openSerialPort : cannot open pts/no-such-terminal : No such file or "
                           "directory @ "};
    }

    void connectFailures()
    {
        QFETCH(QString, port);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, linkRequest);
        QFETCH(QStringList, logLines);
        if (!port.isEmpty())
            g_ports = {SettingsDialog::portItem(port, QString(), QString(), QString(), QString(), 0, 0)};

        MainWindow w;
        w.show();
        QCOMPARE(w.userSettings()->portName, port);
        QSignalSpy opened(&w, &MainWindow::signalOpenSerialPort);
        QString shownTitle, shownText;
        m_modals.answerMessageBox(&shownTitle, &shownText);
        child<QAction>(&w, "actionConnect")->trigger();

        QTRY_COMPARE(shownTitle, title);
        QVERIFY2(shownText.startsWith(text), qPrintable(shownText));
        QVERIFY(!shownText.contains(QLatin1String("another")));
        QCOMPARE(opened.count(), port.isEmpty() ? 0 : 1);
        QTRY_COMPARE(w.linkRequest(), linkRequest);
        for (const QString &line : logLines)
            QVERIFY2(hasLineStartingWith(eventLogLines(m_dir), line), qPrintable(line));
        if (!port.isEmpty()) {
            QCOMPARE(child<QLabel>(&w, "labelSerialPortStatus")->text(), QStringLiteral("Open error"));
            QVERIFY(!w.console()->isEnabled());
        }
        // Nothing looks connected: Connect can be pressed again, Configure is there.
        auto *connectAction = child<QAction>(&w, "actionConnect");
        QVERIFY(!connectAction->isChecked());
        QCOMPARE(connectAction->toolTip(), QStringLiteral("Connect to serial port"));
        QVERIFY(child<QAction>(&w, "actionConfigure")->isEnabled());
        // Data logging started now has no serial link to show its file on,
        // once the worker has answered (Select File is then disabled).
        w.userSettings()->fileName = m_dir.filePath(QStringLiteral("data.txt"));
        child<QAction>(&w, "actionDataLogging")->trigger();
        QTRY_VERIFY(!child<QAction>(&w, "actionSelectFile")->isEnabled());
        QVERIFY(!child<QLabel>(&w, "labelSerialPortStatus")->text().contains(QLatin1String("data.txt")));
    }

    // Switching Ethernet off first takes the serial link down in the window.
    void ethernetSwitchOffClosesSerial()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");
        child<QAction>(&w, "actionConnect")->trigger();
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("Connected to ")));

        QSignalSpy ethernet(&w, &MainWindow::signalEthernetConnectTriggered);
        QSignalSpy closed(&w, &MainWindow::signalCloseSerialPort);
        auto *ethernetAction = child<QAction>(&w, "actionEthernetConnect");
        ethernetAction->setChecked(true); // as if it had been switched on
        ethernetAction->trigger();

        QCOMPARE(closed.count(), 1);
        QCOMPARE(ethernet.count(), 1);
        QCOMPARE(ethernet.first().at(0).toBool(), false);
        QCOMPARE(ethernet.first().at(1).value<QHostAddress>(), QHostAddress(QHostAddress::Any));
        QCOMPARE(ethernet.first().at(2).value<QHostAddress>(), QHostAddress(QHostAddress::Broadcast));
        QVERIFY(!ethernetAction->isChecked());
        QVERIFY(!child<QAction>(&w, "actionConnect")->isChecked());
        QCOMPARE(w.linkRequest(), 0);
        QCOMPARE(status->text(), QStringLiteral("Disconnected"));
        QCOMPARE(child<QLabel>(&w, "labelEthernetStatus")->text(), QStringLiteral("Disconnected"));
    }

    // Ethernet on without an interface to use: both boxes, nothing sent, and
    // the action is not left pressed, so the next press tries again.
    void ethernetWithoutInterface()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (unshare -n), where no interface but the loopback is up");
        MainWindow w;
        w.show();
        QSignalSpy ethernet(&w, &MainWindow::signalEthernetConnectTriggered);
        QStringList texts;
        m_modals.answer([&texts](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                texts << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->button(QMessageBox::Ok)->click();
            }
            return false; // the second box follows the first
        });
        auto *action = child<QAction>(&w, "actionEthernetConnect");
        action->setEnabled(true);
        for (int press = 1; press <= 2; ++press) {
            action->trigger();
            QCOMPARE(texts.size(), 2 * press);
            QCOMPARE(texts.mid(texts.size() - 2), (QStringList{"Error: Couldn't detect any network interfaces.",
                                                               "Error:  Error Msg 1514, Not valid IP Entry."}));
            QVERIFY(!action->isChecked());
            QCOMPARE(w.linkRequest(), 0);
            QCOMPARE(ethernet.count(), 0);
        }
    }

    // Connect Ethernet on adapters that come and go: a cancelled choice says
    // nothing, a Connect once the adapter is back works, no line says a serial
    // port closed that was never open, and no answer disables Disconnect.
    void ethernetAdapterChoice()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (unshare -n) to keep every datagram off real interfaces");
        REQUIRE_IP_TOOL();
        const net::Adapter adapter(QStringLiteral("192.168.77.10/24"));
        QVERIFY(adapter.made());

        MainWindow w;
        w.show();
        QSignalSpy ethernet(&w, &MainWindow::signalEthernetConnectTriggered);
        QStringList boxes;
        QString listTitle;
        m_modals.answer([&boxes, &listTitle](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxes << box->text();
                box->button(QMessageBox::Ok)->click();
            } else if (qobject_cast<DialogAutoDetect *>(modal)) {
                listTitle = modal->windowTitle();
                QTest::keyClick(modal, Qt::Key_Escape);
            }
            return false; // every modal from now on
        });
        auto *action = child<QAction>(&w, "actionEthernetConnect");

        // The adapter is down: nothing to connect with.
        QVERIFY(net::ip({"link", "set", "trlvx0", "down"}));
        action->trigger();
        QCOMPARE(boxes, (QStringList{"Couldn't detect any network interfaces.", " Error Msg 1514, Not valid IP Entry."}));
        QVERIFY(!action->isChecked());
        // Back up: the first Connect links on it.
        QVERIFY(net::ip({"link", "set", "trlvx0", "up"}));
        boxes.clear();
        action->trigger();
        QCOMPARE(boxes, QStringList());
        QCOMPARE(ethernet.count(), 1);
        QCOMPARE(ethernet.last().at(0).toBool(), true);
        QCOMPARE(ethernet.last().at(1).value<QHostAddress>(), QHostAddress(QStringLiteral("192.168.77.10")));
        QCOMPARE(w.linkRequest(), 1);

        // An answer naming hardware without Ethernet: the link can still be ended.
        FactorySettingsT identity;
        identity.hardwareId = QStringLiteral("212");
        w.enableSpecialHardwareFeature(identity);
        QVERIFY(action->isEnabled());
        action->trigger();
        QCOMPARE(w.linkRequest(), 0);
        QCOMPARE(ethernet.count(), 2);

        // Two addresses to choose from; Escape on the list says nothing.
        QVERIFY(net::ip({"addr", "add", "192.168.78.10/24", "dev", "trlvx0"}));
        action->setEnabled(true);
        action->trigger();
        QCOMPARE(boxes, QStringList());
        QCOMPARE(listTitle, QStringLiteral("Choose the network adapter for Ethernet"));
        QCOMPARE(ethernet.count(), 2);
        QVERIFY(!action->isChecked());
        QCOMPARE(w.linkRequest(), 0);

        // No serial port was open at any time.
        QVERIFY(!hasLineStartingWith(eventLogLines(m_dir), QStringLiteral("msg Info : From main : closing SerialPort")));
    }

    void subnetWarningOnce()
    {
        MainWindow w;
        w.show();
        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        QMetaObject::invokeMethod(&w, "onSubnetMismatch", Q_ARG(QString, "10.0.0.7"), Q_ARG(QString, "192.168.1.20"),
                                  Q_ARG(QString, "255.255.255.0"));
        QCOMPARE(title, QStringLiteral("Network Configuration"));
        QVERIFY(text.startsWith(QStringLiteral("Subnet mismatch detected!\n\nSensor IP: 10.0.0.7\nAdapter IP: 192.168.1.20 / 255.255.255.0\n\n")));
        // With no other sensor seen an Apply still goes: the warning says where.
        QVERIFY(text.contains(QStringLiteral("Every sensor on the network would take an Apply sent so")));

        // Later reports show nothing: the call returns without a modal run.
        QMetaObject::invokeMethod(&w, "onSubnetMismatch", Q_ARG(QString, "10.0.0.7"), Q_ARG(QString, "192.168.1.20"),
                                  Q_ARG(QString, "255.255.255.0"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // A mismatch found later in the run (another sensor, another adapter) is
    // warned of as well; only the one just warned of stays quiet.
    void subnetWarningForEachNewMismatch()
    {
        MainWindow w;
        w.show();
        int boxes = 0;
        QString text;
        m_modals.answerEveryMessageBox(&boxes, &text);
        const struct {
            QString sensor, adapter;
            int boxesAfter;
        } reports[] = {{"10.72.0.1", "192.168.0.10", 1},
                       {"10.72.0.1", "192.168.0.10", 1},
                       {"172.16.0.5", "192.168.0.10", 2},
                       {"172.16.0.5", "10.1.0.2", 3}};
        for (const auto &r : reports) {
            QMetaObject::invokeMethod(&w, "onSubnetMismatch", Q_ARG(QString, r.sensor), Q_ARG(QString, r.adapter),
                                      Q_ARG(QString, "255.255.255.0"));
            QCOMPARE(boxes, r.boxesAfter);
            QVERIFY(text.contains("Sensor IP: " + r.sensor + "\nAdapter IP: " + r.adapter + " / 255.255.255.0\n"));
        }
    }

    // What one window warned of does not quieten another.
    void subnetWarningOwnToEachWindow()
    {
        int boxes = 0;
        QString text;
        m_modals.answerEveryMessageBox(&boxes, &text);
        const auto report = [](MainWindow &w) {
            QMetaObject::invokeMethod(&w, "onSubnetMismatch", Q_ARG(QString, "10.81.0.3"),
                                      Q_ARG(QString, "192.168.0.10"), Q_ARG(QString, "255.255.255.0"));
        };
        MainWindow first;
        first.show();
        report(first);
        QCOMPARE(boxes, 1);
        MainWindow second;
        second.show();
        report(second);
        QCOMPARE(boxes, 2);
        report(first);
        QCOMPARE(boxes, 2);
    }

    // Each window's logging LED turns from its own first frame, whatever
    // another window's did.
    void loggingLedOwnToEachWindow()
    {
        const auto turnOnce = [](MainWindow &w) {
            w.setLinkRequestForTest(1);
            QMetaObject::invokeMethod(&w, "showEthernetStatusMessageSlot", Q_ARG(QString, "Connected"));
            QMetaObject::invokeMethod(&w, "dataCapturingStatus", Q_ARG(bool, true));
            for (int tick = 0; tick <= 5; ++tick) // the LED's divisor, then the tick that turns it
                w.rotateLabel();
            return child<QLabel>(&w, "label_EthernetLed")->pixmap().toImage();
        };
        MainWindow first, second;
        const QImage firstFrame = turnOnce(first);
        QCOMPARE(turnOnce(second), firstFrame);
    }

    // A folder where the log cannot be written: the lines go to the user's
    // application data instead of being lost, and a plain note on stderr
    // says where.
    void eventLogFallback()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MainWindow::setEventLogDirectory(blocker.fileName());
        const QString fallback =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/errorLogger.txt");
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^Error : Cannot save file : ")
                                                + QRegularExpression::escape(blocker.fileName() + "/errorLogger.txt : ")));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Event log kept in ") + fallback));
        {
            MainWindow w;
            QCOMPARE(w.eventLogPath(), fallback);
            QVERIFY(w.eventLogPath().startsWith(m_dir.path()));
            w.errorLoggerWrite("msg Info : From main : a line");
            QFile log(w.eventLogPath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = log.readAll().split('\n');
            QVERIFY(lines.at(0).startsWith("msg Info : statrt debug data Logging @ "));
            QVERIFY(lines.at(1).startsWith("msg Info : From main : a line @ "));
        }
        MainWindow::setEventLogDirectory(m_dir.path());
    }

    // The event log cannot be written: no writable folder, a full disk from
    // the start, or a disk that fills later. The user is told once, in the
    // status bar and on stderr (a warning), however many lines are lost.
    void eventLogUnwritable_data()
    {
        QTest::addColumn<QString>("block"); // shell command; %1 is the tmpfs
        QTest::addColumn<bool>("later");    // run after the window started
        const QString fill = fillDiskCommand();
        QTest::newRow("no writable folder") << QStringLiteral("mount -o remount,ro \"%1\"") << false;
        QTest::newRow("disk full") << fill << false;
        QTest::newRow("disk fills later") << fill << true;
    }

    void eventLogUnwritable()
    {
        QFETCH(QString, block);
        QFETCH(bool, later);
        const QString folder = tmpfsOrRunThere();
        if (folder.isEmpty())
            return;
        // Both the log's folder and the fallback under the data home lie on the tmpfs.
        QVERIFY(QDir(folder).mkpath(QStringLiteral("log")) && QDir(folder).mkpath(QStringLiteral("data")));
        qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/data")).toLocal8Bit());
        MainWindow::setEventLogDirectory(folder + QStringLiteral("/log"));
        if (!later)
            QVERIFY(runShell(block.arg(folder)));

        const QString log = folder + QStringLiteral("/log/errorLogger.txt");
        const QRegularExpression told(QStringLiteral("^The event log cannot be written: ")
                                      + QRegularExpression::escape(log));
        QTest::ignoreMessage(QtWarningMsg, told);
        QTest::failOnWarning(told);
        MainWindow w;
        w.show();
        if (later) {
            QCOMPARE(w.eventLogPath(), log);
            QVERIFY(!w.findChild<QLabel *>(QStringLiteral("labelEventLogFailure")));
            QVERIFY(runShell(block.arg(folder)));
        }
        // Enough lines to need more room than a file's first page.
        for (int i = 0; i < 100; ++i)
            w.errorLoggerWrite("msg Info : From main : " + QByteArray(60, 'x'));
        auto *shown = w.statusBar()->findChild<QLabel *>(QStringLiteral("labelEventLogFailure"));
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QVERIFY2(told.match(shown->text()).hasMatch(), qPrintable(shown->text()));
    }

    // Each running instance keeps a log of its own: a later one takes the
    // next free name and leaves the earlier one's log alone; once an
    // instance has ended, its name is free for the next start.
    void eventLogPerInstance()
    {
        auto first = std::make_unique<MainWindow>();
        QCOMPARE(first->eventLogPath(), eventLogFile(m_dir));
        first->errorLoggerWrite("msg Info : From main : first instance");
        {
            MainWindow second;
            QCOMPARE(second.eventLogPath(), m_dir.filePath(QStringLiteral("errorLogger-2.txt")));
            second.errorLoggerWrite("msg Info : From main : second instance");
            first->errorLoggerWrite("msg Info : From main : first again");
            MainWindow third;
            QCOMPARE(third.eventLogPath(), m_dir.filePath(QStringLiteral("errorLogger-3.txt")));
        }
        const QStringList firstLog = eventLogLines(m_dir);
        QVERIFY(firstLog.value(0).startsWith(QStringLiteral("msg Info : statrt debug data Logging @ ")));
        QVERIFY(firstLog.value(1).startsWith(QStringLiteral("msg Info : From main : first instance @ ")));
        QVERIFY(firstLog.value(2).startsWith(QStringLiteral("msg Info : From main : first again @ ")));
        QFile secondLog(m_dir.filePath(QStringLiteral("errorLogger-2.txt")));
        QVERIFY(secondLog.open(QIODevice::ReadOnly));
        const QByteArray second = secondLog.readAll();
        QVERIFY(second.startsWith("msg Info : statrt debug data Logging @ "));
        QVERIFY(second.contains("\r\nmsg Info : From main : second instance @ "));
        QVERIFY(second.contains("\r\nmsg Info : From main : logger_file.close @ "));

        first.reset();
        MainWindow next;
        QCOMPARE(next.eventLogPath(), eventLogFile(m_dir));
        QCOMPARE(eventLogLines(m_dir).size(), 1);
    }

    // Settings that cannot be stored are told once in a box and noted in the
    // event log with the store's file; closing does not repeat the box.
    void settingsNotSaved()
    {
        const QString folder = tmpfsOrRunThere();
        if (folder.isEmpty())
            return;
        const QString file = storeIn(folder);
        QVERIFY(runShell(QStringLiteral("mount -o remount,ro \"%1\"").arg(folder)));

        int boxes = 0;
        QString text;
        m_modals.answerEveryMessageBox(&boxes, &text);
        {
            MainWindow w;
            w.show();
            QCOMPARE(boxes, 1);
            QVERIFY2(text.contains(QDir::toNativeSeparators(file)), qPrintable(text));
            QVERIFY(w.close());
        }
        QCOMPARE(boxes, 1);
        const QStringList lines =
            eventLogLines(m_dir).filter(QStringLiteral("msg Error : From main : settings not saved : ") + file + " @ ");
        QCOMPARE(lines.size(), 1);
    }

    // The console colours answers green and device errors red (none while
    // autodetecting), keeps 64 lines, and shows nothing while halted.
    void console()
    {
        Console console;
        QCOMPARE(console.palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(console.palette().color(QPalette::Text), QColor(Qt::yellow));
        QVERIFY(console.isReadOnly());

        auto colourOf = [&console](const QString &text) {
            for (QTextBlock b = console.document()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().text().contains(text))
                        return it.fragment().charFormat().foreground().color();
            return QColor();
        };
        console.displayData("$srn#XJV1\n", Console::Answer, false);
        console.displayData("probe error\n", Console::DeviceError, true);
        console.displayData("bad command error\n", Console::DeviceError, false);
        console.displayData("$PRDID,1,2,3\n", Console::OutputData, false);
        console.displayData("unknown kind\n", 9, false);
        console.flush();
        QCOMPARE(colourOf("$srn#XJV1"), QColor(Qt::green));
        QCOMPARE(colourOf("bad command error"), QColor(Qt::red));
        QCOMPARE(colourOf("$PRDID"), QColor(Qt::yellow));
        QVERIFY(!console.toPlainText().contains(QStringLiteral("probe error")));
        QVERIFY(!console.toPlainText().contains(QStringLiteral("unknown kind")));

        for (int i = 0; i < 100; ++i)
            console.displayData(QByteArray("line ") + QByteArray::number(i) + '\n', Console::OutputData, false);
        console.flush();
        QCOMPARE(console.document()->blockCount(), Console::MaximumBlocks);
        QVERIFY(!console.toPlainText().contains(QStringLiteral("line 36\n")));
        QVERIFY(console.toPlainText().contains(QStringLiteral("line 37\n")));

        console.setHalt(true);
        console.displayData("while halted\n", Console::Answer, false);
        console.flush();
        QVERIFY(!console.toPlainText().contains(QStringLiteral("while halted")));
        console.clear();
        QVERIFY(console.isHalted());
        QVERIFY(console.toPlainText().isEmpty());
    }

    // Auto Detect in the settings dialog, the scan over the stand-in's
    // terminal, and the choice dialog: a double click stores and opens the
    // port, closing the dialog leaves everything disconnected.
    void autoDetect_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("double click") << true;
        QTest::newRow("closed without choice") << false;
    }

    void autoDetect()
    {
        QFETCH(bool, choose);
        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setAnswerBaud(9600); // the second rate of the scan
        g_ports = {portItemOf(sensor)};

        MainWindow w;
        w.show();
        QCOMPARE(w.userSettings()->baudRate, 115200);

        QSignalSpy configured(&w, &MainWindow::signalConfigureSerialPortDone);
        m_modals.answer([](QWidget *modal) {
            auto *dialog = qobject_cast<SettingsDialog *>(modal);
            if (!dialog)
                return false;
            child<QPushButton>(dialog, "pushButtonAutoDetect")->click();
            return true;
        });
        QString listed, label;
        int rows = 0;
        bool progressShown = false;
        m_modals.answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<DialogAutoDetect *>(modal);
            if (!dialog)
                return false;
            rows = dialog->listWidgetComPorts->count();
            listed = dialog->listWidgetComPorts->item(0)->text();
            progressShown = !child<QProgressBar>(&w, "progressBar")->isHidden();
            label = dialog->labelDetectStatus->text();
            if (choose) {
                QListWidget *list = dialog->listWidgetComPorts;
                const QPoint centre = list->visualItemRect(list->item(0)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
            } else {
                dialog->close();
            }
            return true;
        });

        child<QAction>(&w, "actionConfigure")->trigger();
        QTRY_COMPARE(configured.count(), 1);
        QCOMPARE(configured.first().first().toBool(), false);

        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 30000);
        QCOMPARE(rows, 1);
        QVERIFY(progressShown); // the scan's progress stood in place of the status text
        QCOMPARE(listed, QStringLiteral("Port: %1 , Baud Rate: 9600").arg(portNameOf(sensor)));
        QVERIFY2(label.contains(QRegularExpression(QStringLiteral("Time elapsed : \\d+ Sec$"))), qPrintable(label));
        QVERIFY(child<QProgressBar>(&w, "progressBar")->isHidden());
        QVERIFY(!child<QLabel>(&w, "labelSerialPortStatus")->isHidden());

        if (choose) {
            QCOMPARE(w.autoDetectDialog()->chosenRow, 0);
            QCOMPARE(w.userSettings()->portName, portNameOf(sensor));
            QCOMPARE(w.userSettings()->baudRate, 9600);
            QCOMPARE(storedValue(QStringLiteral("baudRate")).toInt(), 9600);
            QCOMPARE(storedValue(QStringLiteral("portName")).toString(), portNameOf(sensor));
            QCOMPARE(w.linkRequest(), 2);
            // The status names the rate the port was opened at, not the stored text.
            QCOMPARE(w.userSettings()->stringBaudRate, QStringLiteral("115200"));
            QTRY_COMPARE(child<QLabel>(&w, "labelSerialPortStatus")->text(),
                         QStringLiteral("Connected to %1 : 9600, 8, None, 1").arg(portNameOf(sensor)));
            QTRY_COMPARE(sensor.lineSpeed(), 9600);
        } else {
            QCOMPARE(w.autoDetectDialog()->chosenRow, -1);
            QCOMPARE(w.linkRequest(), 0);
            QCOMPARE(w.userSettings()->baudRate, 115200);
            QCOMPARE(storedValue(QStringLiteral("baudRate")).toInt(), 115200);
            QVERIFY(!child<QAction>(&w, "actionConnect")->isChecked());
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
        }
    }

    // A new baud rate applied to the device port the link runs through: once
    // the device has confirmed it, the port reopens at that rate, the status
    // names it and the link goes on. Another port's rate leaves the link alone.
    void baudChangeOfPortInUse_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("linkRate");
        QTest::newRow("port in use") << "RS232BaudRateBox" << QByteArray("$setbd1#9600") << 9600;
        QTest::newRow("another port") << "RS422BaudRateBox" << QByteArray("$setbd2#9600") << 115200;
    }

    void baudChangeOfPortInUse()
    {
        QFETCH(QString, selector);
        QFETCH(QByteArray, command);
        QFETCH(int, linkRate);
        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setAnswerBaud(115200); // the device hears only its port's rate
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        auto *send = child<QPushButton>(&w, "pushButtonSendCmd");
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");
        child<QAction>(&w, "actionConnect")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(w.console()->toPlainText().contains(QStringLiteral("$appv#")), 5000);

        child<QComboBox>(&w, qPrintable(selector))->setCurrentText(QStringLiteral("9600"));
        sensor.clearReceived();
        child<QPushButton>(&w, "pushButtonApplyChangesIMU")->click();
        QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().contains(command), 5000);

        const QString connected = QStringLiteral("Connected to %1 : %2, 8, None, 1").arg(portNameOf(sensor));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), connected.arg(linkRate), 5000);
        QTRY_COMPARE(sensor.lineSpeed(), linkRate);
        QCOMPARE(sensor.answerBaud(), linkRate);
        QCOMPARE(hasLineStartingWith(eventLogLines(m_dir), QStringLiteral("msg Info : Worker : reopening ")),
                 linkRate == 9600);
        // The user's settings take the rate the port now runs at.
        QTRY_COMPARE(w.userSettings()->baudRate, linkRate);
        QCOMPARE(w.userSettings()->stringBaudRate, QString::number(linkRate));
        QCOMPARE(storedValue(QStringLiteral("baudRate")).toInt(), linkRate);
        QCOMPARE(storedValue(QStringLiteral("stringBaudRate")).toString(), QString::number(linkRate));
        QCOMPARE(child<QComboBox>(w.settingsDialog(), "baudRateBox")->currentData().toInt(), linkRate);

        // The link still works: the settings are read (again) and a typed
        // command gets its answer.
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 15000);
        QTest::qWait(300);
        child<QAction>(&w, "actionClear")->trigger();
        child<QLineEdit>(&w, "lineEditCommand")->setText(QStringLiteral("$getfrq#"));
        send->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.console()->toPlainText().contains(QStringLiteral("$frq#100")), 5000);
        QCOMPARE(status->text(), connected.arg(linkRate));

        // Disconnect and Connect: the port opens at the device's rate and
        // the read pass gets its answers.
        child<QAction>(&w, "actionConnect")->trigger();
        QTRY_COMPARE(status->text(), QStringLiteral("Disconnected"));
        QVERIFY(!send->isEnabled());
        child<QAction>(&w, "actionConnect")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), connected.arg(linkRate), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 15000);
    }

    // The two instrument windows: the first opens at its usual spot, the
    // second beside it, whichever comes first; neither hides the other.
    void instrumentsSideBySide_data()
    {
        QTest::addColumn<bool>("compassFirst");
        QTest::newRow("compass first") << true;
        QTest::newRow("attitude first") << false;
    }

    void instrumentsSideBySide()
    {
        QFETCH(bool, compassFirst);
        MainWindow w;
        w.move(100, 40);
        w.show();
        QAction *compassAction = child<QAction>(&w, "actionHeading");
        QAction *attitudeAction = child<QAction>(&w, "actionAttitudeMeter");
        const QWindow *compass = &w.compassWindow();
        const QWindow *attitude = &w.attitudeWindow();
        const QWindow *first = compassFirst ? compass : attitude;
        const QWindow *second = compassFirst ? attitude : compass;

        (compassFirst ? compassAction : attitudeAction)->trigger();
        (compassFirst ? attitudeAction : compassAction)->trigger();
        QTRY_VERIFY(first->isExposed() && second->isExposed());
        QCOMPARE(first->position(), w.pos() + QPoint(50, 100));
        QVERIFY(!first->frameGeometry().intersects(second->frameGeometry()));
        QVERIFY(second->frameGeometry().left() > first->frameGeometry().right());
        QCOMPARE(second->frameGeometry().top(), first->frameGeometry().top());

        // Opening a shown instrument again leaves it where it is.
        const QPoint kept = second->position();
        (compassFirst ? attitudeAction : compassAction)->trigger();
        QCOMPARE(second->position(), kept);
    }

    // Closing stores the settings and the curve choice, stops the worker in
    // its thread, and the destructor ends the thread and the event log; the
    // Quit action and its shortcut close the window the same way.
    void closeSavesStopsAndLogs_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close") << "close";
        QTest::newRow("Quit action") << "quit";
        QTest::newRow("Ctrl+Q") << "ctrl+q";
    }

    void closeSavesStopsAndLogs()
    {
        QFETCH(QString, how);
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};

        auto w = std::make_unique<MainWindow>();
        w->show();
        child<QAction>(w.get(), "actionConnect")->trigger();
        QTRY_VERIFY(child<QLabel>(w.get(), "labelSerialPortStatus")->text().startsWith(QStringLiteral("Connected to ")));

        w->chartDialog()->DataDisplayFlag.setBit(5);
        Worker *worker = w->worker();
        QPointer<QThread> thread = w->workerThread();
        QSignalSpy finished(thread.data(), &QThread::finished);

        auto *quit = child<QAction>(w.get(), "actionQuit");
        QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        if (how == QLatin1String("close")) {
            QVERIFY(w->close());
        } else if (how == QLatin1String("quit")) {
            quit->trigger();
        } else {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        }
        QVERIFY(!w->isVisible());
        QCOMPARE(storedValue(QStringLiteral("DataDisplayFlag")).toBitArray().testBit(5), true);
        QCOMPARE(storedValue(QStringLiteral("portName")).toString(), portNameOf(sensor));
        // The stop request reaches the worker in its own thread.
        QTRY_COMPARE(child<QLabel>(w.get(), "labelSerialPortStatus")->text(), QStringLiteral("Disconnected"));
        QVERIFY(!callInThread(worker, [worker] { return worker->isSerialConnected(); }));

        w.reset();
        QCOMPARE(finished.count(), 1);
        QVERIFY(thread.isNull());

        const QStringList log = eventLogLines(m_dir);
        QVERIFY(log.size() >= 3);
        QVERIFY(log.first().startsWith(QStringLiteral("msg Info : statrt debug data Logging @ ")));
        QVERIFY(hasLineStartingWith(log, QStringLiteral("msg Info : From main : closeEvent  @ ")));
        QVERIFY(log.last().startsWith(QStringLiteral("msg Info : From main : logger_file.close @ ")));
    }

    // An Apply held by a halt, then the window closes: the event log names
    // the set commands that never went to the device.
    void closeNamesHeldSetCommands()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        auto w = std::make_unique<MainWindow>();
        w->show();
        child<QAction>(w.get(), "actionConnect")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(w.get(), "pushButtonSendCmd")->isEnabled(), 15000);

        // The halt comes right behind the Apply: the burst's last command is held.
        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof")->setValue(2.5);
        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxPof")->setValue(1.5);
        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxYof")->setValue(0.5);
        QTest::mouseClick(child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings"), Qt::LeftButton);
        child<QAction>(w.get(), "actionHaltSerialPort")->trigger();
        QTest::qWait(300);
        QVERIFY(!sensor.receivedLines().contains("$setyof#0.50"));

        QVERIFY(w->close());
        w.reset();
        const QStringList notSent =
            eventLogLines(m_dir).filter(QStringLiteral("msg Error : Worker : set commands not sent : "));
        QCOMPARE(notSent.size(), 1);
        QVERIFY2(notSent.first().contains(QStringLiteral("$setyof# @ ")), qPrintable(notSent.first()));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
