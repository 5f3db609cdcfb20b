// Replay of data logs and their export from the window: the read-outs show
// the log's values, nothing is written to any port meanwhile, the controls
// that would write say why they are off, and the end of a replay leaves the
// window disconnected.
#include "datalogs.h"
#include "logchoicedialog.h"
#include "replaybar.h"
#include "startup.h"
#include "windowfixture.h"
#include "worker.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolBar>

using standin::Protocol;

// Registering both enums with QMetaType lets QTest::addColumn and QFETCH carry them as data-driven
// columns.
Q_DECLARE_METATYPE(Protocol)
Q_DECLARE_METATYPE(datalog::LogKind)

namespace {

// Searches the whole window for a QLabel with this object name and returns an empty string when
// none exists, so a missing label fails the comparison instead of crashing.
QString textOf(MainWindow &w, const char *name)
{
    auto *label = w.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

// Returns nullptr when the window has no QAction child of that name.
QAction *actionOf(MainWindow &w, const char *name)
{
    return w.findChild<QAction *>(QLatin1String(name));
}

// The position the bar shows: "sample n of N".
qint64 shownPosition(MainWindow &w)
{
    const QString text = w.replayBar()->findChild<QLabel *>(QStringLiteral("labelPosition"))->text();
    // The second space-separated word is the sample number: "sample 42 of 3000" gives 42, and text
    // that does not parse as a number gives 0.
    return text.section(QLatin1Char(' '), 1, 1).toLongLong();
}

} // namespace

// Each test builds its own MainWindow, while the temporary directory holds every log, the window's
// files and the event log for the whole run.
class TestReplay : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started in init and stopped in cleanup, so modal boxes are answered during each test;
    // notADataLog also asks it for the title and text of a message box.
    ModalAnswers m_modals;

    // Returns an empty string if the file cannot be opened or is written short, so a caller can
    // check the path before replaying it.
    QString writeLog(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private Q_SLOTS:
    // Runs once before all tests: window files go to the temporary directory, the settings dialog
    // lists g_ports, and types and fonts are registered.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        keepWindowFilesIn(m_dir);
        SettingsDialog::setPortLister(&listedPorts);
        registerCrossThreadTypes();
        registerApplicationFonts();
    }

    // Runs before each test, so no test sees settings, event log lines or listed ports left by an
    // earlier one.
    void init()
    {
        programSettings().clear();
        QFile::remove(eventLogFile(m_dir));
        g_ports.clear();
        m_modals.start();
    }

    void cleanup()
    {
        m_modals.stop();
    }

    // Played at the recorded rate, the read-outs show one of the log's
    // samples, all fields of the same one, close behind the position shown.
    void readoutsShowTheLog_data()
    {
        // The kind decides which status label the test reads, serial or Ethernet.
        QTest::addColumn<datalog::LogKind>("kind");
        QTest::addColumn<Protocol>("protocol");
        QTest::newRow("serial BinaryData") << datalog::LogKind::Serial << Protocol::BinaryData;
        QTest::newRow("serial TSS1") << datalog::LogKind::Serial << Protocol::TSS1;
        QTest::newRow("Ethernet EulerB") << datalog::LogKind::Ethernet << Protocol::EulerB;
    }

