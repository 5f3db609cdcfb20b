// A person's first use without hardware, through the real window: the
// stand-in program started without options, its terminal's path typed into
// the settings dialog's port box (the platform never lists a pseudo-terminal,
// and nothing here replaces the platform's port list), Apply, Connect, the
// read pass, and live values on the Data tab. Also the window's icon.
#include "common.h"
#include "mainwindow.h"
#include "settingsdialog.h"
#include "standinprogram.h"
#include "startup.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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

        // Live values: the roll read-out shows numbers, and they move.
        auto *roll = child<QLabel>(&w, "labelRoll");
        const QRegularExpression value(QStringLiteral("^Roll  : [-+]?\\d+\\.\\d+$"));
        QTRY_VERIFY_WITH_TIMEOUT(value.match(roll->text()).hasMatch(), 15000);
        const QString first = roll->text();
        QTRY_VERIFY_WITH_TIMEOUT(roll->text() != first && value.match(roll->text()).hasMatch(), 15000);
        // A sensor that streams while it answers is no overflow: the status still names the link.
        QVERIFY2(child<QLabel>(&w, "labelSerialPortStatus")->text().startsWith(QStringLiteral("Connected to ") + path),
                 qPrintable(child<QLabel>(&w, "labelSerialPortStatus")->text()));

        child<QAction>(&w, "actionConnect")->trigger();
        QCOMPARE(w.linkRequest(), 0);
    }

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
