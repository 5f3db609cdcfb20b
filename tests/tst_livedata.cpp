// The main window's live side against the worker thread and the stand-in
// sensor on a pseudo-terminal: the read-outs and instrument values per
// sample, the console under a real stream, halt and the command line, the
// status strip, the event log of a whole run, and data logging byte for byte.
#include "common.h"
#include "console.h"
#include "decode.h"
#include "dialogchart.h"
#include "frames.h"
#include "mainwindow.h"
#include "rasterwindow.h"
#include "settingsdialog.h"
#include "standinsensor.h"
#include "startup.h"
#include "windowfixture.h"
#include "worker.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QTestEventLoop>
#include <QTextBlock>
#include <QTimer>
#include <QtEndian>

#include <qcustomplot.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <utility>

using standin::Protocol;
Q_DECLARE_METATYPE(standin::Protocol)

namespace {

// Colour of the first console fragment holding the text; invalid when none does.
QColor colourOf(const Console *console, const QString &text)
{
    for (QTextBlock b = console->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat().foreground().color();
    return QColor();
}

QByteArray protocolWordOf(quint32 value)
{
    QByteArray word(4, '\0');
    qToBigEndian(value, word.data());
    return word;
}

const char *const readoutNames[] = {"labelRoll",      "labelPitch",     "labelYaw", "labelRollRate", "labelPitchRate",
                                    "labelYawRate", "labelAx", "labelAy",  "labelAz"};

// What the window showed right after one sample reached it.
struct Shown
{
    OutputDataType sample;
    OutputProtocolType record;
    QStringList readouts; // in the order of readoutNames
    double heave = 0.0;
    double heading = 0.0;
    float roll = 0.0f;
    float pitch = 0.0f;
    QList<int> plotted; // points of the first curve of each of the four charts
};

const char *const chartNames[] = {"linearDataPlot", "linearAccDataPlot", "angularDataPlot", "angularRateDataPlot"};

// The instrument window's picture as it would be painted now.
QImage pictureOf(const RasterWindow &window)
{
    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const_cast<RasterWindow &>(window).drawPicture(&painter);
    return image;
}

// No colour anywhere: every pixel a shade of grey (text edges allowed a little).
bool isGrey(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 8)
                return false;
        }
    return true;
}

} // namespace

class TestLiveData : public QObject
{
    Q_OBJECT

private:
    // Connects the window to the stand-in and waits for the read pass to end
    // and its last answer to arrive, so that nothing is on its way any more.
    static bool connectAndRead(MainWindow &w)
    {
        child<QAction>(&w, "actionConnect")->trigger();
        if (!QTest::qWaitFor([&w] { return child<QPushButton>(&w, "pushButtonSendCmd")->isEnabled(); }, 15000))
            return false;
        return QTest::qWaitFor([&w] { return w.console()->toPlainText().contains(QStringLiteral("$appv#")); }, 5000);
    }