    void readoutsShowTheLog()
    {
        QFETCH(datalog::LogKind, kind);
        QFETCH(Protocol, protocol);
        // The log has far more samples than the pause point, so position < count below shows the
        // pause landed before the end.
        const int count = 3000;
        const QString path = writeLog(QStringLiteral("trial.dat"), testlogs::logOf(kind, protocol, count));
        QVERIFY(!path.isEmpty());

        MainWindow w;
        w.show();
        w.replayFromCommandLine(path, QStringLiteral("auto"), testlogs::Rate);
        // The replay starts through the event loop, so its state is polled rather than read once.
        QTRY_VERIFY(w.isReplaying());
        QVERIFY(w.replayBar()->isVisible());
        QVERIFY(w.replayBar()->findChild<QLabel *>(QStringLiteral("labelPosition"))->text().endsWith(
            QStringLiteral(" of %1").arg(count)));
        // Waits up to 10 s until the replay is past sample 40, so the read-outs have been fed
        // samples before the pause.
        QTRY_VERIFY_WITH_TIMEOUT(shownPosition(w) > 40, 10000);
        w.replayBar()->findChild<QPushButton *>(QStringLiteral("pushButtonPause"))->click();
        QTest::qWait(300);
        // Two reads 300 ms apart must agree, which shows the pause stopped the position.
        const qint64 position = shownPosition(w);
        QVERIFY(position < count);
        QTest::qWait(300);
        QCOMPARE(shownPosition(w), position);
        // A serial log reports on the serial status label, an Ethernet log on the Ethernet one.
        const QString status = textOf(w, kind == datalog::LogKind::Serial ? "labelSerialPortStatus"
                                                                          : "labelEthernetStatus");
        QVERIFY2(status.contains(QStringLiteral("Replaying trial.dat : sample %1 of %2").arg(position).arg(count)),
                 qPrintable(status));

        const QString roll = textOf(w, "labelRoll");
        const QString pitch = textOf(w, "labelPitch");
        qint64 found = -1;
        // Searches backwards from the paused position and stops at the first sample whose
        // formatted roll and pitch both match, so the match is the nearest sample at or before the
        // position and both fields come from that one sample.
        for (qint64 n = position; n >= 0 && found < 0; --n) {
            const standin::Sample s = testlogs::sampleAt(int(n));
            if (roll == QStringLiteral("Roll  : ") + formatNumber(float(s.roll), 6, 2)
                && pitch == QStringLiteral("Pitch : ") + formatNumber(float(s.pitch), 6, 2))
                found = n;
        }
        // The matched sample must trail the shown position by fewer than 10: position 57 with
        // found 52 passes, found 47 fails.
        QVERIFY2(found >= 0 && position - found < 10, qPrintable(roll + QLatin1Char('|') + pitch));

        // The slider goes back: the position follows.
        QMetaObject::invokeMethod(w.replayBar(), "seekRequested", Q_ARG(qint64, 100));
        QTRY_COMPARE(shownPosition(w), qint64(100));
        // The replay is ended and awaited so the window leaves replay before it is destroyed.
        w.endReplay();
        QTRY_VERIFY(!w.isReplaying());
    }

