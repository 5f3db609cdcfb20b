// The serial-settings dialog and its store, and the auto-detect choice dialog.
#include "common.h"
#include "dialogautodetect.h"
#include "settingsdialog.h"
#include "windowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAddressEntry>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Values = QMap<QString, QVariant>;

namespace {

// Builds one list entry per name through SettingsDialog::portItem, with the same description,
// maker, serial number and ids for every entry and a location of "/dev/" plus the name. For
// example, "ttyUSB1" gets the location "/dev/ttyUSB1". The tests put the result in g_ports before
// they build a dialog.
QList<QStringList> portItems(const QStringList &names)
{
    QList<QStringList> items;
    for (const QString &name : names)
        items << SettingsDialog::portItem(name, QStringLiteral("USB serial"), QStringLiteral("Maker"),
                                          QStringLiteral("S1"), QStringLiteral("/dev/") + name, 0x10c4, 0xea60);
    return items;
}

// Reads back every key of the program's settings as one map. The "userCurrentSettings/" prefix is
// cut off, so a key compares against a plain field name such as "baudRate"; keys outside that
// group keep their full name.
Values readStore()
{
    const QSettings s = programSettings();
    Values values;
    for (const QString &key : s.allKeys())
        values.insert(QString(key).remove(QStringLiteral("userCurrentSettings/")), s.value(key));
    return values;
}

// Writes each pair through storeValue before a dialog is built, so the dialog's constructor loads
// these values in place of defaults.
void writeStore(const Values &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        storeValue(it.key(), it.value());
}

} // namespace

// The temporary folder holds the settings for the whole run. ModalAnswers answers the dialogs'
// message boxes between init and cleanup, so a box never blocks a test.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private:
    // Must outlive every test, because initTestCase hands it to keepSettingsIn once and the store
    // lives inside it.
    QTemporaryDir m_dir;
    ModalAnswers m_modals;