    // Runs a real event loop until done() holds. Unlike QTRY_*, which sleeps
    // between its looks, it lets millisecond timers (a 500 Hz stream) run on time.
    static bool runUntil(const std::function<bool()> &done, int timeoutMs)
    {
        QTestEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.exitLoop();
        });
        poll.start(20);
        loop.enterLoopMSecs(timeoutMs);
        return done();
    }

    static void sendCommand(MainWindow &w, const QString &command)
    {
        child<QLineEdit>(&w, "lineEditCommand")->setText(command);
        child<QPushButton>(&w, "pushButtonSendCmd")->click();
    }

    // Collects every byte the stand-in puts on the line from now on.
    void recordBytesSent(StandinSensor &sensor, QByteArray *sent)
    {
        connect(&sensor, &StandinSensor::bytesSent, m_modals.context(), [sent](const QByteArray &b) { *sent += b; });
    }

    // Records what the window shows after each sample. The worker's signal
    // reaches this receiver queued, right after the window's own slot ran for
    // the same sample, so every record is the window's state for that sample.
    void recordShown(MainWindow &w, QList<Shown> *shown)
    {
        connect(w.worker(), &Worker::signalDispalyOutputData, m_modals.context(),
                [&w, shown](OutputDataType sample, OutputProtocolType record) {
                    Shown s{sample, record, {}, 0.0, 0.0, 0.0f, 0.0f, {}};
                    for (const char *name : readoutNames)
                        s.readouts << child<QLabel>(&w, name)->text();
                    s.heave = child<QLCDNumber>(&w, "lcdNumberHeave")->value();
                    s.heading = w.compassWindow().mHeading;
                    s.roll = w.attitudeWindow().mRoll;
                    s.pitch = w.attitudeWindow().mPitch;
                    for (const char *name : chartNames)
                        s.plotted << child<QCustomPlot>(w.chartDialog(), name)->graph(0)->dataCount();
                    shown->append(s);
                });
    }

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
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect|connectSlotsByName")));
        programSettings().clear();
        QFile::remove(eventLogFile(m_dir));
        g_ports.clear();
        m_modals.start();
    }

    void cleanup()
    {
        m_modals.stop();
    }

    // Read-outs and instrument values under a stream of each kind of record:
    // a predefined protocol fills the read-outs by its field bits, a record
    // value of FFFFFFFF resets them, a Custom layout leaves them alone.
    void readouts_data()
    {
        enum { Fill, Reset, Keep };
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QByteArray>("customFormat");
        QTest::addColumn<int>("effect");
        QTest::addColumn<QStringList>("filled"); // read-outs (and "heave") that show a value

        const QStringList all = {"heave",          "labelRoll",    "labelPitch", "labelYaw", "labelRollRate",
                                 "labelPitchRate", "labelYawRate", "labelAx",    "labelAy",  "labelAz"};
        QTest::newRow("BinaryData") << Protocol::BinaryData << QByteArray() << int(Fill) << all;
        QTest::newRow("TSS1") << Protocol::TSS1 << QByteArray() << int(Fill)
                              << QStringList{"heave", "labelRoll", "labelPitch"};
        QTest::newRow("Custom") << Protocol::Custom << QByteArray::fromHex("E2180000") << int(Keep) << QStringList();
        QTest::newRow("record FFFFFFFF") << Protocol::Custom << QByteArray::fromHex("FFFFFFFF") << int(Reset)
                                         << QStringList();
    }

    void readouts()
    {
        enum { Fill, Reset, Keep };
        QFETCH(Protocol, protocol);
        QFETCH(QByteArray, customFormat);
        QFETCH(int, effect);
        QFETCH(QStringList, filled);

        StandinSensor sensor;
        QVERIFY(sensor.start());
        if (protocol == Protocol::Custom) {
            sensor.setCustomLayout(customFormat, QStringLiteral("$PVXL"));
            sensor.setProtocolWord(0, customFormat);
        } else {
            sensor.setProtocolWord(0, protocolWordOf(standin::protocolValue(protocol)));
        }
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        QVERIFY(connectAndRead(w));

        // A known state to compare against: every read-out and instrument set.
        OutputDataType preset;
        for (int i = 0; i < OutputDataType::Size; ++i)
            preset[i] = QStringLiteral("%1.25").arg(i + 1);
        unsigned char allFields[4] = {0xFF, 0xE0, 0, 0};
        w.updateDataDisplay(preset, allFields);
        QStringList presetTexts;
        for (const char *name : readoutNames)
            presetTexts << child<QLabel>(&w, name)->text();
        QCOMPARE(presetTexts.first(), QStringLiteral("Roll  : 1.25"));
        QCOMPARE(presetTexts.at(2), QStringLiteral("Yaw   : 3.25"));

        // The charts draw every curve while their dialog is open.
        for (QCheckBox *curve : w.chartDialog()->findChildren<QCheckBox *>())
            curve->setChecked(true);
        child<QAction>(&w, "actionChartViewer")->trigger();

        QList<Shown> shown;
        recordShown(w, &shown);
        sensor.startStream(protocol, 50);
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 6, 10000);
        sensor.stopStream();

        const char *const captions[] = {"Roll  : ", "Pitch : ", "Yaw   : ", "Roll  : ", "Pitch : ",
                                        "Yaw   : ", "Ax : ",    "Ay : ",    "Az : "};
        const int fields[] = {OutputDataType::Roll,     OutputDataType::Pitch,     OutputDataType::Yaw,
                              OutputDataType::RollRate, OutputDataType::PitchRate, OutputDataType::YawRate,
                              OutputDataType::AccX,     OutputDataType::AccY,      OutputDataType::AccZ};
        const QStringList resetTexts = {"Roll  : NA", "Pitch : NA", "Yaw  : NA", "Roll  : NA", "Pitch : NA",
                                        "Yaw  : NA",  "Ax : NA",    "Ay : NA",   "Az : NA"};
        for (int n = 0; n < shown.size(); ++n) {
            const Shown &s = shown.at(n);
            // Every sample reaches all four charts, whatever its record; the
            // first curve of each (Ax, heave, roll, roll rate) takes a point
            // only when the record's field bits say the field is carried.
            const bool carried[] = {(s.record.dataFlg[1] & 0x80) != 0, (s.record.dataFlg[0] & 0x02) != 0,
                                    (s.record.dataFlg[0] & 0x80) != 0, (s.record.dataFlg[0] & 0x10) != 0};
            for (int chart = 0; chart < 4; ++chart)
                QCOMPARE(s.plotted.at(chart), carried[chart] ? n + 1 : 0);
            if (effect == Fill)
                QCOMPARE(QList<bool>(std::begin(carried), std::end(carried)),
                         (QList<bool>{filled.contains(QLatin1String("labelAx")), filled.contains(QLatin1String("heave")),
                                      true, filled.contains(QLatin1String("labelRollRate"))}));
            if (effect == Keep) {
                QVERIFY(!s.sample[OutputDataType::Roll].isEmpty());
                QVERIFY(s.record.value > 21 && s.record.value < 0xFFFFFFF0u);
                QCOMPARE(s.readouts, presetTexts);
                QCOMPARE(s.heave, 12.25);
            } else if (effect == Reset) {
                QCOMPARE(s.record.value, 0xFFFFFFFFu);
                QCOMPARE(s.readouts, resetTexts);
                QCOMPARE(s.heave, 88.88);
            } else {
                QVERIFY(!s.sample[OutputDataType::Roll].isEmpty());
                QCOMPARE(s.record.value, standin::protocolValue(protocol));
                for (int i = 0; i < 9; ++i) {
                    const bool has = filled.contains(QLatin1String(readoutNames[i]));
                    QCOMPARE(s.readouts.at(i), QLatin1String(captions[i])
                                                   + (has ? s.sample[fields[i]] : QStringLiteral("NA")));
                }
                if (filled.contains(QLatin1String("heave")))
                    QCOMPARE(s.heave, s.sample[OutputDataType::Heave].toDouble());
                else
                    QCOMPARE(s.heave, 88.88);
            }
            // The instruments follow every predefined sample, whatever its fields.
            const bool follows = effect == Fill;
            QCOMPARE(s.heading, follows ? s.sample[OutputDataType::Yaw].toDouble() : 3.25);
            QCOMPARE(s.roll, follows ? float(s.sample[OutputDataType::Roll].toDouble()) : 1.25f);
            QCOMPARE(s.pitch, follows ? float(s.sample[OutputDataType::Pitch].toDouble()) : 2.25f);
        }
    }

    // The console under a real link: answers green, device error lines red,
    // output lines yellow, never more than 64 blocks; halt freezes the console
    // and keeps typed commands off the line until it is released.
    // The read-outs keep a fixed size between samples so that a new value does
    // not lay out the whole window; a longer value must still show in full,
    // and the text must stay where it stood, in a font that can still be read.
    // A value out of all reason (1e36 written out in full) changes neither the
    // read-outs' size nor the window nor the heave display, and the next normal
    // value looks as before it. One too long for a readable font is never cut
    // at the edge into another number: it is written in exponent form, as the
    // same number.
    void readoutsShowWholeText()
    {
        MainWindow w;
        w.resize(900, 560);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        child<QTabWidget>(&w, "tabWidget")->setCurrentWidget(child<QWidget>(&w, "tabData"));
        unsigned char allFields[4] = {0xFF, 0xE0, 0, 0};
        auto *heave = child<QLCDNumber>(&w, "lcdNumberHeave");
        QMap<QString, QRect> placeOf;
        QMap<QString, QFont> fontOf;
        QRect heavePlace;
        const QSize windowSize = w.size();
        const QString absurd = formatNumber(1e36, 6, 2);
        QVERIFY(absurd.size() > 36);
        for (const QString &value : {QStringLiteral("+1.5"), QStringLiteral("-123456.7890123"), absurd,
                                     QStringLiteral("0"), QString(200, u'9'), QStringLiteral("+01.25")}) {
            OutputDataType sample;
            for (int i = 0; i < OutputDataType::Size; ++i)
                sample[i] = value;
            w.updateDataDisplay(sample, allFields);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const bool normal = value.size() <= 6;
            for (const char *name : readoutNames) {
                auto *label = child<QLabel>(&w, name);
                QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                         name);
                QVERIFY2(label->font().pointSizeF() >= 9.0, qPrintable(QString::number(label->font().pointSizeF())));
                if (value.size() < 30) {
                    QVERIFY2(label->text().endsWith(value), name);
                } else {
                    const QString shown = label->text().section(QLatin1String(": "), 1);
                    QVERIFY2(shown.contains(QLatin1String("e+")), qPrintable(label->text()));
                    QVERIFY2(qFuzzyCompare(shown.toDouble(), value.toDouble()), qPrintable(label->text()));
                }
                const QRect place(label->mapTo(&w, QPoint(0, 0)), label->size());
                QCOMPARE(placeOf.value(QLatin1String(name), place), place);
                placeOf.insert(QLatin1String(name), place);
                if (normal) {
                    QCOMPARE(fontOf.value(QLatin1String(name), label->font()), label->font());
                    fontOf.insert(QLatin1String(name), label->font());
                }
            }
            const QRect heaveNow(heave->mapTo(&w, QPoint(0, 0)), heave->size());
            QCOMPARE(heavePlace.isNull() ? heaveNow : heavePlace, heaveNow);
            heavePlace = heaveNow;
            QCOMPARE(w.size(), windowSize);
        }
    }

    // The heave display has five digit cells: a value that does not fit shows
    // with fewer decimals or as an overload mark, never as its first digits
    // (-123456.789 as "-1234"). Compared as seen: the display against one that
    // shows the expected text.
    void heaveDisplayNeverShowsAnotherNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "-1.234" << "-1.234";
        QTest::newRow("fits with its sign") << "+0.123" << "+0.123";
        QTest::newRow("fewer decimals") << "-12.346" << "-12.35";
        QTest::newRow("no decimals") << "99999.4" << "99999";
        QTest::newRow("whole part too long") << "-123456.789" << "-OL";
        QTest::newRow("far too long") << "-290500000.000" << "-OL";
        QTest::newRow("rounds up past the cells") << "99999.6" << "OL";
        QTest::newRow("positive too long") << "123456.789" << "OL";
        QTest::newRow("infinite") << "-inf" << "-OL";
        QTest::newRow("no number") << "nan" << "Err";
    }

    void heaveDisplayNeverShowsAnotherNumber()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        child<QTabWidget>(&w, "tabWidget")->setCurrentWidget(child<QWidget>(&w, "tabData"));
        OutputDataType sample;
        sample[OutputDataType::Heave] = value;
        unsigned char heaveOnly[4] = {0x02, 0, 0, 0};
        w.updateDataDisplay(sample, heaveOnly);

        auto *heave = child<QLCDNumber>(&w, "lcdNumberHeave");
        QLCDNumber expected;
        expected.setDigitCount(heave->digitCount());
        expected.setSmallDecimalPoint(heave->smallDecimalPoint());
        expected.setSegmentStyle(heave->segmentStyle());
        expected.setFrameShape(heave->frameShape());
        expected.setPalette(heave->palette());
        expected.setAutoFillBackground(heave->autoFillBackground());
        expected.setFixedSize(heave->size());
        expected.display(shown);
        QCOMPARE(heave->grab().toImage(), expected.grab().toImage());
        // What the display could not show is in its tooltip.
        QCOMPARE(heave->toolTip(), shown == value ? QString() : value);
    }

    // A new sample repaints the read-outs alone, and they look as they would
    // drawn over their boxes.
    void readoutsRepaintAlone()
    {
        struct PaintLog : QObject
        {
            QStringList painted;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    painted << o->objectName();
                return false;
            }
        } log;
        qApp->installEventFilter(&log);

        MainWindow w;
        w.resize(900, 560);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *tabs = child<QTabWidget>(&w, "tabWidget");
        tabs->setCurrentWidget(child<QWidget>(&w, "tabData"));
        unsigned char allFields[4] = {0xFF, 0xE0, 0, 0};
        OutputDataType sample;
        for (int i = 0; i < OutputDataType::Size; ++i)
            sample[i] = QStringLiteral("-12.34");
        log.painted.clear();
        w.updateDataDisplay(sample, allFields);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The first sample's repaint, and the layouts and repaints it posts
        // in turn, all run before the posted queue is empty.
        QTRY_VERIFY(log.painted.contains(QStringLiteral("labelRoll")));
        QCoreApplication::sendPostedEvents();

        // Grabbed from the window, so that everything beneath the read-outs is drawn.
        QWidget *page = child<QWidget>(&w, "tabData");
        auto grabPage = [&] { return w.grab(QRect(page->mapTo(&w, QPoint(0, 0)), page->size())).toImage(); };
        const QImage opaque = grabPage();
        const QList<QWidget *> readouts = w.readouts();
        QVERIFY(readouts.first()->autoFillBackground());
        for (QWidget *r : readouts)
            r->setAutoFillBackground(false);
        const QImage seeThrough = grabPage();
        for (QWidget *r : readouts)
            r->setAutoFillBackground(true);
        QCOMPARE(opaque, seeThrough);
        QCoreApplication::sendPostedEvents(); // the repaints the switches above asked for

        // From here on only the new sample's repaint and what it posts.
        log.painted.clear();
        for (int i = 0; i < OutputDataType::Size; ++i)
            sample[i] = QStringLiteral("56.78");
        w.updateDataDisplay(sample, allFields);
        QTRY_VERIFY(log.painted.contains(QStringLiteral("labelRoll")));
        QCoreApplication::sendPostedEvents();
        qApp->removeEventFilter(&log);
        for (const QString &name : std::as_const(log.painted))
            QVERIFY2(name.startsWith(QLatin1String("label")) || name == QLatin1String("lcdNumberHeave"),
                     qPrintable(name));
    }

    void consoleLive()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setProtocolWord(0, protocolWordOf(standin::protocolValue(Protocol::TSS1)));
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        QVERIFY(connectAndRead(w));
        Console *console = w.console();
        QCOMPARE(colourOf(console, QStringLiteral("$srn#XJV312611180042")), QColor(Qt::green));

        sendCommand(w, QStringLiteral("$bogus#"));
        QTRY_VERIFY(console->toPlainText().contains(QString::fromLatin1(StandinSensor::DeviceErrorLine)));
        QCOMPARE(colourOf(console, QString::fromLatin1(StandinSensor::DeviceErrorLine)), QColor(Qt::red));
        QCOMPARE(sensor.receivedLines().constLast(), QByteArray("$bogus#"));
        // The command line keeps its text for the next send.
        QCOMPARE(child<QLineEdit>(&w, "lineEditCommand")->text(), QStringLiteral("$bogus#"));
        // Enter sends as the button does; an empty command is not sent.
        auto *command = child<QLineEdit>(&w, "lineEditCommand");
        command->setText(QStringLiteral("$getpid#"));
        QTest::keyClick(command, Qt::Key_Return);
        QTRY_COMPARE(sensor.receivedLines().constLast(), QByteArray("$getpid#"));
        sensor.clearReceived();
        for (const QString &blank : {QString(), QStringLiteral("   ")}) {
            command->setText(blank);
            QTest::keyClick(command, Qt::Key_Return);
            child<QPushButton>(&w, "pushButtonSendCmd")->click();
        }
        sendCommand(w, QStringLiteral("$getfrq#"));
        QTRY_COMPARE(sensor.receivedLines(), QList<QByteArray>{QByteArray("$getfrq#")});

        QList<Shown> shown;
        recordShown(w, &shown);
        sensor.startStream(Protocol::TSS1, 200);
        QTRY_VERIFY_WITH_TIMEOUT(sensor.samplesStreamed() >= 150 && shown.size() >= 3, 10000);
        QCOMPARE(console->document()->blockCount(), Console::MaximumBlocks);
        QVERIFY(!console->toPlainText().contains(QStringLiteral("$srn#"))); // scrolled out at the top
        const QString lastLine = console->document()->lastBlock().previous().text();
        QVERIFY2(lastLine.startsWith(QLatin1Char(':')), qPrintable(lastLine));
        QCOMPARE(colourOf(console, lastLine), QColor(Qt::yellow));

        // Halted: nothing more shows, the typed command never reaches the sensor.
        QSignalSpy halted(&w, &MainWindow::signalConsoleHalt);
        child<QAction>(&w, "actionHaltSerialPort")->trigger();
        QCOMPARE(halted.count(), 1);
        QCOMPARE(halted.first().first().toBool(), true);
        QVERIFY(console->isHalted());
        // The button says so rather than take a command that would vanish.
        auto *send = child<QPushButton>(&w, "pushButtonSendCmd");
        QVERIFY(!send->isEnabled());
        QVERIFY(!send->toolTip().isEmpty());
        const QString frozen = console->toPlainText();
        sensor.clearReceived();
        sendCommand(w, QStringLiteral("$getfrq#"));
        // Samples still flow to the read-outs: by the third one after the send
        // the worker has long handled (and refused) the command.
        const int before = int(shown.size());
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= before + 3, 10000);
        QCOMPARE(console->toPlainText(), frozen);
        QVERIFY(sensor.receivedLines().isEmpty());

        // Released: both come back. Clearing leaves the halt state alone.
        child<QAction>(&w, "actionHaltSerialPort")->trigger();
        QVERIFY(!console->isHalted());
        QVERIFY(send->isEnabled());
        child<QAction>(&w, "actionClear")->trigger();
        QVERIFY(console->toPlainText().isEmpty());
        sendCommand(w, QStringLiteral("$getfrq#"));
        QTRY_COMPARE(sensor.receivedLines(), QList<QByteArray>{"$getfrq#"});
        QTRY_VERIFY(console->toPlainText().contains(QStringLiteral("$frq#200")));
        sensor.stopStream();
    }

    // Device error lines during auto-detection stay out of the console (a
    // probe at a wrong speed gives only noise); after it they show in red.
    void consoleErrorsWhileDetecting()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setInterleavedLines({"probe noise error"});
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();

        QString shownDuringDetection;
        m_modals.answer([&](QWidget *modal) {
            if (modal->inherits("DialogAutoDetect")) {
                shownDuringDetection = w.console()->toPlainText();
                modal->close();
                return true;
            }
            return false;
        });
        const QList<QString> candidates = {portNameOf(sensor)};
        QMetaObject::invokeMethod(w.worker(), "setAutoDetect", Q_ARG(QList<QString>, candidates), Q_ARG(int, 8));
        QTRY_VERIFY_WITH_TIMEOUT(!shownDuringDetection.isEmpty(), 30000);
        QVERIFY2(shownDuringDetection.contains(QStringLiteral("$srn#")), qPrintable(shownDuringDetection));
        QVERIFY(!shownDuringDetection.contains(QStringLiteral("probe noise error")));

        QVERIFY(connectAndRead(w));
        QCOMPARE(colourOf(w.console(), QStringLiteral("probe noise error")), QColor(Qt::red));
    }

    // Detection leaves the worker unhalted, so a halted console is released
    // with it, not left showing a halt that no longer holds.
    void detectionReleasesHalt()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        auto *halt = child<QAction>(&w, "actionHaltSerialPort");
        halt->trigger();
        QVERIFY(w.console()->isHalted());

        bool asked = false;
        m_modals.answer([&](QWidget *modal) {
            if (!modal->inherits("DialogAutoDetect"))
                return false;
            asked = true;
            modal->close();
            return true;
        });
        const QList<QString> candidates = {portNameOf(sensor)};
        QMetaObject::invokeMethod(w.worker(), "setAutoDetect", Q_ARG(QList<QString>, candidates), Q_ARG(int, 8));
        QTRY_VERIFY_WITH_TIMEOUT(asked, 30000);
        QVERIFY(!halt->isChecked());
        QVERIFY(!w.console()->isHalted());
    }

    // Status texts as the worker sends them: LED, tooltip and link LED.
    void statusTexts_data()
    {
        QTest::addColumn<bool>("ethernet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("led");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("linkLed"); // empty: not touched
        QTest::newRow("serial disconnected") << false << "Disconnected" << ":/images/red-led.png"
                                             << "Connect to serial port" << QString();
        QTest::newRow("serial connected") << false << "Connected to pts/4 : 115200, 8, None, 1, None"
                                          << ":/images/green-led.png" << "Disconnect serial port" << QString();
        QTest::newRow("serial open error") << false << "Open error" << ":/images/orange-led.png"
                                           << "Disconnect serial port" << QString();
        QTest::newRow("ethernet connected") << true << "Connected" << ":/images/green-led.png"
                                            << "Disconnect Ethernet" << ":/images/green-led.png";
        QTest::newRow("ethernet reset") << true << "Reset Conecction" << ":/images/orange-led.png"
                                        << "Disconnect Ethernet" << ":/images/gray-led.png";
        QTest::newRow("ethernet disconnected") << true << "Disconnected" << ":/images/red-led.png"
                                               << "Connect Ethernet" << ":/images/gray-led.png";
    }

    void statusTexts()
    {
        QFETCH(bool, ethernet);
        QFETCH(QString, text);
        QFETCH(QString, led);
        QFETCH(QString, tooltip);
        QFETCH(QString, linkLed);

        MainWindow w;
        auto *link = child<QLabel>(&w, "labelLinkStatus");
        // The link LED starts in the state the text must change (or, for the serial link, keep).
        QMetaObject::invokeMethod(&w, "setLinkStatus", Q_ARG(int, linkLed.contains(QLatin1String("green")) ? 0 : 1));
        const QImage linkBefore = link->pixmap().toImage();
        QMetaObject::invokeMethod(&w, ethernet ? "showEthernetStatusMessageSlot" : "showStatusMessageSlot",
                                  Q_ARG(QString, text));
        const char *const status = ethernet ? "labelEthernetStatus" : "labelSerialPortStatus";
        QCOMPARE(child<QLabel>(&w, status)->text(), text);
        QVERIFY(sameImage(child<QLabel>(&w, ethernet ? "label_EthernetLed" : "label_SerialLed")->pixmap(),
                          qPrintable(led)));
        QCOMPARE(child<QAction>(&w, ethernet ? "actionEthernetConnect" : "actionConnect")->toolTip(), tooltip);
        if (linkLed.isEmpty())
            QCOMPARE(link->pixmap().toImage(), linkBefore);
        else
            QVERIFY(sameImage(link->pixmap(), qPrintable(linkLed)));
    }

    // Connecting to a device that has streamed for a while: what piled up on
    // the line before the port opened is dropped, so no stale "Rx Buffer
    // Overflow" replaces the connected status while the data flow normally.
    void connectToStreamingDevice()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        sensor.startStream(Protocol::BinaryData, 100);
        // Long enough for the terminal's buffers to fill with the stream.
        QVERIFY(!runUntil([] { return false; }, 3000));

        MainWindow w;
        w.show();
        QStringList statuses;
        connect(w.worker(), &Worker::showStatusMessage, m_modals.context(),
                [&statuses](const QString &text) { statuses << text; });
        child<QAction>(&w, "actionConnect")->trigger();
        // A whole read pass (or more, should the stream hide an answer), then
        // the stream alone for a while.
        auto *send = child<QPushButton>(&w, "pushButtonSendCmd");
        QVERIFY(runUntil([&] { return send->isEnabled() || sensor.receivedLines().size() >= 40; }, 20000));
        runUntil([] { return false; }, 500);
        QVERIFY2(!statuses.contains(QStringLiteral("Rx Buffer Overflow")), qPrintable(statuses.join(QLatin1Char('|'))));
        QCOMPARE(statuses.size(), 1);
        QVERIFY(child<QLabel>(&w, "labelSerialPortStatus")->text().startsWith(QStringLiteral("Connected to ")));
    }

    // The device's end of the line closes while it streams and the program
    // only reads: the worker lets the port go at once (no endless errors),
    // and the user learns in words that the device on that port was lost.
    void deviceLostWhileStreaming()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        QVERIFY(connectAndRead(w));
        // Counted in the worker's thread: every access atomic, the first one too.
        std::atomic<int> portErrors;
        portErrors.store(0);
        connect(w.worker()->findChild<QSerialPort *>(), &QSerialPort::errorOccurred, w.worker(),
                [&portErrors](QSerialPort::SerialPortError e) { portErrors += e != QSerialPort::NoError ? 1 : 0; },
                Qt::DirectConnection);
        sensor.startStream(Protocol::TSS1, 100);
        QVERIFY(runUntil([&sensor] { return sensor.samplesStreamed() >= 20; }, 5000));

        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        sensor.closeMaster();
        QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("Critical Error"), 10000);
        const QString port = portNameOf(sensor);
        QVERIFY2(text.startsWith(QStringLiteral("The device on %1 was lost").arg(port)), qPrintable(text));
        QCOMPARE(child<QLabel>(&w, "labelSerialPortStatus")->text(), QStringLiteral("Device lost on ") + port);
        QVERIFY(sameImage(child<QLabel>(&w, "label_SerialLed")->pixmap(), ":/images/orange-led.png"));
        bool errorLine = false;
        for (const QString &line : eventLogLines(m_dir))
            errorLine |= line.startsWith(QStringLiteral("msg Error : Worker : handleError : device lost on ") + port);
        QVERIFY(errorLine);

        // Nothing reaches the device any more: what would write to it is off
        // and says why, and the read-outs show that their values are old.
        const QString lostText = QStringLiteral("Device lost on ") + port;
        QTRY_VERIFY(!child<QPushButton>(&w, "pushButtonSendCmd")->isEnabled());
        for (const char *name : {"pushButtonSendCmd", "pushButtonApplyChangesIMU", "pushButtonApplyProtocol",
                                 "pushButtonApplyChangesIMUOutputSettings", "pushButtonApplyChangesEthernet"}) {
            auto *button = child<QPushButton>(&w, name);
            QVERIFY2(!button->isEnabled() && button->toolTip().startsWith(lostText), name);
        }
        // A read pass ended meanwhile does not bring them back.
        QMetaObject::invokeMethod(&w, "enableAllButtonsSlot", Q_ARG(bool, true));
        QVERIFY(!child<QPushButton>(&w, "pushButtonApplyChangesIMU")->isEnabled());
        auto *read = child<QAction>(&w, "actionReadSettings");
        QVERIFY(!read->isEnabled());
        QVERIFY(read->toolTip().contains(lostText));
        for (QWidget *readout : w.readouts())
            QVERIFY(!readout->isEnabled() && readout->toolTip().startsWith(lostText));

        // Released: the port reports nothing more, and no second box comes.
        const int errorsAtBox = portErrors;
        title.clear();
        m_modals.answerMessageBox(&title, &text);
        QTest::qWait(500);
        QCOMPARE(portErrors.load(), errorsAtBox);
        QVERIFY(title.isEmpty());

        // The user disconnects as usual.
        child<QAction>(&w, "actionConnect")->trigger();
        QTRY_COMPARE(child<QLabel>(&w, "labelSerialPortStatus")->text(), QStringLiteral("Disconnected"));
        QVERIFY(w.readouts().first()->isEnabled());
        QVERIFY(!read->toolTip().contains(lostText));
    }

    // The sensor stops streaming and stays connected: the status says since
    // when no data arrive, the read-outs show that they keep old values,
    // and both come back with the data.
    void stoppedStreamShowsStaleReadouts()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        sensor.startStream(Protocol::TSS1, 50);
        MainWindow w;
        w.show();
        QVERIFY(connectAndRead(w));
        auto *roll = child<QLabel>(&w, "labelRoll");
        QTRY_VERIFY_WITH_TIMEOUT(!roll->text().endsWith(QLatin1String("NA")), 5000);
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");
        const QString connected = status->text();
        QVERIFY(connected.startsWith(QStringLiteral("Connected to ")));
        QVERIFY(roll->isEnabled());
        // Data logging on: the LED turns while data arrive.
        auto *led = child<QLabel>(&w, "label_SerialLed");
        w.userSettings()->fileName = m_dir.filePath(QStringLiteral("stale-run.txt"));
        child<QAction>(&w, "actionDataLogging")->trigger();
        QTRY_VERIFY(!child<QAction>(&w, "actionSelectFile")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!sameImage(led->pixmap(), ":/images/green-led.png"), 5000);

        sensor.stopStream();
        const QString port = portNameOf(sensor);
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("No data from %1 since ").arg(port)), 10000);
        QVERIFY(sameImage(led->pixmap(), ":/images/orange-led.png"));
        // Logging does not make the silent link look alive: the LED keeps
        // its colour over more than one turn of the logging LED.
        QTest::qWait(1500);
        QVERIFY(sameImage(led->pixmap(), ":/images/orange-led.png"));
        // The status text without the data log's file name.
        const QString noData = status->text().section(QStringLiteral("<font"), 0, 0);
        const QString since = noData.section(QLatin1Char(' '), -1);
        QTRY_VERIFY(!roll->isEnabled());
        for (QWidget *readout : w.readouts())
            QVERIFY(!readout->isEnabled() && readout->toolTip().contains(since));
        const QString shown = roll->text();
        QVERIFY(!shown.endsWith(QLatin1String("NA")));
        QTRY_VERIFY(hasLineStartingWith(eventLogLines(m_dir), QStringLiteral("msg Error : Worker : readSerialData : ")
                                                                  + noData + " @ "));

        // The settings read again (as after a silence): their protocol answer
        // resets the read-outs to "NA", still grey beside the status.
        child<QAction>(&w, "actionReadSettings")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(roll->text().endsWith(QLatin1String("NA")), 10000);
        QVERIFY(status->text().startsWith(QStringLiteral("No data from %1 since ").arg(port)));
        for (QWidget *readout : w.readouts())
            QVERIFY2(!readout->isEnabled() && readout->toolTip().contains(since),
                     qPrintable(readout->objectName() + QLatin1Char(' ') + readout->toolTip()));

        sensor.startStream(Protocol::TSS1, 50);
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(connected), 10000);
        QTRY_VERIFY(roll->isEnabled());
        QVERIFY(roll->toolTip().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!sameImage(led->pixmap(), ":/images/green-led.png")
                                     && !sameImage(led->pixmap(), ":/images/orange-led.png"),
                                 5000);
        child<QAction>(&w, "actionDataLogging")->trigger();
    }

    // The worker's requests by mask, the progress bar and the buttons.
    void actionsProgressAndButtons()
    {
        MainWindow w;
        auto *connectAction = child<QAction>(&w, "actionConnect");
        auto *ethernetAction = child<QAction>(&w, "actionEthernetConnect");
        auto *haltAction = child<QAction>(&w, "actionHaltSerialPort");
        auto *configureAction = child<QAction>(&w, "actionConfigure");
        auto states = [&](bool (QAction::*get)() const) {
            return QList<bool>{(connectAction->*get)(), (ethernetAction->*get)(), (haltAction->*get)(),
                               (configureAction->*get)()};
        };

        QMetaObject::invokeMethod(&w, "enableAllActionsSlot", Q_ARG(bool, false), Q_ARG(int, 0x3));
        QCOMPARE(states(&QAction::isEnabled), (QList<bool>{false, false, false, true}));
        QMetaObject::invokeMethod(&w, "enableAllActionsSlot", Q_ARG(bool, true), Q_ARG(int, 0x2));
        QCOMPARE(states(&QAction::isEnabled), (QList<bool>{true, false, false, true}));
        QMetaObject::invokeMethod(&w, "enableAllActionsSlot", Q_ARG(bool, false), Q_ARG(int, 0x4 | 0x8));
        QCOMPARE(states(&QAction::isEnabled), (QList<bool>{true, false, false, false}));
        QMetaObject::invokeMethod(&w, "actionsSetCheckedSlot", Q_ARG(bool, true), Q_ARG(int, 0x8));
        QCOMPARE(states(&QAction::isChecked), (QList<bool>{false, true, false, false}));
        QMetaObject::invokeMethod(&w, "actionsSetCheckedSlot", Q_ARG(bool, true), Q_ARG(int, 0x1));
        QCOMPARE(states(&QAction::isChecked), (QList<bool>{true, true, true, false}));
        QMetaObject::invokeMethod(&w, "actionsSetCheckedSlot", Q_ARG(bool, false), Q_ARG(int, 0x2));
        QCOMPARE(states(&QAction::isChecked), (QList<bool>{false, true, true, false}));

        auto *bar = child<QProgressBar>(&w, "progressBar");
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");
        QMetaObject::invokeMethod(&w, "setProgressBar", Q_ARG(int, 0), Q_ARG(int, 16));
        QVERIFY(!bar->isHidden());
        QVERIFY(status->isHidden());
        QCOMPARE(bar->maximum(), 16);
        QCOMPARE(bar->value(), 0);
        QMetaObject::invokeMethod(&w, "setProgressBar", Q_ARG(int, 2), Q_ARG(int, 5));
        QCOMPARE(bar->value(), 5);
        QMetaObject::invokeMethod(&w, "setProgressBar", Q_ARG(int, 7), Q_ARG(int, 9));
        QCOMPARE(bar->value(), 5);
        QMetaObject::invokeMethod(&w, "setProgressBar", Q_ARG(int, -1), Q_ARG(int, 0));
        QVERIFY(bar->isHidden());
        QVERIFY(!status->isHidden());

        // Without a serial link the send button stays off; the compass Apply is not the worker's.
        auto *compass = child<QPushButton>(&w, "pushButtonApplyChangesCompass");
        compass->setEnabled(false);
        QMetaObject::invokeMethod(&w, "enableAllButtonsSlot", Q_ARG(bool, true));
        for (const char *name : {"pushButtonApplyChangesIMU", "pushButtonApplyProtocol",
                                 "pushButtonApplyChangesIMUOutputSettings", "pushButtonSelectAllPrtParameters",
                                 "pushButtonClearAllPrtParameters", "pushButtonApplyChangesEthernet"})
            QVERIFY2(child<QPushButton>(&w, name)->isEnabled(), name);
        QVERIFY(!child<QPushButton>(&w, "pushButtonSendCmd")->isEnabled());
        QVERIFY(!compass->isEnabled());
    }

    // The controls follow one record of the link, whatever order the
    // worker's requests and the window's own changes arrive in: Configure
    // stays off under a serial link it would end, and Ethernet Connect on a
    // device without an Ethernet port, though the worker turns them on.
    void controlsFollowTheLinkState_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("configure under a serial link") << QStringLiteral("configure");
        QTest::newRow("Ethernet connect without Ethernet hardware") << QStringLiteral("ethernet");
    }

    void controlsFollowTheLinkState()
    {
        QFETCH(QString, what);
        MainWindow w;
        w.show();
        auto *configure = child<QAction>(&w, "actionConfigure");
        auto *ethernet = child<QAction>(&w, "actionEthernetConnect");
        if (what == QLatin1String("configure")) {
            const QString tip = configure->toolTip();
            w.setLinkRequestForTest(2);
            QVERIFY(!configure->isEnabled());
            // The worker ends a port it closed with Configure on (4), and the
            // end of a probe turns the link actions on (1).
            QMetaObject::invokeMethod(&w, "enableAllActionsSlot", Q_ARG(bool, true), Q_ARG(int, 0x4));
            QMetaObject::invokeMethod(&w, "enableAllActionsSlot", Q_ARG(bool, true), Q_ARG(int, 0x1));
            QVERIFY(!configure->isEnabled());
            QVERIFY2(configure->toolTip().contains(QLatin1String("disconnect")), qPrintable(configure->toolTip()));
            w.setLinkRequestForTest(0);
            QVERIFY(configure->isEnabled());
            QCOMPARE(configure->toolTip(), tip);
        } else {
            w.setLinkRequestForTest(2);
            FactorySettingsT identity;
            identity.hardwareId = QStringLiteral("212"); // no Ethernet port
            w.enableSpecialHardwareFeature(identity);
            QVERIFY(!ethernet->isEnabled());
            QMetaObject::invokeMethod(&w, "enableAllActionsSlot", Q_ARG(bool, false), Q_ARG(int, 0x1));
            QMetaObject::invokeMethod(&w, "enableAllActionsSlot", Q_ARG(bool, true), Q_ARG(int, 0x1));
            QVERIFY(!ethernet->isEnabled());
            QVERIFY(child<QAction>(&w, "actionConnect")->isEnabled());
            identity.hardwareId = QStringLiteral("31");
            w.enableSpecialHardwareFeature(identity);
            QVERIFY(ethernet->isEnabled());
            // Only while the link to that device stands: the next sensor may
            // be reached by Ethernet.
            identity.hardwareId = QStringLiteral("212");
            w.enableSpecialHardwareFeature(identity);
            QVERIFY(!ethernet->isEnabled());
            w.setLinkRequestForTest(0);
            QVERIFY(ethernet->isEnabled());
        }
    }

    // With data logging on, the active link's LED turns only while data
    // arrive on it: beside a link that does not answer, is lost, waits for
    // or searches its sensor, or whose data stopped, it keeps the colour its
    // status gives it, also after it had turned.
    void loggingLedFollowsLiveness_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("turns");
        const QString connected = QStringLiteral("Connected to pts/9 : 115200, 8, None, 1");
        QTest::newRow("serial, data arrive") << 2 << connected << QString() << true;
        QTest::newRow("serial, no answer") << 2 << QStringLiteral("No answer from pts/9") << QString() << false;
        QTest::newRow("serial, device lost") << 2 << QStringLiteral("Device lost on pts/9") << "lost" << false;
        QTest::newRow("serial, data stopped") << 2 << connected << "stale" << false;
        QTest::newRow("Ethernet, data arrive") << 1 << QStringLiteral("Connected") << QString() << true;
        QTest::newRow("Ethernet, waiting") << 1 << QStringLiteral("Waiting for the sensor") << QString() << false;
        QTest::newRow("Ethernet, no data") << 1 << QStringLiteral("Sensor answers, no data arrives") << QString()
                                           << false;
        QTest::newRow("Ethernet, searching") << 1 << QStringLiteral("Connected") << "searching" << false;
        QTest::newRow("Ethernet, data stopped") << 1 << QStringLiteral("Connected") << "stale" << false;
    }

    void loggingLedFollowsLiveness()
    {
        QFETCH(int, link);
        QFETCH(QString, status);
        QFETCH(QString, event);
        QFETCH(bool, turns);
        MainWindow w;
        w.userSettings()->fileName = m_dir.filePath(QStringLiteral("led.txt"));
        w.setLinkRequestForTest(link);
        const char *const slot = link == 2 ? "showStatusMessageSlot" : "showEthernetStatusMessageSlot";
        auto *led = child<QLabel>(&w, link == 2 ? "label_SerialLed" : "label_EthernetLed");
        QMetaObject::invokeMethod(&w, "dataCapturingStatus", Q_ARG(bool, true));
        // Turning while data arrive.
        QMetaObject::invokeMethod(&w, slot, Q_ARG(QString, QString::fromLatin1(link == 2 ? "Connected to pts/9" : "Connected")));
        const QImage green = led->pixmap().toImage();
        bool turned = false;
        for (int tick = 0; tick < 30; ++tick) {
            w.rotateLabel();
            turned |= led->pixmap().toImage() != green;
        }
        QVERIFY(turned);

        QMetaObject::invokeMethod(&w, slot, Q_ARG(QString, status));
        if (event == QLatin1String("lost"))
            QMetaObject::invokeMethod(&w, "serialDeviceLost", Q_ARG(QString, QStringLiteral("pts/9")));
        else if (event == QLatin1String("stale"))
            QMetaObject::invokeMethod(&w, "outputStale", Q_ARG(bool, true), Q_ARG(QString, QStringLiteral("12:00:00")));
        else if (event == QLatin1String("searching"))
            QMetaObject::invokeMethod(&w, "ethernetSearching", Q_ARG(bool, true));
        const QImage statusLed = led->pixmap().toImage();
        if (!turns)
            QVERIFY(sameImage(led->pixmap(), status.contains(QLatin1String("Connected")) ? ":/images/green-led.png"
                                                                                          : ":/images/orange-led.png"));
        turned = false;
        for (int tick = 0; tick < 30; ++tick) {
            w.rotateLabel();
            turned |= led->pixmap().toImage() != statusLed;
        }
        QCOMPARE(turned, turns);
        // The file name stays in the status text, live or not.
        QVERIFY(child<QLabel>(&w, link == 2 ? "labelSerialPortStatus" : "labelEthernetStatus")
                    ->text()
                    .startsWith(status + QStringLiteral("<font color=green>")));
    }

    // The attitude and compass windows show whether their values are the
    // sensor's: greyed with the reason written across the dial before any
    // data, when the layout does not carry their fields and when the stream
    // stops, and in colour again with the data.
    void instrumentsShowStaleData()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        const RasterWindow &attitude = w.attitudeWindow();
        const RasterWindow &compass = w.compassWindow();
        QCOMPARE(attitude.staleText(), QStringLiteral("No data"));
        QCOMPARE(compass.staleText(), QStringLiteral("No data"));
        QVERIFY(isGrey(pictureOf(w.attitudeWindow())));

        // TSS1 carries roll and pitch, not the heading.
        sensor.startStream(Protocol::TSS1, 50);
        QVERIFY(connectAndRead(w));
        auto *roll = child<QLabel>(&w, "labelRoll");
        QTRY_VERIFY_WITH_TIMEOUT(!roll->text().endsWith(QLatin1String("NA")), 5000);
        QTRY_VERIFY(attitude.staleText().isEmpty());
        QVERIFY(!isGrey(pictureOf(w.attitudeWindow())));
        QVERIFY2(compass.staleText().startsWith(QStringLiteral("The heading is not in the sensor's output")),
                 qPrintable(compass.staleText()));
        QVERIFY(isGrey(pictureOf(w.compassWindow())));

        sensor.stopStream();
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QLatin1String(" since ")), 10000);
        const QString since = status->text().section(QLatin1Char(' '), -1);
        QTRY_VERIFY(!attitude.staleText().isEmpty());
        QVERIFY2(attitude.staleText().startsWith(QStringLiteral("No data since ") + since), qPrintable(attitude.staleText()));
        QCOMPARE(attitude.staleText(), roll->toolTip());
        QVERIFY(isGrey(pictureOf(w.attitudeWindow())));
        // The heading it shows was never the sensor's, stream or not.
        QVERIFY(compass.staleText().startsWith(QStringLiteral("The heading is not in the sensor's output")));

        sensor.startStream(Protocol::TSS1, 50);
        QTRY_VERIFY_WITH_TIMEOUT(attitude.staleText().isEmpty(), 10000);
        QVERIFY(!isGrey(pictureOf(w.attitudeWindow())));

        // The device goes: its last values are shown as such.
        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        sensor.closeMaster();
        QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("Critical Error"), 10000);
        QVERIFY2(attitude.staleText().startsWith(QStringLiteral("Device lost on ") + portNameOf(sensor)),
                 qPrintable(attitude.staleText()));
        QVERIFY(isGrey(pictureOf(w.attitudeWindow())));

        // Ended: the values stay, and are no longer the sensor's.
        child<QAction>(&w, "actionConnect")->trigger();
        QCOMPARE(attitude.staleText(), QStringLiteral("No data"));
    }

    // The charts draw no line across a time without data, and no curve of a
    // field the output no longer carries: a Disconnect and Connect leaves a
    // gap, and the heading's curve ends at its last real sample when a
    // layout without it follows.
    void chartsEndAtTheLastRealSample()
    {
        MainWindow w;
        w.show();
        w.chartDialog()->DataDisplayFlag.fill(true);
        QMetaObject::invokeMethod(&w, "on_actionChartViewer_triggered");
        for (const char *name : {"checkBoxRoll", "checkBoxYaw"})
            child<QCheckBox>(w.chartDialog(), name)->setChecked(true);
        OutputProtocolType all;
        all.value = 2; // BinaryData: every field
        all.dataFlg[0] = 0xFF;
        all.dataFlg[1] = 0xE0;
        all.valid = true;
        OutputProtocolType tss1 = all;
        tss1.value = 3;
        tss1.dataFlg[0] = 0xC2; // roll, pitch, heave
        tss1.dataFlg[1] = 0;
        OutputDataType sample;
        for (int i = 0; i < OutputDataType::Size; ++i)
            sample[i] = QString::number(i + 1);
        const auto feed = [&](const OutputProtocolType &record) {
            for (int i = 0; i < 3; ++i) {
                QTest::qWait(20);
                w.dispalyOutputData(sample, record);
            }
        };
        auto *angles = child<QCustomPlot>(w.chartDialog(), "angularDataPlot");
        const auto values = [angles](int graph) {
            QList<double> v;
            for (auto it = angles->graph(graph)->data()->constBegin(); it != angles->graph(graph)->data()->constEnd(); ++it)
                v << it->value;
            return v;
        };

        w.setLinkRequestForTest(2);
        feed(all);
        w.setLinkRequestForTest(0);
        w.setLinkRequestForTest(2);
        feed(all);
        QList<double> rollValues = values(0);
        QCOMPARE(rollValues.size(), 3 + 1 + 3);
        QVERIFY(std::isnan(rollValues.at(3)));

        feed(tss1);
        QCOMPARE(values(0).size(), 3 + 1 + 6);
        QCOMPARE(values(2).size(), 3 + 1 + 3); // yaw: nothing after its last real sample
        auto *yawBox = child<QCheckBox>(w.chartDialog(), "checkBoxYaw");
        QVERIFY2(yawBox->toolTip().startsWith(QLatin1String("Not in the sensor's output")), qPrintable(yawBox->toolTip()));
        QVERIFY(child<QCheckBox>(w.chartDialog(), "checkBoxRoll")->toolTip().isEmpty());
        feed(all);
        QVERIFY(yawBox->toolTip().isEmpty());
        const QList<double> yaw = values(2);
        QCOMPARE(yaw.size(), 3 + 1 + 3 + 1 + 3);
        QVERIFY(std::isnan(yaw.at(7)));
    }

    // Send Command stays off while the console is halted, also when the
    // worker enables the buttons meanwhile (the end of a read pass), and
    // comes back on release only where a serial link allows it.
    void sendButtonWhileHalted_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("serial") << 2;
        QTest::newRow("Ethernet") << 1;
        QTest::newRow("none") << 0;
    }

    void sendButtonWhileHalted()
    {
        QFETCH(int, link);
        MainWindow w;
        w.show();
        auto *send = child<QPushButton>(&w, "pushButtonSendCmd");
        auto *halt = child<QAction>(&w, "actionHaltSerialPort");
        QSignalSpy sent(&w, &MainWindow::signalSendSerialCmd);
        w.setLinkRequestForTest(link);
        // The Applies write to the serial port there too; on Ethernet they
        // go out as datagrams, which a halt does not stop.
        const QList<QPushButton *> applies = {
            child<QPushButton>(&w, "pushButtonApplyChangesIMU"), child<QPushButton>(&w, "pushButtonApplyProtocol"),
            child<QPushButton>(&w, "pushButtonApplyChangesIMUOutputSettings"),
            child<QPushButton>(&w, "pushButtonApplyChangesEthernet")};
        auto appliesEnabled = [&applies](bool on) {
            return std::all_of(applies.begin(), applies.end(),
                               [on](QPushButton *b) { return b->isEnabled() == on && b->toolTip().isEmpty() == on; });
        };
        // Read IMU Settings writes its get commands to the serial port too,
        // and without a link it has nothing to read.
        auto *read = child<QAction>(&w, "actionReadSettings");
        QSignalSpy reads(&w, &MainWindow::signalReadUserSettings);
        auto readIs = [read](bool on, const char *why) {
            return read->isEnabled() == on
                   && (on ? read->toolTip() == QLatin1String("Read IMU Settings")
                          : read->toolTip().contains(QLatin1String(why)));
        };
        QMetaObject::invokeMethod(&w, "enableAllButtonsSlot", Q_ARG(bool, true));
        QCOMPARE(send->isEnabled(), link == 2);
        QVERIFY(send->toolTip().isEmpty());
        QVERIFY(appliesEnabled(true));
        QVERIFY(readIs(link != 0, "Not connected"));

        halt->trigger();
        QVERIFY(!send->isEnabled());
        QMetaObject::invokeMethod(&w, "enableAllButtonsSlot", Q_ARG(bool, true));
        QVERIFY(!send->isEnabled());
        QVERIFY(!send->toolTip().isEmpty());
        QVERIFY(appliesEnabled(link != 2));
        QVERIFY(link == 2 ? readIs(false, "halted") : readIs(link != 0, "Not connected"));
        sendCommand(w, QStringLiteral("$getfrq#"));
        QCOMPARE(sent.size(), 0);
        read->trigger();
        QCOMPARE(reads.size(), link == 1 ? 1 : 0);

        halt->trigger();
        QCOMPARE(send->isEnabled(), link == 2);
        QVERIFY(send->toolTip().isEmpty());
        QVERIFY(appliesEnabled(true));
        QVERIFY(readIs(link != 0, "Not connected"));
        sendCommand(w, QStringLiteral("$getfrq#"));
        QCOMPARE(sent.size(), link == 2 ? 1 : 0);
    }

    // While the Ethernet link looks for its sensor, a read would reach no
    // one: Read IMU Settings is off and says why until the sensor is found.
    void readOffWhileEthernetSearches()
    {
        MainWindow w;
        w.show();
        w.setLinkRequestForTest(1);
        auto *read = child<QAction>(&w, "actionReadSettings");
        QSignalSpy reads(&w, &MainWindow::signalReadUserSettings);
        QMetaObject::invokeMethod(&w, "ethernetSearching", Q_ARG(bool, true));
        QVERIFY(!read->isEnabled());
        QVERIFY2(read->toolTip().contains(QLatin1String("looking for the sensor")), qPrintable(read->toolTip()));
        read->trigger();
        QCOMPARE(reads.size(), 0);
        QMetaObject::invokeMethod(&w, "ethernetSearching", Q_ARG(bool, false));
        QVERIFY(read->isEnabled());
        QCOMPARE(read->toolTip(), QStringLiteral("Read IMU Settings"));
        read->trigger();
        QCOMPARE(reads.size(), 1);
    }

    // Halted, disconnected, an auto-detection that finds nothing, then a
    // connect: detection wrote its probes and ended the worker's halt, and
    // the window says the same, so the read pass that goes out is seen.
    void haltEndsWithFailedDetection()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        w.show();
        QVERIFY(connectAndRead(w));
        auto *halt = child<QAction>(&w, "actionHaltSerialPort");
        halt->trigger();
        child<QAction>(&w, "actionConnect")->trigger();
        QTRY_COMPARE(child<QLabel>(&w, "labelSerialPortStatus")->text(), QStringLiteral("Disconnected"));

        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        const QList<QString> candidates = {QStringLiteral("/dev/trelvix-no-such-port")};
        QMetaObject::invokeMethod(w.worker(), "setAutoDetect", Q_ARG(QList<QString>, candidates), Q_ARG(int, 8));
        QTRY_COMPARE_WITH_TIMEOUT(text, QStringLiteral("Couldn't detect the IMU!."), 10000);
        QVERIFY(!halt->isChecked());
        QVERIFY(!w.console()->isHalted());

        sensor.clearReceived();
        QVERIFY(connectAndRead(w));
        // The pass ends as its last command goes out; the stand-in may take it a moment later.
        QTRY_VERIFY(sensor.receivedLines().contains("$getappv#"));
        QVERIFY(!halt->isChecked());
        auto *apply = child<QPushButton>(&w, "pushButtonApplyChangesIMU");
        QVERIFY(apply->isEnabled());
        QVERIFY(apply->toolTip().isEmpty());
    }

    // A button that is off looks it: its text is drawn in another colour.
    void disabledButtonsLookOff()
    {
        MainWindow w;
        w.show();
        for (const char *name : {"pushButtonSendCmd", "pushButtonApplyChangesIMU"}) {
            auto *button = child<QPushButton>(&w, name);
            button->setEnabled(true);
            const QImage on = button->grab().toImage();
            button->setEnabled(false);
            QVERIFY2(button->grab().toImage() != on, name);
        }
    }

    // The event log of a scripted run: connect, a typed command, choosing the
    // data file (once cancelled), logging on and off, close. The window's own
    // lines in their order, the worker's lines between them, and every line
    // stamped with " @ " and the date and time.
    void eventLogOfARun()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        const QString dataFile = m_dir.filePath(QStringLiteral("run-data.txt"));
        QFile::remove(dataFile);
        {
            MainWindow w;
            w.show();
            QVERIFY(connectAndRead(w));
            sendCommand(w, QStringLiteral("$hello#"));
            QTRY_VERIFY(w.console()->toPlainText().contains(QString::fromLatin1(StandinSensor::DeviceErrorLine)));

            // Choosing the file: cancelled first (a warning, no name), then chosen.
            QString title, text;
            m_modals.answer([](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                if (dialog)
                    dialog->reject();
                return dialog != nullptr;
            });
            m_modals.answerMessageBox(&title, &text);
            child<QAction>(&w, "actionSelectFile")->trigger();
            QCOMPARE(title, QStringLiteral("Warning"));
            QCOMPARE(text, QStringLiteral("No file selected!"));
            QVERIFY(w.userSettings()->fileName.isEmpty());

            QStringList filters;
            m_modals.answer([&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                if (!dialog)
                    return false;
                filters = dialog->nameFilters();
                // As the user types it into the name field.
                child<QLineEdit>(dialog, "fileNameEdit")->setText(dataFile);
                static_cast<QDialog *>(dialog)->accept(); // as the Save button does
                return true;
            });
            child<QAction>(&w, "actionSelectFile")->trigger();
            QCOMPARE(filters, (QStringList{"Text Files (*.txt)", "Data Files (*.dat)", "CSV Files (*.csv)"}));
            QCOMPARE(w.userSettings()->fileName, dataFile);
            QCOMPARE(storedValue(QStringLiteral("fileName")).toString(), dataFile);

            // Logging on: the status text carries the file name in green and
            // the LED turns; off: the name goes again.
            auto *logging = child<QAction>(&w, "actionDataLogging");
            auto *selectFile = child<QAction>(&w, "actionSelectFile");
            auto *status = child<QLabel>(&w, "labelSerialPortStatus");
            const QString suffix = QStringLiteral("<font color=green>, run-data.txt</font>");
            logging->trigger();
            QVERIFY(logging->isChecked());
            QCOMPARE(logging->toolTip(), QStringLiteral("stop data logging"));
            QTRY_VERIFY(!selectFile->isEnabled());
            QVERIFY(status->text().endsWith(suffix));
            QTRY_VERIFY_WITH_TIMEOUT(!sameImage(child<QLabel>(&w, "label_SerialLed")->pixmap(), ":/images/green-led.png"),
                                     5000);
            logging->trigger();
            QVERIFY(!logging->isChecked());
            QCOMPARE(logging->toolTip(), QStringLiteral("start data logging"));
            QTRY_VERIFY(selectFile->isEnabled());
            QVERIFY(!status->text().contains(suffix));
            QVERIFY(status->text().startsWith(QStringLiteral("Connected to ")));
            QVERIFY(w.close());
        }
        const QDateTime ended = QDateTime::currentDateTime().addSecs(1);

        const QStringList log = eventLogLines(m_dir);
        QStringList messages;
        for (const QString &line : log) {
            const qsizetype at = line.lastIndexOf(QStringLiteral(" @ "));
            QVERIFY2(at > 0, qPrintable(line));
            const QDateTime stamp = QDateTime::fromString(line.mid(at + 3), Qt::TextDate);
            QVERIFY2(stamp.isValid() && stamp >= started && stamp <= ended, qPrintable(line));
            messages << line.left(at);
            QVERIFY2(messages.constLast().startsWith(QStringLiteral("msg Info : "))
                         || messages.constLast().startsWith(QStringLiteral("msg Error : ")),
                     qPrintable(line));
        }

        const QString port = portNameOf(sensor);
        const QStringList windowLines = {
            "msg Info : statrt debug data Logging",
            "msg Info : From main : opening SerialPort : " + port,
            "msg Info : From main : start data capturing : " + dataFile,
            "msg Info : From main : stop data capturing : " + dataFile,
            "msg Info : From main : closeEvent ",
            "msg Info : From main : logger_file.close",
        };
        QStringList fromWindow;
        for (const QString &m : std::as_const(messages))
            if (!m.contains(QStringLiteral(" : Worker : ")))
                fromWindow << m;
        QCOMPARE(fromWindow, windowLines);
        QCOMPARE(messages.first(), windowLines.first());
        QCOMPARE(messages.last(), windowLines.last());

        // The worker's lines: the read pass, then the typed command and the
        // device's error answer, all before logging started.
        const qsizetype opened = messages.indexOf(windowLines.at(1));
        const qsizetype firstWrite = messages.indexOf(QStringLiteral("msg Info : Worker : serial->write : $getsrn#"));
        const qsizetype firstAnswer =
            messages.indexOf(QStringLiteral("msg Info : Worker : readSerialData : cmdProcessor : $srn#XJV312611180042"));
        const qsizetype typed = messages.indexOf(QStringLiteral("msg Info : Worker : serial->write : $hello#"));
        const qsizetype refused = messages.indexOf(QStringLiteral("msg Error : Worker : readSerialData : ")
                                                   + QString::fromLatin1(StandinSensor::DeviceErrorLine));
        const qsizetype capturing = messages.indexOf(windowLines.at(2));
        QVERIFY(opened < firstWrite && firstWrite < firstAnswer && firstAnswer < typed && typed < refused
                && refused < capturing);
    }

    // Data logging end to end under a 500 Hz stream: the file holds exactly
    // the bytes the stand-in put on the line while logging was on.
    void dataLogByteForByte()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        const QString dataFile = m_dir.filePath(QStringLiteral("stream.dat"));
        // Not shown: the stand-in shares this thread, and on a slow machine
        // painting the console for every frame would hold its stream back.
        MainWindow w;
        QVERIFY(connectAndRead(w));
        w.userSettings()->fileName = dataFile;

        // The line is quiet now: every byte sent from here on is one the log must hold.
        QByteArray sent;
        recordBytesSent(sensor, &sent);
        auto *logging = child<QAction>(&w, "actionDataLogging");
        auto *selectFile = child<QAction>(&w, "actionSelectFile");
        logging->trigger();
        QTRY_VERIFY(!selectFile->isEnabled());

        QElapsedTimer streaming;
        streaming.start();
        sensor.startStream(Protocol::BinaryData, 500);
        QVERIFY(runUntil([&sensor] { return sensor.samplesStreamed() >= 1200; }, 60000));
        qInfo("%u samples streamed in %lld ms", sensor.samplesStreamed(), streaming.elapsed());
        sensor.stopStream();
        // An answer comes after every byte streamed before it: once it shows,
        // the worker has read (and logged) them all.
        child<QAction>(&w, "actionClear")->trigger();
        sendCommand(w, QStringLiteral("$getfwv#"));
        QTRY_VERIFY_WITH_TIMEOUT(w.console()->toPlainText().contains(QStringLiteral("$fwv#")), 10000);
        disconnect(&sensor, &StandinSensor::bytesSent, m_modals.context(), nullptr);
        logging->trigger();
        QTRY_VERIFY(selectFile->isEnabled());

        QFile file(dataFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray logged = file.readAll();
        QVERIFY2(sent.count("$TALVENOR#") >= 1000, qPrintable(QString::number(sent.count("$TALVENOR#"))));
        QVERIFY(sent.endsWith("$fwv#Nov 18 2026 10:11:12\r\n"));
        qsizetype firstDifference = 0;
        while (firstDifference < qMin(sent.size(), logged.size())
               && sent.at(firstDifference) == logged.at(firstDifference))
            ++firstDifference;
        QVERIFY2(logged == sent, qPrintable(QStringLiteral("sent %1 bytes, logged %2, first difference at %3")
                                                .arg(sent.size())
                                                .arg(logged.size())
                                                .arg(firstDifference)));
    }

    // The disk fills while data are logged: logging stops, the action and the
    // status say so, the event log has the error line and the user is told
    // which file and why. A full filesystem is a small tmpfs in a mount
    // namespace of the test's own; /dev/full fails every write the same way.
    void dataLogFullDisk_data()
    {
        QTest::addColumn<bool>("filesystem");
        QTest::newRow("full device") << false;
        QTest::newRow("full filesystem") << true;
    }

    void dataLogFullDisk()
    {
        QFETCH(bool, filesystem);
        QString dataFile = QStringLiteral("/dev/full");
        if (filesystem) {
            const QString mounted = mountedTmpfs();
            if (mounted.isEmpty()) {
                runInMountNamespace(QStringLiteral("dataLogFullDisk:full filesystem"));
                return;
            }
            dataFile = mounted + QStringLiteral("/stream.dat");
        }

        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        MainWindow w;
        QVERIFY(connectAndRead(w));
        w.userSettings()->fileName = dataFile;
        QByteArray sent;
        recordBytesSent(sensor, &sent);
        auto *logging = child<QAction>(&w, "actionDataLogging");
        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        logging->trigger();
        QVERIFY(logging->isChecked());
        sensor.startStream(Protocol::BinaryData, 200);
        QVERIFY(runUntil([&title] { return !title.isEmpty(); }, 30000));
        sensor.stopStream();

        QCOMPARE(title, QStringLiteral("Warning"));
        const QString reason = QStringLiteral("No space left on device");
        QVERIFY2(text.contains(dataFile) && text.contains(QLatin1String("cannot be written")) && text.contains(reason),
                 qPrintable(text));
        QVERIFY(!logging->isChecked());
        QCOMPARE(logging->toolTip(), QStringLiteral("start data logging"));
        QVERIFY(child<QAction>(&w, "actionSelectFile")->isEnabled());
        QVERIFY(!child<QLabel>(&w, "labelSerialPortStatus")->text().contains(QLatin1String("<font color=green>")));
        const QString errorLine =
            QStringLiteral("msg Error : Worker : data log : cannot write %1 : %2 @ ").arg(dataFile, reason);
        int errorLines = 0;
        for (const QString &line : eventLogLines(m_dir))
            errorLines += line.startsWith(errorLine) ? 1 : 0;
        QCOMPARE(errorLines, 1);
        Worker *worker = w.worker();
        QVERIFY(!callInThread(worker, [worker] { return worker->isLogging(); }));

        if (filesystem) {
            // What did reach the file is the stream as it was sent, up to the full disk.
            QFile file(dataFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray logged = file.readAll();
            QVERIFY(!logged.isEmpty());
            QVERIFY(logged.size() < sent.size());
            QVERIFY(sent.startsWith(logged));
        }
    }

    // A data file that cannot be opened: logging stays off, the action does
    // not claim otherwise, and the user is told which file and why.
    void dataLogUnwritableFile()
    {
        MainWindow w;
        w.show();
        const QString dataFile = m_dir.filePath(QStringLiteral("no-such-folder/data.txt"));
        w.userSettings()->fileName = dataFile;
        auto *logging = child<QAction>(&w, "actionDataLogging");
        auto *status = child<QLabel>(&w, "labelSerialPortStatus");

        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        logging->trigger();
        QTRY_COMPARE(title, QStringLiteral("Warning"));
        QVERIFY(!logging->isChecked());
        QCOMPARE(logging->toolTip(), QStringLiteral("start data logging"));
        QVERIFY(child<QAction>(&w, "actionSelectFile")->isEnabled());
        QCOMPARE(status->text(), QStringLiteral("Disconnected"));
        QVERIFY(!QFile::exists(dataFile));

        const QString failure = QStringLiteral("msg Error : Worker : startDataLogging : cannot open ") + dataFile
                                + QStringLiteral(" : ");
        QString reason;
        for (const QString &line : eventLogLines(m_dir))
            if (line.startsWith(failure))
                reason = line.mid(failure.size()).section(QStringLiteral(" @ "), 0, 0);
        QVERIFY(!reason.isEmpty());
        QVERIFY2(text.contains(dataFile) && text.contains(reason), qPrintable(text));

        // A later start to a good file works as before.
        w.userSettings()->fileName = m_dir.filePath(QStringLiteral("good.txt"));
        logging->trigger();
        QTRY_VERIFY(!child<QAction>(&w, "actionSelectFile")->isEnabled());
        QVERIFY(logging->isChecked());
        logging->trigger();
        QTRY_VERIFY(child<QAction>(&w, "actionSelectFile")->isEnabled());
    }
};

QTEST_MAIN(TestLiveData)
#include "tst_livedata.moc"