    // Nothing reaches a port while a log plays: the controls that would
    // write are off and say why; the stand-in listed as the port hears nothing.
    void nothingIsWritten()
    {
        // The sensor is the only listed port, so any write from the window would appear in its
        // receivedLines.
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        // The space in the name checks that the reason in tooltips keeps the full file name.
        const QString path = writeLog(QStringLiteral("sea trial.dat"), testlogs::serialLog(Protocol::EM1000, 2000));

        MainWindow w;
        w.show();
        w.replayFromCommandLine(path, QStringLiteral("EM1000"), 0);
        QTRY_VERIFY(w.isReplaying());
        const QString why = QStringLiteral("Replaying sea trial.dat");
        // Each action must be off with exactly the reason as its tooltip, and is triggered anyway
        // so the final check on the sensor covers these paths too.
        for (const char *name : {"actionConnect", "actionEthernetConnect", "actionConfigure", "actionDataLogging",
                                 "actionReplayDataLog"}) {
            QAction *action = actionOf(w, name);
            QVERIFY2(!action->isEnabled(), name);
            QCOMPARE(action->toolTip(), why);
            action->trigger();
        }
        // This tooltip only has to contain the reason, not equal it.
        QVERIFY(!actionOf(w, "actionReadSettings")->isEnabled());
        QVERIFY(actionOf(w, "actionReadSettings")->toolTip().contains(why));
        // Every button is clicked even though it is disabled, for the same final check.
        for (const char *name : {"pushButtonSendCmd", "pushButtonApplyChangesIMU", "pushButtonApplyProtocol",
                                 "pushButtonApplyChangesIMUOutputSettings", "pushButtonApplyChangesEthernet"}) {
            auto *button = w.findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(!button->isEnabled(), name);
            QCOMPARE(button->toolTip(), why);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        w.replayBar()->findChild<QComboBox *>(QStringLiteral("comboBoxSpeed"))->setCurrentIndex(3);
        // Waits for the last of the 2000 samples, so the whole log has played before the port
        // checks.
        QTRY_VERIFY_WITH_TIMEOUT(shownPosition(w) == 2000, 20000);
        // callInThread runs the query on the worker's thread, so the worker's state is read there.
        QVERIFY(!callInThread(w.worker(), [&] { return w.worker()->isSerialConnected(); }));
        QCOMPARE(callInThread(w.worker(), [&] { return w.worker()->linkMode(); }), 0u);
        // The short wait lets any late write reach the sensor before its lines are read.
        QTest::qWait(200);
        QVERIFY(sensor.receivedLines().isEmpty());
    }

    // A log played to its end shows its last values as the last, not as a
    // stream that goes on; a seek back plays on.
    void endOfTheLogIsShown()
    {
        const QString path = writeLog(QStringLiteral("short.dat"), testlogs::serialLog(Protocol::EM1000, 300));
        MainWindow w;
        w.show();
        w.replayFromCommandLine(path, QStringLiteral("EM1000"), 0);
        QTRY_VERIFY(w.isReplaying());
        auto *pause = w.replayBar()->findChild<QPushButton *>(QStringLiteral("pushButtonPause"));
        w.replayBar()->findChild<QComboBox *>(QStringLiteral("comboBoxSpeed"))->setCurrentIndex(3);
        // 300 is the last sample of this log, so the replay has reached its end.
        QTRY_VERIFY_WITH_TIMEOUT(shownPosition(w) == 300, 20000);
        QTRY_VERIFY(textOf(w, "labelSerialPortStatus").contains(QStringLiteral("end of the log, sample 300 of 300")));
        // At the end the pause button is off, and every read-out is off with a tooltip naming the
        // finished log.
        QVERIFY(!pause->isEnabled());
        for (QWidget *readout : w.readouts())
            QVERIFY(!readout->isEnabled() && readout->toolTip().startsWith(QStringLiteral("End of short.dat")));

        w.replayBar()->findChild<QComboBox *>(QStringLiteral("comboBoxSpeed"))->setCurrentIndex(0);
        // Seeking back to sample 100 must resume playing: the position drops below 300, pause is
        // enabled again, and no read-out keeps an "End of" tooltip.
        QMetaObject::invokeMethod(w.replayBar(), "seekRequested", Q_ARG(qint64, 100));
        QTRY_VERIFY(shownPosition(w) < 300);
        QVERIFY(pause->isEnabled());
        for (QWidget *readout : w.readouts())
            QVERIFY(readout->toolTip().isEmpty() || !readout->toolTip().startsWith(QStringLiteral("End of")));
        w.endReplay();
        QTRY_VERIFY(!w.isReplaying());
    }

    // Escape ends a replay: the window is disconnected again, its controls
    // as they were, the data log that ran before the replay stays off, and
    // the event log holds the replay's start and end.
    void endingReturnsToDisconnected()
    {
        const QString path = writeLog(QStringLiteral("harbour.dat"), testlogs::serialLog(Protocol::BinaryData, 500));
        // QFileInfo reports size 0 for a missing file too, so the check at the end passes whether
        // the recording is empty or was never created.
        const QString record = m_dir.filePath(QStringLiteral("record.dat"));
        MainWindow w;
        w.show();
        // Kept so that, after the replay, the tooltip can be shown to be restored rather than left
        // holding the reason.
        const QString connectTip = actionOf(w, "actionConnect")->toolTip();
        // Data logging runs; the replay stops it and records nothing.
        w.userSettings()->fileName = record;
        actionOf(w, "actionDataLogging")->trigger();
        // Logging runs in the worker, so its state is polled on the worker's thread.
        QTRY_VERIFY(callInThread(w.worker(), [&] { return w.worker()->isLogging(); }));

        w.replayFromCommandLine(path, QString(), 0);
        QTRY_VERIFY(w.isReplaying());
        // Starting the replay must turn logging off and uncheck its action.
        QTRY_VERIFY(!callInThread(w.worker(), [&] { return w.worker()->isLogging(); }));
        QVERIFY(!actionOf(w, "actionDataLogging")->isChecked());
        // At least one sample is shown before Escape, so the replay is ended while it is playing.
        QTRY_VERIFY(shownPosition(w) > 0);
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY(!w.isReplaying());
        QVERIFY(!w.replayBar()->isVisible());
        // After the end the status reads Disconnected, the read-outs show NA, and both connect and
        // replay actions are enabled again.
        QCOMPARE(textOf(w, "labelSerialPortStatus"), QStringLiteral("Disconnected"));
        QCOMPARE(textOf(w, "labelRoll"), QStringLiteral("Roll  : NA"));
        QVERIFY(actionOf(w, "actionConnect")->isEnabled());
        QCOMPARE(actionOf(w, "actionConnect")->toolTip(), connectTip);
        QVERIFY(actionOf(w, "actionReplayDataLog")->isEnabled());
        QCOMPARE(QFileInfo(record).size(), 0);

        // The event log was deleted in init, so these lines come from this test's replay; each
        // names the full path.
        const QStringList log = eventLogLines(m_dir);
        QVERIFY(hasLineStartingWith(log, QStringLiteral("msg Info : From main : replay started : ") + path));
        QVERIFY(hasLineStartingWith(log, QStringLiteral("msg Info : From main : replay ended : ") + path));
    }

    // A file that is no data log gets a box and no replay.
    void notADataLog()
    {
        const QString path = writeLog(QStringLiteral("noise.dat"), testlogs::noise(100000, 7));
        MainWindow w;
        w.show();
        QString title, text;
        // The next message box is answered and its title and text are captured into these strings.
        m_modals.answerMessageBox(&title, &text);
        w.replayFromCommandLine(path, QString(), 0);
        // The text is already set when replayFromCommandLine returns, so the box is shown within
        // that call.
        QCOMPARE(text, QStringLiteral("noise.dat: it is not a data log: no output protocol decodes it"));
        QVERIFY(!w.isReplaying());
        // A second check after 200 ms catches a replay started later through the event loop.
        QTest::qWait(200);
        QVERIFY(!w.isReplaying());
    }

    // The choices asked for before an export or a replay start as detection
    // found them; a Custom layout cannot be taken without its format.
    void choicesPrefilled()
    {
        QByteArray bytes = testlogs::serialLog(Protocol::EM3000, 300);
        const QString path = writeLog(QStringLiteral("em.dat"), bytes);
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // With empty options, prepareExport detects the log's protocol and rate, which the dialog
        // is built from.
        const datalog::ExportResult detected = datalog::prepareExport(log, {});
        QCOMPARE(detected.status, datalog::ExportResult::Written);

        LogChoiceDialog dialog(path, detected);
        auto *protocol = dialog.findChild<QComboBox *>(QStringLiteral("comboBoxProtocol"));
        auto *frequency = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxFrequency"));
        auto *format = dialog.findChild<QLineEdit *>(QStringLiteral("lineEditCustomFormat"));
        auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        // The dialog starts with the detected protocol and rate, OK enabled and the custom format
        // field off.
        QCOMPARE(protocol->currentText(), QStringLiteral("EM3000"));
        QCOMPARE(frequency->value(), double(testlogs::Rate));
        QVERIFY(ok->isEnabled());
        QVERIFY(!format->isEnabled());
        QCOMPARE(dialog.protocol()->value, quint32(ProtoEM3000));

        // Choosing Custom enables the format field and disables OK until a format is entered; the
        // text C0E0 yields the value 0xC0E00000.
        protocol->setCurrentText(QStringLiteral("Custom"));
        QVERIFY(format->isEnabled());
        QVERIFY(!ok->isEnabled());
        format->setText(QStringLiteral("C0E0"));
        QVERIFY(ok->isEnabled());
        QCOMPARE(dialog.protocol()->value, 0xC0E00000u);
    }

    // The window's export writes what the command line writes; a cancelled
    // one leaves no file, not even half of one.
    void exportFromTheWindow()
    {
        const QByteArray bytes = testlogs::serialLog(Protocol::PRDID, 400);
        const QString path = writeLog(QStringLiteral("prdid.dat"), bytes);
        const QString csvPath = m_dir.filePath(QStringLiteral("prdid.csv"));
        MainWindow w;
        w.show();
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const datalog::ExportResult prepared = datalog::prepareExport(log, {});
        QCOMPARE(prepared.status, datalog::ExportResult::Written);

        // The window's export takes the same prepared result the command line uses.
        const datalog::ExportResult written = w.exportDataLog(path, csvPath, prepared);
        QCOMPARE(written.status, datalog::ExportResult::Written);
        QCOMPARE(written.samples, qint64(400));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Row 0 is the header and row n+1 holds sample n, so row 400 is the last sample, 399, with
        // values at two decimals.
        const QList<QByteArray> rows = csv.readAll().split('\n');
        QCOMPARE(rows.first(), QByteArray("sample,time_s,roll,pitch,yaw"));
        const standin::Sample s = testlogs::sampleAt(399);
        QCOMPARE(rows.at(400), "399,7.98," + QByteArray::number(s.roll, 'f', 2) + ','
                                   + QByteArray::number(s.pitch, 'f', 2) + ',' + QByteArray::number(s.yaw, 'f', 2));
        csv.close();
        // Removed so the cancelled export's check that no file exists starts clean.
        QVERIFY(QFile::remove(csvPath));

        // A long log, cancelled as soon as the progress shows.
        QByteArray big;
        const QByteArray piece = testlogs::serialLog(Protocol::BinaryData, 2000);
        // The 2000-sample log is repeated up to at least 40 MiB so the export runs long enough for
        // its progress dialog to appear.
        while (big.size() < 40 * 1024 * 1024)
            big += piece;
        const QString bigPath = writeLog(QStringLiteral("long.dat"), big);
        QFile bigLog(bigPath);
        QVERIFY(bigLog.open(QIODevice::ReadOnly));
        const datalog::ExportResult bigPrepared = datalog::prepareExport(bigLog, {});
        bool progressSeen = false;
        // Fires after 50 ms while exportDataLog is still running, finds the progress dialog's
        // button, records whether it reads Cancel, and clicks it.
        QTimer::singleShot(50, m_modals.context(), [&] {
            auto *progress = w.findChild<QProgressDialog *>();
            auto *cancel = progress ? progress->findChild<QPushButton *>() : nullptr;
            progressSeen = cancel && cancel->text() == QStringLiteral("Cancel");
            if (cancel)
                cancel->click();
        });
        const datalog::ExportResult cancelled = w.exportDataLog(bigPath, csvPath, bigPrepared);
        QVERIFY(progressSeen);
        QCOMPARE(cancelled.status, datalog::ExportResult::Cancelled);
        // Neither the CSV nor any leftover whose name starts with prdid.csv may remain after a
        // cancel.
        QVERIFY(!QFile::exists(csvPath));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("prdid.csv*")}), QStringList());
    }
};

// Creates the QApplication and runs the private slots with init and cleanup around each test.
QTEST_MAIN(TestReplay)
#include "tst_replay.moc"