private Q_SLOTS:
    // Runs once: the store goes to the test's own folder, and the dialog's port list comes from
    // listedPorts in place of the system's ports.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        keepSettingsIn(m_dir);
        SettingsDialog::setPortLister(&listedPorts);
    }

    // Each test starts from an empty store and an empty port list, so the dialog sees a first run
    // unless the test writes values first. The modal answerer starts before any dialog exists.
    void init()
    {
        programSettings().clear();
        g_ports.clear();
        m_modals.start();
    }

    // Pairs with m_modals.start() in init, so no answerer carries over into the next test.
    void cleanup()
    {
        m_modals.stop();
    }

    // With and without ports, because Apply and Auto Detect are enabled only when a port is
    // listed.
    void firstRun_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::newRow("two ports") << QStringList{"ttyUSB0", "ttyUSB1"};
        QTest::newRow("no port") << QStringList{};
    }

    // Construction loads, normalises and saves at once.
    void firstRun()
    {
        // The row name is the only port data set per row, so ports here is the same list the
        // dialog will show.
        QFETCH(QStringList, ports);
        g_ports = portItems(ports);

        SettingsDialog dialog;
        // The complete set of keys a first run writes. Comparing the key lists first catches any
        // extra or missing key; QMap keeps both lists sorted, so their order matches.
        const Values expected{
            {"fileName", QString()},
            {"portName", ports.value(0)},
            {"baudRate", 115200},
            {"stringBaudRate", "115200"},
            {"dataBits", 8},
            {"stringDataBits", "8"},
            {"parity", 0},
            {"stringParity", "None"},
            {"stopBits", 1},
            {"stringStopBits", "1"},
            {"flowControl", 0},
            {"stringFlowControl", "No"},
            {"statisticsTime", 1},
            {"timeSpan", 0.0},
            {"DataDisplayFlag", QBitArray()},
            {"chartTheme", 2},
        };
        const Values stored = readStore();
        QCOMPARE(stored.keys(), expected.keys());
        // The bit array is compared as a bit array and the time span as a number; every other
        // value is compared by its string form, so 115200 and "115200" match.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QVariant value = stored.value(it.key());
            if (it.key() == QLatin1String("DataDisplayFlag"))
                QCOMPARE(value.toBitArray(), QBitArray());
            else if (it.key() == QLatin1String("timeSpan"))
                QCOMPARE(value.toDouble(), 0.0);
            else
                QCOMPARE(value.toString(), it.value().toString());
        }
        // The port falls back to the first listed port. With no port, ports.value(0) is an empty
        // string, and that is what is stored and reported.
        QCOMPARE(dialog.settings().portName, ports.value(0));
        QVERIFY(dialog.settingsApplied);
        // Stored theme 2 shows as "Blue Cerulean", and the baud box offers eight rates.
        QCOMPARE(child<QComboBox>(&dialog, "themeComboBox")->currentText(), QStringLiteral("Blue Cerulean"));
        QCOMPARE(child<QComboBox>(&dialog, "baudRateBox")->count(), 8);
        QCOMPARE(child<QPushButton>(&dialog, "applyButton")->isEnabled(), !ports.isEmpty());
        QCOMPARE(child<QPushButton>(&dialog, "pushButtonAutoDetect")->isEnabled(), !ports.isEmpty());
        QCOMPARE(child<QLabel>(&dialog, "parityLabel")->text(), QStringLiteral("Parity:             None"));
        QVERIFY(child<QSlider>(&dialog, "horizontalSliderStatisticsTime")->isHidden());
    }

    // Stored values that are missing, invalid or not among the choices.
    void storedValues_data()
    {
        // `stored` is written before construction and `expected` is read back after it. `expected`
        // is a subset: only its keys are checked, along with the two boxes' texts.
        QTest::addColumn<Values>("stored");
        QTest::addColumn<Values>("expected");
        QTest::addColumn<QString>("baudBox");
        QTest::addColumn<QString>("themeBox");

        QTest::newRow("9600 kept") << Values{{"stringBaudRate", "9600"}, {"baudRate", 9600}}
                                   << Values{{"baudRate", 9600}, {"stringBaudRate", "9600"}} << "9600"
                                   << "Blue Cerulean";
        // 14400 is not one of the eight rates, so both the number and its text are reset to
        // 115200.
        QTest::newRow("unknown rate gives 115200")
            << Values{{"stringBaudRate", "14400"}, {"baudRate", 14400}}
            << Values{{"baudRate", 115200}, {"stringBaudRate", "115200"}} << "115200"
            << "Blue Cerulean";
        // The box's order is not the stored number. Stored 1 is "Dark", stored 2 is the box's
        // index 1, as themePreviewAndApply shows.
        QTest::newRow("Dark stands third") << Values{{"chartTheme", 1}} << Values{{"chartTheme", 1}} << "115200"
                                           << "Dark";
        QTest::newRow("unknown theme gives Dark") << Values{{"chartTheme", 9}} << Values{{"chartTheme", 1}}
                                                  << "115200" << "Dark";
        // A theme that is not a number reads as 0, which shows as "Light".
        QTest::newRow("theme not a number") << Values{{"chartTheme", "abc"}} << Values{{"chartTheme", 0}}
                                            << "115200" << "Light";
        // Whatever was stored, the line settings come back as 8 data bits, no parity and no flow
        // control, with the texts matching the numbers.
        QTest::newRow("line settings normalised")
            << Values{{"dataBits", 7}, {"stringParity", "Even"}, {"parity", 2}, {"flowControl", 1}}
            << Values{{"dataBits", 8}, {"parity", 0}, {"stringParity", "None"}, {"flowControl", 0}} << "115200"
            << "Blue Cerulean";
        // The stored 30 becomes 1, yet the label still shows 30, as the check below storedValues'
        // comparisons proves.
        QTest::newRow("statistics time not kept") << Values{{"statisticsTime", 30}} << Values{{"statisticsTime", 1}}
                                                  << "115200" << "Blue Cerulean";
        // A stored port name that is not listed falls back to the first listed port. A stored
        // device path that is not listed is kept, as the row after next shows.
        QTest::newRow("stored port gone: first present port")
            << Values{{"portName", "ttyGONE"}} << Values{{"portName", "ttyUSB0"}} << "115200" << "Blue Cerulean";
        QTest::newRow("stored port present") << Values{{"portName", "ttyUSB1"}} << Values{{"portName", "ttyUSB1"}}
                                             << "115200" << "Blue Cerulean";
        QTest::newRow("stored device path not listed: kept")
            << Values{{"portName", "/dev/serial/by-id/usb-Maker_Sensor-if00"}}
            << Values{{"portName", "/dev/serial/by-id/usb-Maker_Sensor-if00"}} << "115200" << "Blue Cerulean";
        QTest::newRow("file name and time span kept")
            << Values{{"fileName", "/tmp/log.txt"}, {"timeSpan", 2.5}}
            << Values{{"fileName", "/tmp/log.txt"}, {"timeSpan", 2.5}} << "115200" << "Blue Cerulean";
    }

    // Every expected value is compared as a string, so a number stored as text and a number stored
    // as a number both pass. For example, 2.5 compares as "2.5".
    void storedValues()
    {
        QFETCH(Values, stored);
        QFETCH(Values, expected);
        QFETCH(QString, baudBox);
        QFETCH(QString, themeBox);
        writeStore(stored);
        g_ports = portItems({"ttyUSB0", "ttyUSB1"});

        SettingsDialog dialog;
        const Values now = readStore();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(now.value(it.key()).toString(), it.value().toString());
        QCOMPARE(child<QComboBox>(&dialog, "baudRateBox")->currentText(), baudBox);
        QCOMPARE(child<QComboBox>(&dialog, "themeComboBox")->currentText(), themeBox);
        // Only the row that stored 30 checks the label; the others leave statisticsTime unstored.
        if (stored.contains(QStringLiteral("statisticsTime")))
            QVERIFY(child<QLabel>(&dialog, "labelStatisticsTime")->text().contains(QStringLiteral(">30<")));
    }

    // Choosing a theme emits the preview signal at once but stores nothing. The store still holds
    // 1 until Apply writes 2.
    void themePreviewAndApply()
    {
        writeStore({{"chartTheme", 1}});
        g_ports = portItems({"ttyUSB0"});
        SettingsDialog dialog;
        QSignalSpy theme(&dialog, &SettingsDialog::signalUpdateChartTheme);

        child<QComboBox>(&dialog, "themeComboBox")->setCurrentIndex(1);
        QCOMPARE(theme.count(), 1);
        QCOMPARE(theme.first().first().value<ChartTheme>(), ChartThemeBlueCerulean);
        QCOMPARE(readStore().value("chartTheme").toInt(), 1); // only previewed

        child<QPushButton>(&dialog, "applyButton")->click();
        QCOMPARE(readStore().value("chartTheme").toInt(), 2);
        QCOMPARE(dialog.settings().chartTheme, 2);
    }

    // A store that cannot be written (a read-only file or folder, a full
    // disk) is told once, with its file, until a save works again. The
    // filesystem is a tmpfs in a mount namespace of the test's own.
    void unwritableStore_data()
    {
        // Shell commands; %1 is the tmpfs, %2 the store's file.
        QTest::addColumn<QString>("block");
        // Each row has a command that makes the store unwritable and one that undoes it. The
        // read-only file is bound onto itself so that only it is remounted read-only, and umount
        // removes that bind. The full disk is undone by removing the filler file.
        QTest::addColumn<QString>("unblock");
        QTest::newRow("file read-only") << "mount --bind \"%2\" \"%2\" && mount -o remount,ro,bind \"%2\""
                                        << "umount \"%2\"";
        QTest::newRow("folder read-only") << "mount -o remount,ro \"%1\"" << "mount -o remount,rw \"%1\"";
        QTest::newRow("disk full") << fillDiskCommand() << "rm \"%1/filler\"";
    }

    void unwritableStore()
    {
        QFETCH(QString, block);
        QFETCH(QString, unblock);
        // An empty folder ends the test here with nothing checked.
        const QString folder = tmpfsOrRunThere();
        if (folder.isEmpty())
            return;
        const QString file = storeIn(folder);
        QVERIFY(QFile::exists(file));
        // Blocking comes after the store file exists, so the constructor's save is the first save
        // that fails.
        QVERIFY(runShell(block.arg(folder, file)));

        g_ports = portItems({"ttyUSB0"});
        int boxes = 0;
        QString text;
        // Counts every message box and keeps the last box's text.
        m_modals.answerEveryMessageBox(&boxes, &text);
        SettingsDialog dialog; // saves at once
        // The first failed save shows exactly one box. Its text names the file with native
        // separators, and unsavedTo() returns that file.
        QCOMPARE(boxes, 1);
        QVERIFY2(text.contains(QDir::toNativeSeparators(file)), qPrintable(text));
        QCOMPARE(dialog.unsavedTo(), file);

        QSignalSpy notSaved(&dialog, &SettingsDialog::signalSettingsNotSaved);
        dialog.show();
        // Further failing saves, whether by Apply or by a direct call, show no second box and emit
        // no signal: the failure is told once.
        child<QPushButton>(&dialog, "applyButton")->click();
        dialog.saveSettings();
        QCOMPARE(boxes, 1);
        QCOMPARE(notSaved.count(), 0);

        // A save that works clears unsavedTo(), which rearms the report. The next failure then
        // brings a second box and one signal that carries the file.
        QVERIFY(runShell(unblock.arg(folder, file)));
        dialog.saveSettings();
        QCOMPARE(dialog.unsavedTo(), QString());
        QVERIFY(runShell(block.arg(folder, file)));
        dialog.saveSettings();
        QCOMPARE(boxes, 2);
        QCOMPARE(notSaved.count(), 1);
        QCOMPARE(notSaved.first().first().toString(), file);
    }

    void apply_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("boxTitle");
        QTest::newRow("with ports") << QStringList{"ttyUSB0", "ttyUSB1"} << QString();
        // With no port, Apply aborts with a box titled "Critical Error 100".
        QTest::newRow("without ports") << QStringList{} << QStringLiteral("Critical Error 100");
    }

    void apply()
    {
        QFETCH(QStringList, ports);
        QFETCH(QString, boxTitle);
        g_ports = portItems(ports);
        SettingsDialog dialog;
        // Cleared first, so the check below sees only what apply itself sets; the constructor's
        // save has already set it.
        dialog.settingsApplied = false;
        dialog.show();
        QSignalSpy statistics(&dialog, &SettingsDialog::signalSetStatisticsTime);
        QSignalSpy theme(&dialog, &SettingsDialog::signalUpdateChartTheme);
        if (!ports.isEmpty()) {
            child<QComboBox>(&dialog, "serialPortInfoListBox")->setCurrentIndex(1);
            child<QComboBox>(&dialog, "baudRateBox")->setCurrentText(QStringLiteral("9600"));
        }
        // The theme is changed before the spy is cleared, so only the theme signal that apply
        // emits is counted.
        child<QComboBox>(&dialog, "themeComboBox")->setCurrentIndex(3);
        theme.clear();

        QString title, text;
        // The box is answered only when one is expected; title stays empty otherwise, and the
        // comparison below relies on that.
        if (!boxTitle.isEmpty())
            m_modals.answerMessageBox(&title, &text);
        // Without a port the button is disabled; the slot still guards itself.
        QMetaObject::invokeMethod(&dialog, "apply");

        QCOMPARE(title, boxTitle);
        if (!boxTitle.isEmpty())
            QCOMPARE(text, QStringLiteral("No valid COM Port found!\r\nRequested action aborted!"));
        // Without ports nothing is applied, yet both signals are still emitted once and the dialog
        // hides.
        QCOMPARE(dialog.settingsApplied, ports.isEmpty() ? false : true);
        QCOMPARE(statistics.count(), 1);
        QCOMPARE(statistics.first().first().toInt(), 1);
        QCOMPARE(theme.count(), 1);
        QCOMPARE(theme.first().first().value<ChartTheme>(), ChartThemeBrownSand);
        QVERIFY(!dialog.isVisible());

        const Values now = readStore();
        // ports.value(1) is empty without ports. The stored baud rate and theme then stay at
        // 115200 and 2, although the box was set to index 3.
        QCOMPARE(now.value("portName").toString(), ports.value(1));
        QCOMPARE(now.value("baudRate").toInt(), ports.isEmpty() ? 115200 : 9600);
        QCOMPARE(now.value("chartTheme").toInt(), ports.isEmpty() ? 2 : 3);
    }

    // Three ports or none: the signal's count argument depends on the number of ports.
    void autoDetect_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::newRow("three ports") << QStringList{"ttyS0", "ttyUSB0", "ttyACM0"};
        QTest::newRow("no port") << QStringList{};
    }

    void autoDetect()
    {
        QFETCH(QStringList, ports);
        g_ports = portItems(ports);
        SettingsDialog dialog;
        dialog.show();
        QSignalSpy detect(&dialog, &SettingsDialog::signalSetAutoDetect);

        QString title, text;
        if (ports.isEmpty())
            m_modals.answerMessageBox(&title, &text);
        QMetaObject::invokeMethod(&dialog, "on_pushButtonAutoDetect_clicked");

        if (ports.isEmpty()) {
            // With no port a "Critical Error 101" box is shown, no scan starts, and
            // settingsApplied keeps the true value set at construction.
            QCOMPARE(title, QStringLiteral("Critical Error 101"));
            QCOMPARE(detect.count(), 0);
            QVERIFY(dialog.settingsApplied);
        } else {
            QCOMPARE(detect.count(), 1);
            QCOMPARE(detect.first().at(0).value<QList<QString>>(), ports);
            // The second argument is ports times rates: 3 ports at 8 rates each gives 24.
            QCOMPARE(detect.first().at(1).toInt(), 24);
            QVERIFY(!dialog.settingsApplied);
        }
        QVERIFY(!dialog.isVisible());
    }

    // A device path typed into the port box: nothing is known of it, Apply
    // keeps and saves it, and the next start and every refill keep it too.
    void typedPort_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("typed");
        QTest::newRow("beside listed ports") << QStringList{"ttyUSB0", "ttyUSB1"} << QStringLiteral("/dev/pts/7");
        QTest::newRow("no port listed") << QStringList{}
                                        << QStringLiteral("/dev/serial/by-id/usb-Maker_Sensor_A1B2-if00-port0");
    }

    void typedPort()
    {
        QFETCH(QStringList, ports);
        QFETCH(QString, typed);
        // What the four labels show for a port the list does not know.
        const QStringList unknown{"Description: N/A", "Manufacturer: N/A", "Serial number: N/A", "Location: N/A"};
        auto infoOf = [](SettingsDialog &dialog) {
            QStringList texts;
            for (const char *label : {"descriptionLabel", "manufacturerLabel", "serialNumberLabel", "pathLabel"})
                texts << child<QLabel>(&dialog, label)->text();
            return texts;
        };
        g_ports = portItems(ports);
        {
            SettingsDialog dialog;
            dialog.show();
            auto *box = child<QComboBox>(&dialog, "serialPortInfoListBox");
            auto *apply = child<QPushButton>(&dialog, "applyButton");
            QCOMPARE(apply->isEnabled(), !ports.isEmpty());

            // Selecting all text first makes the typed path replace the shown port instead of
            // extending it.
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), typed);
            QCOMPARE(box->currentText(), typed);
            // The typed text is not added as an item, so the count stays at the number of listed
            // ports.
            QCOMPARE(box->count(), ports.size()); // typing adds no item
            QCOMPARE(infoOf(dialog), unknown);
            QVERIFY(apply->isEnabled());
            // Auto Detect scans the listed ports only.
            QCOMPARE(child<QPushButton>(&dialog, "pushButtonAutoDetect")->isEnabled(), !ports.isEmpty());

            QTest::mouseClick(apply, Qt::LeftButton);
            QCOMPARE(dialog.settings().portName, typed);
            QCOMPARE(readStore().value("portName").toString(), typed);

            // A refill of the list keeps the typed text as the current port.
            dialog.fillPortsInfo(); // as before every modal run
            QCOMPARE(box->currentText(), typed);
            QCOMPARE(dialog.settings().portName, typed);
        }

        // Built after the first dialog is destroyed, it reads the typed port back from the store.
        SettingsDialog next;
        QCOMPARE(next.settings().portName, typed);
        QCOMPARE(child<QComboBox>(&next, "serialPortInfoListBox")->currentText(), typed);
        QCOMPARE(infoOf(next), unknown);
        QVERIFY(child<QPushButton>(&next, "applyButton")->isEnabled());

        // Choosing a listed port again shows its information.
        if (!ports.isEmpty()) {
            // Index 1 is a listed port, so its maker appears again in place of N/A.
            child<QComboBox>(&next, "serialPortInfoListBox")->setCurrentIndex(1);
            QCOMPARE(child<QLabel>(&next, "manufacturerLabel")->text(), QStringLiteral("Manufacturer: Maker"));
        }
    }

    // The dialog opens with the port text selected, so a typed port replaces
    // it; Enter applies what was typed, as Apply does, and never starts a
    // scan. A bare name no listed port has is kept as its device path.
    void typedPortByKeyboard_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("path, Return") << QStringLiteral("/dev/pts/7") << int(Qt::Key_Return)
                                      << QStringLiteral("/dev/pts/7");
        QTest::newRow("path, keypad Enter") << QStringLiteral("/dev/pts/7") << int(Qt::Key_Enter)
                                            << QStringLiteral("/dev/pts/7");
        QTest::newRow("bare name") << QStringLiteral("ttyV0") << int(Qt::Key_Return) << QStringLiteral("/dev/ttyV0");
        QTest::newRow("bare name under /dev") << QStringLiteral("pts/7") << int(Qt::Key_Return)
                                              << QStringLiteral("/dev/pts/7");
        QTest::newRow("listed name") << QStringLiteral("ttyUSB1") << int(Qt::Key_Return) << QStringLiteral("ttyUSB1");
        // The serial library opens these from the current folder, as they stand.
        QTest::newRow("./ path") << QStringLiteral("./vport") << int(Qt::Key_Return) << QStringLiteral("./vport");
        QTest::newRow("../ path") << QStringLiteral("../tmp/vport") << int(Qt::Key_Return)
                                  << QStringLiteral("../tmp/vport");
    }

    void typedPortByKeyboard()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, stored);
        // Three listed ports; the dialog opens on the first one, "ttyS0".
        g_ports = portItems({"ttyS0", "ttyUSB0", "ttyUSB1"});
        {
            SettingsDialog dialog;
            dialog.settingsApplied = false;
            QSignalSpy detect(&dialog, &SettingsDialog::signalSetAutoDetect);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            auto *box = child<QComboBox>(&dialog, "serialPortInfoListBox");
            // The first port's text starts selected, so the typed keys replace it.
            QCOMPARE(box->lineEdit()->selectedText(), QStringLiteral("ttyS0"));

            QWidget *focus = QApplication::focusWidget();
            // Focus may land on the combo box or on its line edit; the keys go to whichever of
            // them holds it.
            QVERIFY(focus == box || focus == box->lineEdit());
            QTest::keyClicks(focus, typed);
            QCOMPARE(box->currentText(), typed);
            // Enter applies and closes without a scan. For example, "ttyV0" is not listed and is
            // stored as "/dev/ttyV0", while the listed "ttyUSB1" is stored as it stands.
            QTest::keyClick(focus, Qt::Key(key));

            QCOMPARE(detect.count(), 0);
            QVERIFY(dialog.settingsApplied);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.settings().portName, stored);
            QCOMPARE(readStore().value("portName").toString(), stored);
        }
        // A new dialog shows the stored port, so the keyboard path saved just as Apply does.
        SettingsDialog next;
        QCOMPARE(next.settings().portName, stored);
        QCOMPARE(child<QComboBox>(&next, "serialPortInfoListBox")->currentText(), stored);
    }

    // Enter in the dialog applies, whichever of its boxes has the focus.
    void enterNeverDetects()
    {
        // Return in the baud box closes the dialog with the first port applied and emits no scan
        // signal.
        g_ports = portItems({"ttyS0", "ttyUSB0"});
        SettingsDialog dialog;
        QSignalSpy detect(&dialog, &SettingsDialog::signalSetAutoDetect);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *baud = child<QComboBox>(&dialog, "baudRateBox");
        baud->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(baud->hasFocus());
        QTest::keyClick(baud, Qt::Key_Return);
        QCOMPARE(detect.count(), 0);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.settings().portName, QStringLiteral("ttyS0"));
    }

    void portInfo()
    {
        // Empty fields and a zero id show as "N/A", and ids are shown in hex without leading
        // zeros, so 0x00ff becomes "ff".
        QCOMPARE(SettingsDialog::portItem("ttyUSB0", "", "", "", "/dev/ttyUSB0", 0, 0x00ff),
                 (QStringList{"ttyUSB0", "N/A", "N/A", "N/A", "/dev/ttyUSB0", "N/A", "ff"}));
        // The second item has only a name and a description, so the dialog must cope with a short
        // entry.
        g_ports = {SettingsDialog::portItem("ttyUSB0", "", "FTDI", "A1B2", "/dev/ttyUSB0", 0x0403, 0x6001),
                   {"ttyX", "short list"}};
        SettingsDialog dialog;
        QCOMPARE(child<QLabel>(&dialog, "descriptionLabel")->text(), QStringLiteral("Description:     N/A"));
        QCOMPARE(child<QLabel>(&dialog, "manufacturerLabel")->text(), QStringLiteral("Manufacturer: FTDI"));
        QCOMPARE(child<QLabel>(&dialog, "serialNumberLabel")->text(), QStringLiteral("Serial number: A1B2"));
        // A filled label and an "N/A" label are padded differently ("Location:        " and
        // "Location: "), so exact texts are compared.
        QCOMPARE(child<QLabel>(&dialog, "pathLabel")->text(), QStringLiteral("Location:        /dev/ttyUSB0"));

        child<QComboBox>(&dialog, "serialPortInfoListBox")->setCurrentIndex(1);
        QCOMPARE(child<QLabel>(&dialog, "descriptionLabel")->text(), QStringLiteral("Description:     short list"));
        QCOMPARE(child<QLabel>(&dialog, "manufacturerLabel")->text(), QStringLiteral("Manufacturer: N/A"));
        QCOMPARE(child<QLabel>(&dialog, "pathLabel")->text(), QStringLiteral("Location: N/A"));
    }

    void autoDetectDialog()
    {
        DialogAutoDetect dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("DialogAutoDetectSerialPort"));
        QCOMPARE(dialog.chosenRow, 0);

        // The integer division 999 / 1000 gives 0, which appears as "Time elapsed : 0 Sec".
        // Filling the list resets chosenRow from 0 to -1.
        dialog.SetupListWidgetItems({"ttyUSB0", "ttyUSB1"}, {9600, 115200}, 999 / 1000);
        QCOMPARE(dialog.chosenRow, -1);
        QCOMPARE(dialog.labelDetectStatus->text(),
                 QStringLiteral(" The IMU is detected on the following Ports, Double click to connect. Time elapsed : 0 Sec"));
        QCOMPARE(dialog.listWidgetComPorts->count(), 2);
        QCOMPARE(dialog.listWidgetComPorts->item(1)->text(), QStringLiteral("Port: ttyUSB1 , Baud Rate: 115200"));

        QNetworkAddressEntry first, second;
        first.setIp(QHostAddress("192.168.1.20"));
        first.setBroadcast(QHostAddress("192.168.1.255"));
        second.setIp(QHostAddress("10.0.0.5"));
        second.setBroadcast(QHostAddress("10.255.255.255"));
        // The network overload replaces the rows instead of adding to them: the count stays at 2.
        dialog.SetupListWidgetItems(QList<QNetworkAddressEntry>{first, second});
        QCOMPARE(dialog.listWidgetComPorts->count(), 2);
        QCOMPARE(dialog.listWidgetComPorts->item(0)->text(),
                 QStringLiteral("Host Address Entry IP:192.168.1.20 -> Broadcast IP:192.168.1.255"));

        // A double click picks the row and ends the modal run.
        QTimer::singleShot(0, &dialog, [&dialog] {
            QListWidget *list = dialog.listWidgetComPorts;
            const QPoint centre = list->visualItemRect(list->item(1)).center();
            // A single click first selects row 1, then the double click at the same point picks
            // it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        });
        // The queued lambda runs only once exec's event loop is running. The double click ends the
        // modal run, so exec returns with chosenRow 1.
        dialog.exec();
        QCOMPARE(dialog.chosenRow, 1);
        QVERIFY(!dialog.isVisible());
    }
};

// QTEST_MAIN is used because these tests show widgets and need a GUI application.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
