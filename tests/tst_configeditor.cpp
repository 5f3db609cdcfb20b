// The settings editor of the main window: the Ethernet settings datagram byte
// by byte, every Apply over a serial link to the stand-in sensor, a read pass
// into the widgets, the reading guard, the protocol selector mapping, the
// hardware features and the input rules of the edits.
#include "common.h"
#include "editorrules.h"
#include "ethdatagram.h"
#include "ethframes.h"
#include "mainwindow.h"
#include "settingsdialog.h"
#include "standinsensor.h"
#include "startup.h"
#include "windowfixture.h"
#include "worker.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using Edit = std::function<void(MainWindow *)>;
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(EthSettingsValues)

namespace {

// CRC-16 of ISO 3309, bit by bit, to check the datagram's unique id against.
uint16_t referenceCrc(const QByteArray &bytes)
{
    uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    }
    return static_cast<uint16_t>(~crc);
}

// The unique id the device must echo: CRC of the first 72 bytes and the counter.
QByteArray uniqueIdOf(const QByteArray &first72, uint32_t counter)
{
    const uint32_t id = (uint32_t(referenceCrc(first72)) << 16) | (counter & 0xFFFF);
    return QByteArray::fromHex(QByteArray::number(id, 16).rightJustified(8, '0'));
}

// Every window signal of the editor, in the order emitted, as short texts.
struct Recorder
{
    QStringList events;
    QList<QByteArray> datagrams;

    void attach(MainWindow *w)
    {
        QObject::connect(w, &MainWindow::signalSendIMUsettingsFlag, w, [this](int mask, int tab, QString values) {
            events << QStringLiteral("flags:0x%1:%2:%3").arg(mask, 0, 16).arg(tab).arg(values);
        });
        QObject::connect(w, &MainWindow::signalSetProtocolFormat, w, [this](QByteArray format, QString header, uint8_t port) {
            events << QStringLiteral("format:%1:%2:%3").arg(QString::fromLatin1(format.toHex()), header).arg(port);
        });
        QObject::connect(w, &MainWindow::signalSetEtheProtocolFormat, w, [this](uint8_t prt, uint8_t transporter) {
            events << QStringLiteral("eth:%1,%2").arg(prt).arg(transporter);
        });
        QObject::connect(w, &MainWindow::signalResetUdpSocket, w,
                         [this](quint16 port) { events << QStringLiteral("reset:%1").arg(port); });
        QObject::connect(w, &MainWindow::signalScanVexloIMU, w,
                         [this](bool scan) { events << QStringLiteral("scan:%1").arg(scan ? 1 : 0); });
        QObject::connect(w, &MainWindow::signalSendUdpCmdDatagram, w, [this](QString ip, QByteArray d, uint32_t type) {
            events << QStringLiteral("datagram:%1:%2").arg(ip).arg(type);
            datagrams << d;
        });
    }
};

// A window whose Ethernet requests never reach the worker: nothing here may
// send a datagram or start a discovery on a real network.
std::unique_ptr<MainWindow> makeWindow()
{
    auto w = std::make_unique<MainWindow>();
    Worker *k = w->worker();
    QObject::disconnect(w.get(), &MainWindow::signalSendUdpCmdDatagram, k, nullptr);
    QObject::disconnect(w.get(), &MainWindow::signalScanVexloIMU, k, nullptr);
    QObject::disconnect(w.get(), &MainWindow::signalResetUdpSocket, k, nullptr);
    QObject::disconnect(w.get(), &MainWindow::signalEthernetConnectTriggered, k, nullptr);
    return w;
}

// The state a finished read of the user's leaves: what the widgets show is
// the device's, no change flag raised and no edit pending.
void asAfterReadPass(MainWindow *w)
{
    {
        const QSignalBlocker quiet(w); // the worker is not asked for a read
        w->on_actionReadSettings_triggered();
    }
    w->readUserSettingsDone();
    w->clearAllSetFalgs();
}

// Connects the window to the stand-in and waits for the whole read pass,
// including the answers that arrive after the pass has ended.
bool connectAndRead(MainWindow *w, StandinSensor &sensor)
{
    child<QAction>(w, "actionConnect")->trigger();
    auto *apply = child<QPushButton>(w, "pushButtonApplyChangesIMU");
    auto *dst3 = child<QLineEdit>(w, "lineEditDstIP4_3");
    const QString lastDstOctet = QString::fromLatin1(sensor.answer("dip").split('.').value(3));
    return QTest::qWaitFor([&] {
        return sensor.receivedLines().contains("$getappv#") && apply->isEnabled() && dst3->text() == lastDstOctet;
    }, 20000);
}

// A protocol record of a Custom layout with Format bytes b0 b1 00 00.
OutputProtocolType layoutRecord(uint8_t b0, uint8_t b1)
{
    OutputProtocolType record;
    const uint8_t format[4] = {b0, b1, 0, 0};
    std::copy(std::begin(format), std::end(format), record.Format);
    record.value = (uint32_t(b0) << 24) | (uint32_t(b1) << 16);
    return record;
}

// Types `text` over the whole of `edit` as the user does; false when the
// edit never got the focus.
bool typeOver(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }))
        return false;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    return true;
}

// Hands a settings answer to the window's worker in the worker's thread, as
// the data socket would.
bool takeEthernetAnswer(MainWindow *w, const QByteArray &answer, QString *summary)
{
    Worker *k = w->worker();
    *summary = callInThread(k, [k, answer] { return k->processUdpCmdDatagrams(answer, true); });
    return true;
}

EthSettingsValues baseValues()
{
    EthSettingsValues v;
    v.imuUdpPort = 8088;
    v.localUdpPort = 8080;
    v.imuIp = {192, 168, 0, 100};
    v.dstIp = {255, 255, 255, 255};
    v.imuFlags = 0x10;
    v.protocolWords = {{{0, 0, 0, 0x12}, {0, 0, 0, 0x03}, {0, 0, 0, 0x0D}, {0, 0, 0, 0x0F}}};
    v.ethProtocol = 0;
    v.transporter = 0;
    v.baudCodes = {5, 5, 5, 0};
    v.frequency = 100;
    return v;
}

const QByteArray kBaseHex = "0000050A" "1F98" "1F90" "C0A80064" "FFFFFFFF" "00000010"
                            "00000012" "00000003" "0000000D" "0000000F" "00" "00" "05050500" "0064";

} // namespace

class TestConfigEditor : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ModalAnswers m_modals;

    // A shown, active window on `link` with its Apply buttons on.
    static std::unique_ptr<MainWindow> activeWindow(int link)
    {
        auto w = makeWindow();
        w->setLinkRequestForTest(link);
        w->show();
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        w->enableAllButtons(true);
        return w;
    }

    // Types `typed` into `edit` as the user does, finishes the edit by
    // `finish` ("Return", "Tab" or "click on Apply") and clicks the Ethernet
    // Apply; the message box that comes is answered into title and text.
    // False when the edit never got the focus.
    bool typeFinishAndApply(MainWindow *w, QLineEdit *edit, const QString &typed, const QString &finish,
                            QString &title, QString &text)
    {
        if (!typeOver(edit, typed))
            return false;
        m_modals.answerMessageBox(&title, &text);
        if (finish == QLatin1String("Return"))
            QTest::keyClick(edit, Qt::Key_Return);
        else if (finish == QLatin1String("Tab"))
            QTest::keyClick(edit, Qt::Key_Tab);
        QTest::mouseClick(child<QPushButton>(w, "pushButtonApplyChangesEthernet"), Qt::LeftButton);
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        keepWindowFilesIn(m_dir);
        SettingsDialog::setPortLister(&listedPorts);
        registerCrossThreadTypes();
    }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect|connectSlotsByName")));
        programSettings().clear();
        g_ports.clear();
        m_modals.start();
        // The device mirror is one global record: start every test from its initial values.
        UserSettings.imuFlags = 0;
        UserSettings.outputFrequency = 100;
        for (auto &code : UserSettings.baudCode)
            code = 0;
        UserSettings.baudCode[0] = UserSettings.baudCode[1] = UserSettings.baudCode[2] = 5;
        UserSettings.rollOffset = UserSettings.pitchOffset = UserSettings.yawOffset = 0.0;
    }

    void cleanup()
    {
        m_modals.stop();
    }

    // ------------------------------------------------------------------
    // The settings datagram

    void datagramBytes_data()
    {
        QTest::addColumn<EthSettingsValues>("values");
        QTest::addColumn<uint32_t>("counter");
        QTest::addColumn<QByteArray>("hexAfterKeyword"); // bytes 8..71

        const QByteArray zeroOffsets = "000000000000000000000000";
        const QByteArray noHeader = "0000000000000000";
        QTest::newRow("ports, addresses, flags, protocols, bauds, frequency")
            << baseValues() << 1u << kBaseHex + zeroOffsets + noHeader;

        EthSettingsValues v = baseValues();
        v.rollOffset = 1.5;
        v.pitchOffset = -1.5;
        v.yawOffset = 0.01;
        v.header = QStringLiteral("HDR");
        QTest::newRow("offsets x 65536 rounded away from zero, header")
            << v << 7u << kBaseHex + "00018000" "FFFE8000" "00000290" + "4844520000000000";

        v = baseValues();
        v.yawOffset = -0.01;
        v.pitchOffset = 2.0; // exact: stays
        QTest::newRow("negative hundredth, exact integer") << v << 2u << kBaseHex + "00000000" "00020000" "FFFFFD70" + noHeader;

        v = baseValues();
        v.header = QStringLiteral("abcdefg\u00C4"); // 9 bytes in UTF-8
        QTest::newRow("header cut before a character that does not fit")
            << v << 3u << kBaseHex + zeroOffsets + "6162636465666700";

        v = baseValues();
        v.header = QStringLiteral("ABCDEFGH");
        QTest::newRow("header of exactly 8 bytes") << v << 3u << kBaseHex + zeroOffsets + "4142434445464748";

        v = baseValues();
        v.transporter = 0xFF;
        v.ethProtocol = 0x03;
        v.frequency = 500;
        QByteArray hex = kBaseHex;
        hex.replace(hex.size() - 16, 16, "03" "FF" "05050500" "01F4");
        QTest::newRow("transporter without selection, Ethernet protocol, 500 Hz") << v << 4u << hex + zeroOffsets + noHeader;

        v = baseValues();
        QTest::newRow("counter keeps its low 16 bits") << v << 0x12345u << kBaseHex + zeroOffsets + noHeader;
    }

    void datagramBytes()
    {
        QFETCH(EthSettingsValues, values);
        QFETCH(uint32_t, counter);
        QFETCH(QByteArray, hexAfterKeyword);

        const QByteArray d = buildEthSettingsDatagram(values, counter);
        QCOMPARE(d.size(), EthSettingsDatagramSize);
        const QByteArray first72 = "$TALVEN#" + QByteArray::fromHex(hexAfterKeyword);
        QCOMPARE(first72.size(), 72);
        QCOMPARE(d.left(72).toHex(), first72.toHex());
        QCOMPARE(d.mid(72).toHex(), uniqueIdOf(first72, counter).toHex());
    }

    void crcIsIso3309()
    {
        // The standard check value of this CRC (CRC-16/X-25).
        QCOMPARE(referenceCrc("123456789"), uint16_t(0x906E));
        QCOMPARE(settingsCrc("123456789"), uint16_t(0x906E));
    }

    void offsetEncoding_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<int>("wire");
        QTest::newRow("1.5") << 1.5 << 0x18000;
        QTest::newRow("-1.5") << -1.5 << -0x18000;
        QTest::newRow("0.01 up") << 0.01 << 656;
        QTest::newRow("-0.01 down") << -0.01 << -656;
        QTest::newRow("90") << 90.0 << 90 * 65536;
        QTest::newRow("beyond the range: held at the top") << 1e9 << std::numeric_limits<int32_t>::max();
        QTest::newRow("beyond the range: held at the bottom") << -1e9 << std::numeric_limits<int32_t>::min();
    }

    void offsetEncoding()
    {
        QFETCH(double, degrees);
        QFETCH(int, wire);
        QCOMPARE(offsetToDatagram(degrees), wire);
    }

    // What a port edit sends: never port 0, nor a text that is no port.
    void portFieldValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sent");
        QTest::newRow("a port") << "8081" << 8081;
        QTest::newRow("the highest port") << "65535" << 65535;
        QTest::newRow("0: the port last accepted") << "0" << 8088;
        QTest::newRow("00000: the port last accepted") << "00000" << 8088;
        QTest::newRow("above 65535: the port last accepted") << "70000" << 8088;
        QTest::newRow("empty: the port last accepted") << "" << 8088;
    }

    void portFieldValues()
    {
        QFETCH(QString, text);
        QFETCH(int, sent);
        QCOMPARE(portField(text, 8088), uint16_t(sent));
    }

    // The window's Apply on an Ethernet link: what it reads from the widgets,
    // what it keeps per port, and what it writes into the device mirror.
    void datagramFromWidgets()
    {
        Recorder rec;
        auto w = makeWindow();
        rec.attach(w.get());

        // Port 2 reported a Custom layout while it was the active port.
        w->setLinkRequestForTest(2);
        w->setActivePrtId(2);
        OutputProtocolType custom;
        const uint8_t layout[4] = {0xE0, 0xF8, 0, 0};
        std::copy(std::begin(layout), std::end(layout), custom.Format);
        custom.value = 0xE0F80000;
        w->ProcessProtocolParameters(custom, 2);

        child<QComboBox>(w.get(), "comboBoxPrt0Prtc")->setCurrentText(QStringLiteral("BinaryData"));
        child<QComboBox>(w.get(), "comboBoxPrt1Prtc")->setCurrentText(QStringLiteral("TSS1"));
        child<QComboBox>(w.get(), "comboBoxPrt2Prtc")->setCurrentText(QStringLiteral("Custom"));
        child<QComboBox>(w.get(), "comboBoxPrt3Prtc")->setCurrentText(QStringLiteral("PRDID"));
        child<QComboBox>(w.get(), "comboBoxEthProtocol")->setCurrentText(QStringLiteral("TSS1"));
        for (const char *name : {"RS232BaudRateBox", "RS422BaudRateBox", "GPSRS232BaudRateBox"})
            child<QComboBox>(w.get(), name)->setCurrentText(QStringLiteral("115200"));
        child<QComboBox>(w.get(), "comboBoxAuxRS422BaudRate")->setCurrentText(QStringLiteral("4800"));
        child<QComboBox>(w.get(), "IMUfreqBox")->setCurrentText(QStringLiteral("100"));
        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof")->setValue(1.5);
        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxPof")->setValue(-0.01);
        child<QLineEdit>(w.get(), "lineEditCustomHeader")->setText(QStringLiteral("HDR"));
        const char *const ip[4] = {"192", "168", "0", "100"};
        const char *const dst[4] = {"192", "168", "0", "120"};
        for (int i = 0; i < 4; ++i) {
            child<QLineEdit>(w.get(), qPrintable(QStringLiteral("lineEditIMUIP4_%1").arg(i)))->setText(QLatin1String(ip[i]));
            child<QLineEdit>(w.get(), qPrintable(QStringLiteral("lineEditDstIP4_%1").arg(i)))->setText(QLatin1String(dst[i]));
        }
        w->ProcessIMUFlags(0x21);
        UserSettings.imuFlags = 0x21;
        // A transport the selector has no item for leaves it on UDP (byte 45 stays 00, not FF).
        w->ProcessEthProtocolParameters(0x03, 1);
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxEthTransporter")->currentText(), QStringLiteral("UDP"));
        asAfterReadPass(w.get());

        w->setLinkRequestForTest(1);
        w->ApplyEthernetSettings(0);
        w->ApplyEthernetSettings(1);
        QCOMPARE(rec.events, (QStringList{"datagram:192.168.0.100:0", "datagram:192.168.0.100:0"}));
        const QByteArray first72 = "$TALVEN#" + QByteArray::fromHex("0000050A" "1F98" "1F90" "C0A80064" "C0A80078" "00000021"
                                                                    "00000012" "00000003" "E0F80000" "0000000F" "03" "00"
                                                                    "05050500" "0064" "00018000" "FFFFFD70" "00000000"
                                                                    "4844520000000000");
        QCOMPARE(rec.datagrams.at(0).toHex(), (first72 + uniqueIdOf(first72, 1)).toHex());
        // Same widgets, next datagram: only the counter in the last two bytes differs.
        QCOMPARE(rec.datagrams.at(1).left(74), rec.datagrams.at(0).left(74));
        QCOMPARE(rec.datagrams.at(1).mid(74).toHex(), QByteArray("0002"));

        // What was sent is now the device mirror.
        QCOMPARE(UserSettings.outputFrequency.load(), 100u);
        QCOMPARE(UserSettings.baudCode[0].load(), 5u);
        QCOMPARE(UserSettings.baudCode[3].load(), 0u);
        QCOMPARE(UserSettings.rollOffset.load(), 1.5);
        QCOMPARE(UserSettings.pitchOffset.load(), -0.01);

        // Switching the device to a dynamic address: no fixed address in the
        // first datagram, the dynamic bit in the flag word, and "0.0.0.0".
        child<QRadioButton>(w.get(), "radioButtonDynamicIP")->click();
        rec.events.clear();
        rec.datagrams.clear();
        w->ApplyEthernetSettings(0);
        QCOMPARE(rec.events, QStringList{"datagram:0.0.0.0:0"});
        QCOMPARE(rec.datagrams.at(0).mid(16, 4).toHex(), QByteArray("00000000"));
        QCOMPARE(rec.datagrams.at(0).mid(24, 4).toHex(), QByteArray("00000031"));
        QCOMPARE(UserSettings.imuFlags.load(), 0x31u);
        // Once the mirror has the bit, the octets go along again.
        w->ApplyEthernetSettings(0);
        QCOMPARE(rec.datagrams.at(1).mid(16, 4).toHex(), QByteArray("c0a80064"));

        // Named protocols on port 2 are stored, and the stored word goes out
        // again when the port is set back to Custom.
        child<QComboBox>(w.get(), "comboBoxPrt2Prtc")->setCurrentText(QStringLiteral("EM1000"));
        w->ApplyEthernetSettings(0);
        QCOMPARE(rec.datagrams.at(2).mid(36, 4).toHex(), QByteArray("0000000d"));
        child<QComboBox>(w.get(), "comboBoxPrt2Prtc")->setCurrentText(QStringLiteral("Custom"));
        w->ApplyEthernetSettings(0);
        QCOMPARE(rec.datagrams.at(3).mid(36, 4).toHex(), QByteArray("0000000d"));

        // No Ethernet link: nothing is built.
        w->setLinkRequestForTest(2);
        w->ApplyEthernetSettings(0);
        QCOMPARE(rec.datagrams.size(), 4);
    }

    // On an Ethernet link no port is the active one: a port the device
    // reports on a Custom layout still keeps that layout in the datagram.
    void datagramKeepsReportedLayout()
    {
        Recorder rec;
        auto w = makeWindow();
        rec.attach(w.get());
        w->setLinkRequestForTest(1);
        w->ProcessProtocolParameters(layoutRecord(0xC2, 0x30), 3);
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt3Prtc")->currentText(), QStringLiteral("Custom"));

        w->ApplyEthernetSettings(0);
        QCOMPARE(rec.datagrams.size(), 1);
        QCOMPARE(rec.datagrams.at(0).mid(40, 4).toHex(), QByteArray("c2300000"));
    }

    // ------------------------------------------------------------------
    // Applies over the serial link, against the stand-in

    void serialApplies_data()
    {
        QTest::addColumn<QByteArray>("activePort");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QStringList>("state"); // tag=value, or prtN=four bytes in hex

        QTest::newRow("AUX RS422 baud rate") << QByteArray("0") << Edit([](MainWindow *w) {
            child<QComboBox>(w, "comboBoxAuxRS422BaudRate")->setCurrentText(QStringLiteral("115200"));
        }) << "pushButtonApplyChangesIMU" << QByteArrayList{"$setbd4#115200"} << QStringList{"bd4=115200"};

        // Active port 2: a new rate for the port in use would reopen the link and read the settings again.
        QTest::newRow("port 1 protocol and RS232 baud rate") << QByteArray("2") << Edit([](MainWindow *w) {
            child<QComboBox>(w, "comboBoxPrt1Prtc")->setCurrentText(QStringLiteral("TSS3"));
            child<QComboBox>(w, "RS232BaudRateBox")->setCurrentText(QStringLiteral("9600"));
        }) << "pushButtonApplyChangesIMU" << QByteArrayList{"$setprt#0.0.0.5:1", "$setbd1#9600"}
           << QStringList{"prt1=00000005", "bd1=9600", "prt0=00000012"};

        QTest::newRow("frequency, flag and roll offset") << QByteArray("0") << Edit([](MainWindow *w) {
            child<QComboBox>(w, "IMUfreqBox")->setCurrentText(QStringLiteral("50"));
            child<QCheckBox>(w, "checkBoxInvPitch")->click();
            child<QDoubleSpinBox>(w, "doubleSpinBoxRof")->setValue(1.5);
        }) << "pushButtonApplyChangesIMUOutputSettings"
           << QByteArrayList{"$setfrq#50", "$setflg#0.0.0.35", "$setrof#1.50"}
           << QStringList{"frq=50", "flg=0.0.0.35", "rof=1.50"};

        QTest::newRow("custom frequency typed in") << QByteArray("0") << Edit([](MainWindow *w) {
            auto *freq = child<QComboBox>(w, "IMUfreqBox");
            freq->setCurrentIndex(0);
            QTest::keyClicks(freq->lineEdit(), QStringLiteral("250"));
            QTest::keyClick(freq->lineEdit(), Qt::Key_Return);
        }) << "pushButtonApplyChangesIMUOutputSettings" << QByteArrayList{"$setfrq#250"} << QStringList{"frq=250"};

        // Apply sends what the box shows, Enter pressed or not.
        QTest::newRow("custom frequency typed, no Enter") << QByteArray("0") << Edit([](MainWindow *w) {
            auto *freq = child<QComboBox>(w, "IMUfreqBox");
            freq->setCurrentIndex(0);
            QTest::keyClicks(freq->lineEdit(), QStringLiteral("37"));
        }) << "pushButtonApplyChangesIMUOutputSettings" << QByteArrayList{"$setfrq#37"} << QStringList{"frq=37"};

        QTest::newRow("listed frequency typed, no Enter") << QByteArray("0") << Edit([](MainWindow *w) {
            auto *freq = child<QComboBox>(w, "IMUfreqBox");
            freq->setCurrentIndex(0);
            QTest::keyClicks(freq->lineEdit(), QStringLiteral("50"));
            child<QCheckBox>(w, "checkBoxInvRoll")->click();
        }) << "pushButtonApplyChangesIMUOutputSettings" << QByteArrayList{"$setfrq#50", "$setflg#0.0.0.32"}
           << QStringList{"frq=50", "flg=0.0.0.32"};

        QTest::newRow("field selection of active port 3") << QByteArray("3") << Edit([](MainWindow *w) {
            child<QCheckBox>(w, "checkBoxRoll")->click();
            child<QCheckBox>(w, "checkBoxChecksum")->click();
            child<QLineEdit>(w, "lineEditCustomHeader")->setText(QStringLiteral("HDR"));
        }) << "pushButtonApplyProtocol" << QByteArrayList{"$sethdr#HDR", "$setprt#128.8.0.0:3"}
           << QStringList{"hdr=HDR", "prt3=80080000"};

        QTest::newRow("destination address and device port") << QByteArray("0") << Edit([](MainWindow *w) {
            auto *octet = child<QLineEdit>(w, "lineEditDstIP4_3");
            octet->selectAll();
            QTest::keyClicks(octet, QStringLiteral("77"));
            auto *port = child<QLineEdit>(w, "lineEditIMUUdpPort");
            port->selectAll();
            QTest::keyClicks(port, QStringLiteral("8090"));
            QTest::keyClick(port, Qt::Key_Return);
        }) << "pushButtonApplyChangesEthernet" << QByteArrayList{"$setdip#192.168.0.77", "$setsrp#8090"}
           << QStringList{"dip=192.168.0.77", "srp=8090"};

        QTest::newRow("local port") << QByteArray("0") << Edit([](MainWindow *w) {
            auto *port = child<QLineEdit>(w, "lineEditLocalUdpPort");
            port->selectAll();
            QTest::keyClicks(port, QStringLiteral("8081"));
            QTest::keyClick(port, Qt::Key_Return);
        }) << "pushButtonApplyChangesEthernet" << QByteArrayList{"$setdsp#8081"} << QStringList{"dsp=8081"};

        QTest::newRow("dynamic address") << QByteArray("0") << Edit([](MainWindow *w) {
            child<QRadioButton>(w, "radioButtonDynamicIP")->click();
        }) << "pushButtonApplyChangesEthernet" << QByteArrayList{"$setsip#0.0.0.0"} << QStringList{"sip=0.0.0.0"};

        // The compass page is not offered; its Apply still works when reached.
        QTest::newRow("north offset") << QByteArray("0") << Edit([](MainWindow *w) {
            auto *north = child<QDoubleSpinBox>(w, "doubleSpinBoxNorthOffset");
            north->setValue(12.5);
            Q_EMIT north->editingFinished();
        }) << "on_pushButtonApplyChangesCompass_clicked" << QByteArrayList{"$setnor#12.5"} << QStringList{"nor=12.5"};

        QTest::newRow("nothing changed") << QByteArray("0") << Edit([](MainWindow *) {})
                                         << "pushButtonApplyChangesIMUOutputSettings" << QByteArrayList{}
                                         << QStringList{"frq=100", "flg=0.0.0.33"};
    }

    void serialApplies()
    {
        QFETCH(QByteArray, activePort);
        QFETCH(Edit, edit);
        QFETCH(QString, button);
        QFETCH(QByteArrayList, lines);
        QFETCH(QStringList, state);

        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setAnswer("pid", activePort);
        g_ports = {portItemOf(sensor)};
        auto w = makeWindow();
        w->show();
        QVERIFY(connectAndRead(w.get(), sensor));
        sensor.clearReceived();

        edit(w.get());
        if (button.startsWith(QLatin1String("on_")))
            QVERIFY(QMetaObject::invokeMethod(w.get(), qPrintable(button)));
        else
            child<QPushButton>(w.get(), qPrintable(button))->click();

        auto *apply = child<QPushButton>(w.get(), "pushButtonApplyChangesIMU");
        QTRY_COMPARE_WITH_TIMEOUT(sensor.receivedLines(), lines, 10000);
        // The worker ends the burst by switching the buttons back on; nothing follows.
        QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 10000);
        QTest::qWait(200);
        QCOMPARE(sensor.receivedLines(), lines);

        for (const QString &entry : state) {
            const QString tag = entry.section(QLatin1Char('='), 0, 0);
            const QByteArray value = entry.section(QLatin1Char('='), 1).toLatin1();
            if (tag.startsWith(QLatin1String("prt")))
                QCOMPARE(sensor.protocolWord(tag.mid(3).toInt()).toHex(), value.toLower());
            else
                QCOMPARE(sensor.answer(tag.toLatin1()), value);
        }
    }

    // "custom" chosen and nothing typed: Apply has no frequency to send and
    // says so; the other changes wait for the next Apply, and the list is
    // unchanged. Once a frequency is typed, the same Apply sends all.
    void customFrequencyNotTypedIsRefused()
    {
        auto w = activeWindow(2);
        QVERIFY(w);
        Recorder rec;
        rec.attach(w.get());
        auto *freq = child<QComboBox>(w.get(), "IMUfreqBox");
        freq->setCurrentIndex(1);
        freq->setCurrentIndex(0);
        const int listed = freq->count();
        child<QCheckBox>(w.get(), "checkBoxInvPitch")->click();

        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        auto *apply = child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings");
        QTest::mouseClick(apply, Qt::LeftButton);
        QTRY_COMPARE(title, QStringLiteral("Warning"));
        QVERIFY2(text.contains(QLatin1String("1 to 500 Hz")), qPrintable(text));
        QCOMPARE(rec.events, QStringList());
        QCOMPARE(freq->count(), listed);

        QTest::keyClicks(freq->lineEdit(), QStringLiteral("120"));
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(rec.events.size(), 1);
        QVERIFY2(rec.events.first().startsWith(QLatin1String("flags:0x101:1:")), qPrintable(rec.events.first()));
        QVERIFY2(rec.events.first().endsWith(QLatin1String(";120")), qPrintable(rec.events.first()));
        QCOMPARE(freq->currentText(), QStringLiteral("120"));
        QVERIFY(!freq->isEditable());
    }

    // A read pass puts the device's values into the widgets and leaves no
    // change flag raised: applying afterwards sends nothing.
    void readPassFillsWidgetsAndClearsFlags()
    {
        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setAnswer("srn", "XJV402611180042"); // hardware 40 has Ethernet
        sensor.setAnswer("pid", "1");
        sensor.setAnswer("bd2", "9600");
        sensor.setAnswer("bd4", "230400");
        sensor.setAnswer("frq", "200"); // not in the list: appended
        sensor.setAnswer("flg", "0.0.0.17"); // invert roll, dynamic address
        sensor.setAnswer("rof", "1.25");
        sensor.setAnswer("pof", "-2.50");
        sensor.setAnswer("srp", "9000");
        sensor.setAnswer("dsp", "9001");
        sensor.setAnswer("sip", "10.1.2.3");
        sensor.setAnswer("dip", "10.1.2.200");
        sensor.setAnswer("prt", "0.0.0.16:2"); // raw data, second code
        sensor.setAnswer("eth", "0,3");
        g_ports = {portItemOf(sensor)};
        auto w = makeWindow();
        w->show();
        QVERIFY(connectAndRead(w.get(), sensor));

        QCOMPARE(child<QComboBox>(w.get(), "RS232BaudRateBox")->currentText(), QStringLiteral("115200"));
        QCOMPARE(child<QComboBox>(w.get(), "RS422BaudRateBox")->currentText(), QStringLiteral("9600"));
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxAuxRS422BaudRate")->currentText(), QStringLiteral("230400"));
        auto *freq = child<QComboBox>(w.get(), "IMUfreqBox");
        QCOMPARE(freq->currentText(), QStringLiteral("200"));
        QCOMPARE(freq->count(), 11);
        QVERIFY(!freq->isEditable());
        QVERIFY(child<QCheckBox>(w.get(), "checkBoxInvRoll")->isChecked());
        QVERIFY(!child<QCheckBox>(w.get(), "checkBoxPositiveYaw")->isChecked());
        auto *dynamic = child<QRadioButton>(w.get(), "radioButtonDynamicIP");
        QVERIFY(dynamic->isEnabled());
        QVERIFY(dynamic->isChecked());
        QVERIFY(!child<QLineEdit>(w.get(), "lineEditIMUIP4_0")->isEnabled());
        QCOMPARE(child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof")->value(), 1.25);
        QCOMPARE(child<QDoubleSpinBox>(w.get(), "doubleSpinBoxPof")->value(), -2.5);
        QCOMPARE(child<QLineEdit>(w.get(), "lineEditIMUUdpPort")->text(), QStringLiteral("9000"));
        QCOMPARE(child<QLineEdit>(w.get(), "lineEditLocalUdpPort")->text(), QStringLiteral("9001"));
        QStringList ip, dst;
        for (int i = 0; i < 4; ++i) {
            ip << child<QLineEdit>(w.get(), qPrintable(QStringLiteral("lineEditIMUIP4_%1").arg(i)))->text();
            dst << child<QLineEdit>(w.get(), qPrintable(QStringLiteral("lineEditDstIP4_%1").arg(i)))->text();
        }
        QCOMPARE(ip, (QStringList{"10", "1", "2", "3"}));
        QCOMPARE(dst, (QStringList{"10", "1", "2", "200"}));
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt0Prtc")->currentText(), QStringLiteral("BinaryData"));
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt1Prtc")->currentText(), QStringLiteral("TSS1"));
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt2Prtc")->currentText(), QStringLiteral("RawData"));
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt3Prtc")->currentText(), QStringLiteral("PRDID"));
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxEthProtocol")->currentText(), QStringLiteral("TSS1"));
        QCOMPARE(child<QLabel>(w.get(), "labelCurrentActivePort")->text(), QStringLiteral("RS422"));
        // Active port 1 carries TSS1: its field boxes are shown unchecked and usable.
        QVERIFY(child<QCheckBox>(w.get(), "checkBoxRoll")->isEnabled());
        QVERIFY(child<QAction>(w.get(), "actionEthernetConnect")->isEnabled());
        QVERIFY(child<QGroupBox>(w.get(), "groupBoxEthernet")->isEnabled());

        Recorder rec;
        rec.attach(w.get());
        sensor.clearReceived();
        child<QPushButton>(w.get(), "pushButtonApplyChangesIMU")->click();
        child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings")->click();
        child<QPushButton>(w.get(), "pushButtonApplyChangesEthernet")->click();
        QCOMPARE(rec.events, (QStringList{"scan:0", "scan:0"}));
        QTest::qWait(300); // several ticks: a stray pending command would have gone out
        QCOMPARE(sensor.receivedLines(), QByteArrayList{});
    }

    // While a user-requested read runs, answers that move the protocol
    // selectors mark nothing; once it is done they do again.
    void readingGuard_data()
    {
        QTest::addColumn<bool>("reading");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("read running: nothing to send") << true << QStringList{"scan:0"};
        QTest::newRow("no read: the moved selectors are changes")
            << false
            // The ports the device has not reported stay "unknown" and are not sent.
            << QStringList{"format:00000005::1", "flags:0x1000000:2:", "eth:3,0",
                           "flags:0x400000:0:unknown;unknown;unknown;unknown;0;0.0.0.0;255.255.255.255;8088;8080",
                           "scan:1"};
    }

    void readingGuard()
    {
        QFETCH(bool, reading);
        QFETCH(QStringList, events);
        Recorder rec;
        auto w = makeWindow();
        w->setLinkRequestForTest(2);
        asAfterReadPass(w.get());
        if (reading)
            w->on_actionReadSettings_triggered();

        OutputProtocolType tss3;
        tss3.value = 0x05;
        w->ProcessProtocolParameters(tss3, 1);
        w->ProcessEthProtocolParameters(0x03, 0);
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt1Prtc")->currentText(), QStringLiteral("TSS3"));
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxEthProtocol")->currentText(), QStringLiteral("TSS1"));

        rec.attach(w.get());
        w->on_pushButtonApplyChangesIMU_clicked();
        QCOMPARE(rec.events, events);

        // The end of the read lifts the guard.
        w->readUserSettingsDone();
        rec.events.clear();
        w->ProcessEthProtocolParameters(0x06, 0);
        w->on_pushButtonApplyChangesIMU_clicked();
        QCOMPARE(rec.events.value(0), QStringLiteral("eth:6,0"));
    }

    // ------------------------------------------------------------------
    // Applies as signals, without a device

    void applySignals_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QStringList>("events");

        const QString defaults = QStringLiteral("unknown;unknown;unknown;%1;%2;%3;255.255.255.255;8088;%4");
        const Edit localPort = [](MainWindow *w) {
            auto *port = child<QLineEdit>(w, "lineEditLocalUdpPort");
            port->setText(QStringLiteral("8081"));
            Q_EMIT port->editingFinished();
        };
        QTest::newRow("Interface, nothing changed") << 2 << Edit([](MainWindow *) {})
                                                    << "on_pushButtonApplyChangesIMU_clicked" << QStringList{"scan:0"};
        QTest::newRow("Interface, local port, Ethernet")
            << 1 << localPort << "on_pushButtonApplyChangesEthernet_clicked"
            << QStringList{"datagram:0.0.0.0:0", "reset:8081", "scan:1"};
        QTest::newRow("Interface, local port, serial")
            << 2 << localPort << "on_pushButtonApplyChangesEthernet_clicked"
            << QStringList{"flags:0x20:0:" + defaults.arg("unknown", "0", "0.0.0.0", "8081"), "reset:8081", "scan:1"};
        QTest::newRow("Interface, AUX RS422 baud, serial") << 2 << Edit([](MainWindow *w) {
            child<QComboBox>(w, "comboBoxAuxRS422BaudRate")->setCurrentText(QStringLiteral("115200"));
        }) << "on_pushButtonApplyChangesIMU_clicked"
           << QStringList{"flags:0x20000:0:" + defaults.arg("115200", "0", "0.0.0.0", "8080"), "scan:0"};
        QTest::newRow("Interface, a baud back on unknown, serial") << 2 << Edit([](MainWindow *w) {
            auto *aux = child<QComboBox>(w, "comboBoxAuxRS422BaudRate");
            aux->setCurrentText(QStringLiteral("4800"));
            asAfterReadPass(w);
            aux->setCurrentText(QStringLiteral("unknown"));
            child<QComboBox>(w, "RS232BaudRateBox")->setCurrentText(QStringLiteral("9600"));
        }) << "on_pushButtonApplyChangesIMU_clicked"
           << QStringList{"flags:0x4000:0:9600;unknown;unknown;unknown;0;0.0.0.0;255.255.255.255;8088;8080", "scan:0"};
        QTest::newRow("Interface, dynamic address, serial") << 2 << Edit([](MainWindow *w) {
            w->ProcessIMUFlags(0);
            asAfterReadPass(w);
            for (int i = 0; i < 4; ++i)
                child<QLineEdit>(w, qPrintable(QStringLiteral("lineEditIMUIP4_%1").arg(i)))->setText(QStringLiteral("7"));
            child<QRadioButton>(w, "radioButtonDynamicIP")->click();
        }) << "on_pushButtonApplyChangesIMU_clicked"
           << QStringList{"flags:0x40:0:" + defaults.arg("unknown", "1", "0.0.0.0", "8080"), "scan:1"};
        QTest::newRow("Interface, destination, no link") << 0 << Edit([](MainWindow *w) {
            Q_EMIT child<QLineEdit>(w, "lineEditDstIP4_0")->textEdited(QStringLiteral("255"));
        }) << "on_pushButtonApplyChangesIMU_clicked" << QStringList{"scan:1"};

        const Edit rollAndPositiveYaw = [](MainWindow *w) {
            child<QCheckBox>(w, "checkBoxInvRoll")->click();
            child<QCheckBox>(w, "checkBoxPositiveYaw")->click();
        };
        QTest::newRow("Output Settings, flags") << 2 << rollAndPositiveYaw
                                                << "on_pushButtonApplyChangesIMUOutputSettings_clicked"
                                                << QStringList{"flags:0x100:1:33;0.00;0.00;0.00;"};
        QTest::newRow("Output Settings, flags with dynamic address") << 2 << Edit([=](MainWindow *w) {
            w->ProcessIMUFlags(0x10);
            asAfterReadPass(w);
            rollAndPositiveYaw(w);
        }) << "on_pushButtonApplyChangesIMUOutputSettings_clicked" << QStringList{"flags:0x100:1:49;0.00;0.00;0.00;"};
        QTest::newRow("Output Settings, nothing changed")
            << 2 << Edit([](MainWindow *) {}) << "on_pushButtonApplyChangesIMUOutputSettings_clicked" << QStringList{};
        QTest::newRow("Output Settings, custom rate typed in") << 2 << Edit([](MainWindow *w) {
            auto *freq = child<QComboBox>(w, "IMUfreqBox");
            QTest::keyClicks(freq->lineEdit(), QStringLiteral("600"));
            QCOMPARE(freq->currentText(), QString()); // above 500: cleared at once
            QTest::keyClicks(freq->lineEdit(), QStringLiteral("250"));
            QTest::keyClick(freq->lineEdit(), Qt::Key_Return);
            QCOMPARE(freq->count(), 11);
            QCOMPARE(freq->currentIndex(), 10);
        }) << "on_pushButtonApplyChangesIMUOutputSettings_clicked" << QStringList{"flags:0x1:1:0;0.00;0.00;0.00;250"};

        QTest::newRow("Interface, port 0 protocol, the Custom layouts of the others kept") << 2 << Edit([](MainWindow *w) {
            w->setActivePrtId(1);
            w->ProcessProtocolParameters(layoutRecord(0xE0, 0xF8), 1);
            w->protocolHeaderSetText(QStringLiteral("HEADER"), QStringLiteral("$ABC")); // learnt from its stream
            w->ProcessProtocolParameters(layoutRecord(0xC2, 0x30), 3);
            asAfterReadPass(w);
            child<QComboBox>(w, "comboBoxPrt0Prtc")->setCurrentText(QStringLiteral("TSS1"));
        }) << "on_pushButtonApplyChangesIMU_clicked"
           << QStringList{"format:00000003::0", "format:e0f80000:$ABC:1", "format:c2300000::3", "flags:0x2:2:",
                          "scan:0"};
        QTest::newRow("Output Protocol, then Interface: the applied layout stays") << 2 << Edit([](MainWindow *w) {
            w->setActivePrtId(1);
            child<QComboBox>(w, "comboBoxPrt1Prtc")->setCurrentText(QStringLiteral("BinaryData"));
            asAfterReadPass(w);
            child<QCheckBox>(w, "checkBoxRoll")->setChecked(true);
            child<QLineEdit>(w, "lineEditCustomHeader")->setText(QStringLiteral("HDR"));
            w->on_pushButtonApplyProtocol_clicked();
            asAfterReadPass(w);
            child<QComboBox>(w, "comboBoxPrt0Prtc")->setCurrentText(QStringLiteral("TSS1"));
        }) << "on_pushButtonApplyChangesIMU_clicked"
           << QStringList{"format:00000003::0", "format:80000000:HDR:1", "flags:0x2:2:", "scan:0"};
        QTest::newRow("Output Protocol, active port 3, serial") << 2 << Edit([](MainWindow *w) {
            w->setActivePrtId(3);
            child<QCheckBox>(w, "checkBoxRoll")->setChecked(true);
            child<QCheckBox>(w, "checkBoxChecksum")->setChecked(true);
            child<QLineEdit>(w, "lineEditCustomHeader")->setText(QStringLiteral("HDR"));
        }) << "on_pushButtonApplyProtocol_clicked"
           << QStringList{"format:80080000:HDR:3", "flags:0x4001000:2:HDR;128;8;0;0;3"};
        QTest::newRow("Output Protocol, no active port reported, serial") << 2 << Edit([](MainWindow *w) {
            child<QCheckBox>(w, "checkBoxRoll")->setChecked(true);
        }) << "on_pushButtonApplyProtocol_clicked" << QStringList{};
        QTest::newRow("Output Protocol, Ethernet") << 1 << Edit([](MainWindow *w) {
            child<QCheckBox>(w, "checkBoxRoll")->setChecked(true);
        }) << "on_pushButtonApplyProtocol_clicked" << QStringList{"datagram:0.0.0.0:0"};
        QTest::newRow("port protocol via Interface, Ethernet") << 1 << Edit([](MainWindow *w) {
            child<QComboBox>(w, "comboBoxPrt1Prtc")->setCurrentText(QStringLiteral("TSS1"));
        }) << "on_pushButtonApplyChangesIMU_clicked" << QStringList{"datagram:0.0.0.0:0", "scan:0"};
        QTest::newRow("compass, serial") << 2 << Edit([](MainWindow *w) {
            Q_EMIT child<QDoubleSpinBox>(w, "doubleSpinBoxYgauss")->editingFinished();
        }) << "on_pushButtonApplyChangesCompass_clicked" << QStringList{"flags:0x100000:3:0.0;0.00;0.00;0.00"};
    }

    void applySignals()
    {
        QFETCH(int, link);
        QFETCH(Edit, edit);
        QFETCH(QString, slot);
        QFETCH(QStringList, events);
        Recorder rec;
        auto w = makeWindow();
        w->setLinkRequestForTest(link);
        asAfterReadPass(w.get());
        edit(w.get());
        rec.attach(w.get());
        QVERIFY(QMetaObject::invokeMethod(w.get(), qPrintable(slot)));
        QCOMPARE(rec.events, events);

        // The flags went with the Apply: a second one has nothing to send.
        rec.events.clear();
        QVERIFY(QMetaObject::invokeMethod(w.get(), qPrintable(slot)));
        const bool interfaceApply = slot == QLatin1String("on_pushButtonApplyChangesIMU_clicked")
                                    || slot == QLatin1String("on_pushButtonApplyChangesEthernet_clicked");
        if (interfaceApply)
            QCOMPARE(rec.events, QStringList{"scan:0"});
        else if (slot != QLatin1String("on_pushButtonApplyProtocol_clicked")) // has no flags: always sends
            QCOMPARE(rec.events, QStringList{});
    }

    // ------------------------------------------------------------------
    // Input rules

    void portEditRules()
    {
        auto w = makeWindow();
        w->setLinkRequestForTest(2);
        asAfterReadPass(w.get());
        Recorder rec;
        rec.attach(w.get());
        auto *port = child<QLineEdit>(w.get(), "lineEditIMUUdpPort");

        port->setText(QStringLiteral("8,080"));
        Q_EMIT port->textEdited(port->text());
        QCOMPARE(port->text(), QStringLiteral("8080"));
        port->setText(QStringLiteral("+1"));
        Q_EMIT port->textEdited(port->text());
        QCOMPARE(port->text(), QString());
        auto *octet = child<QLineEdit>(w.get(), "lineEditDstIP4_2");
        octet->setText(QStringLiteral("1,0"));
        Q_EMIT octet->textEdited(octet->text());
        QCOMPARE(octet->text(), QStringLiteral("10"));

        w->on_pushButtonApplyChangesIMU_clicked();
        // Only the destination octet edited above goes out; the emptied port
        // edit stands for the port it last held.
        QCOMPARE(rec.events.size(), 2);
        QVERIFY(rec.events.at(0).startsWith(QStringLiteral("flags:0x80:0:")));
        QVERIFY(rec.events.at(0).endsWith(QStringLiteral(";255.255.10.255;8088;8080")));
    }

    // A port above 65535, or port 0 (no sensor listens or streams there),
    // typed in and finished by the keyboard or by leaving the edit: refused
    // with a box, and nothing sends a port nobody entered.
    void portAboveRangeIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("finish");
        for (const char *typed : {"70000", "0"})
            for (const char *edit : {"lineEditIMUUdpPort", "lineEditLocalUdpPort"})
                for (const char *finish : {"Return", "Tab", "click on Apply"})
                    QTest::addRow("%s, %s, %s", typed, edit, finish)
                        << QString::fromLatin1(typed) << QString::fromLatin1(edit) << QString::fromLatin1(finish);
    }

    void portAboveRangeIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, edit);
        QFETCH(QString, finish);
        Recorder rec;
        const auto w = activeWindow(1);
        QVERIFY(w);
        asAfterReadPass(w.get());
        rec.attach(w.get());

        auto *port = child<QLineEdit>(w.get(), qPrintable(edit));
        QString title, text;
        QVERIFY(typeFinishAndApply(w.get(), port, typed, finish, title, text));
        QTRY_COMPARE(text, QStringLiteral("Wrong Port Number!"));
        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(port->text(), edit == QLatin1String("lineEditIMUUdpPort") ? QStringLiteral("8088") : QStringLiteral("8080"));
        // The refused edit changed nothing: the Apply only ends the scan.
        QCOMPARE(rec.events, QStringList{"scan:0"});

        // The next settings datagram keeps both ports as they were.
        child<QCheckBox>(w.get(), "checkBoxInvRoll")->click();
        child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings")->click();
        QCOMPARE(rec.datagrams.size(), 1);
        QCOMPARE(rec.datagrams.at(0).mid(12, 4).toHex(), QByteArray("1f981f90"));
    }

    // An offset typed out of range ("-999" in a box of -90 to 90) is refused
    // with the range, however the edit ends, and the offset keeps its value;
    // it is never cut to the digits that fitted (-9) and sent.
    void offsetOutOfRangeIsRefused_data()
    {
        QTest::addColumn<QString>("finish");
        for (const char *finish : {"Return", "Tab", "click on Apply"})
            QTest::newRow(finish) << QString::fromLatin1(finish);
    }

    void offsetOutOfRangeIsRefused()
    {
        QFETCH(QString, finish);
        Recorder rec;
        const auto w = activeWindow(2);
        QVERIFY(w);
        asAfterReadPass(w.get());
        rec.attach(w.get());
        child<QTabWidget>(w.get(), "tabWidget")->setCurrentWidget(child<QWidget>(w.get(), "tabOutputSettings"));
        auto *pitch = child<QDoubleSpinBox>(w.get(), "doubleSpinBoxPof");
        pitch->setValue(1.25);
        asAfterReadPass(w.get());

        QVERIFY(typeOver(pitch->findChild<QLineEdit *>(), QStringLiteral("-999")));
        QCOMPARE(pitch->text(), QStringLiteral("-999"));
        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        if (finish == QLatin1String("Return"))
            QTest::keyClick(pitch, Qt::Key_Return);
        else if (finish == QLatin1String("Tab"))
            QTest::keyClick(pitch, Qt::Key_Tab);
        QTest::mouseClick(child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings"), Qt::LeftButton);
        QTRY_COMPARE(title, QStringLiteral("Warning"));
        QVERIFY2(text.contains(QLatin1String("Pitch offset -999 is out of range")) && text.contains(QLatin1String("-90.00"))
                     && text.contains(QLatin1String("90.00")),
                 qPrintable(text));
        QCOMPARE(pitch->value(), 1.25);
        for (const QString &event : std::as_const(rec.events))
            QVERIFY2(!event.contains(QLatin1String("-9")), qPrintable(event));
    }

    // A port or address edit emptied and left, by the keyboard or by an
    // Apply, shows the value it last accepted again: the value that goes out.
    void emptiedEditShowsLastAccepted_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("finish");
        const QList<QPair<const char *, const char *>> edits = {
            {"lineEditIMUUdpPort", "9000"}, {"lineEditLocalUdpPort", "9001"},
            {"lineEditIMUIP4_3", "100"}, {"lineEditDstIP4_1", "168"}};
        for (const auto &[edit, shown] : edits)
            for (const char *finish : {"Return", "Tab", "click on Apply"})
                QTest::addRow("%s, %s", edit, finish)
                    << QString::fromLatin1(edit) << QString::fromLatin1(shown) << QString::fromLatin1(finish);
    }

    void emptiedEditShowsLastAccepted()
    {
        QFETCH(QString, edit);
        QFETCH(QString, shown);
        QFETCH(QString, finish);
        Recorder rec;
        const auto w = activeWindow(1);
        QVERIFY(w);
        w->ProcessIMUFlags(0);
        w->m_uiLineEditIMUUdpPortSetText(QStringLiteral("9000"));
        w->m_uiLineEditLocalUdpPortSetText(QStringLiteral("9001"));
        w->m_uiLineEditIMUIP4SetText({"192", "168", "0", "100"});
        w->m_uiLineEditDstIP4SetText({"192", "168", "0", "20"});
        asAfterReadPass(w.get());
        rec.attach(w.get());

        auto *box = child<QLineEdit>(w.get(), qPrintable(edit));
        QString title, text;
        QVERIFY(typeFinishAndApply(w.get(), box, QStringLiteral("\b"), finish, title, text));
        QCOMPARE(box->text(), shown);
        QCOMPARE(text, QString()); // nothing to refuse

        child<QCheckBox>(w.get(), "checkBoxInvRoll")->click();
        child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings")->click();
        QVERIFY(!rec.datagrams.isEmpty());
        for (const QByteArray &d : std::as_const(rec.datagrams))
            QCOMPARE(d.mid(12, 12).toHex(), QByteArray("23282329c0a80064c0a80014"));
    }

    // An address octet above 255, finished by the keyboard or by leaving the
    // edit: refused with a box, and no set command or settings datagram
    // carries any address but the one the device gave.
    void octetAboveRangeIsRefused_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("finish");
        for (const int link : {1, 2})
            for (const char *edit : {"lineEditIMUIP4_3", "lineEditDstIP4_1"})
                for (const char *finish : {"Return", "Tab", "click on Apply"})
                    QTest::addRow("%s, %s, %s", link == 1 ? "Ethernet" : "serial", edit, finish)
                        << link << QString::fromLatin1(edit) << QString::fromLatin1(finish);
    }

    void octetAboveRangeIsRefused()
    {
        QFETCH(int, link);
        QFETCH(QString, edit);
        QFETCH(QString, finish);
        Recorder rec;
        const auto w = activeWindow(link);
        QVERIFY(w);
        w->ProcessIMUFlags(0); // a fixed device address: its edits take input
        w->m_uiLineEditIMUIP4SetText({"192", "168", "0", "100"});
        w->m_uiLineEditDstIP4SetText({"192", "168", "0", "20"});
        asAfterReadPass(w.get());
        rec.attach(w.get());

        auto *octet = child<QLineEdit>(w.get(), qPrintable(edit));
        auto *apply = child<QPushButton>(w.get(), "pushButtonApplyChangesEthernet");
        QString title, text;
        QVERIFY(typeFinishAndApply(w.get(), octet, QStringLiteral("999"), finish, title, text));
        QTRY_COMPARE(text, QStringLiteral("Wrong IP Address!"));
        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(octet->text(), edit == QLatin1String("lineEditIMUIP4_3") ? QStringLiteral("100") : QStringLiteral("168"));

        // A full Apply: whatever goes out carries the device's addresses.
        child<QCheckBox>(w.get(), "checkBoxInvRoll")->click();
        child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings")->click();
        QTest::mouseClick(apply, Qt::LeftButton);
        if (link == 1) {
            QVERIFY(!rec.datagrams.isEmpty());
            for (const QByteArray &d : std::as_const(rec.datagrams))
                QCOMPARE(d.mid(16, 8).toHex(), QByteArray("c0a80064c0a80014"));
        }
        int sent = 0;
        for (const QString &event : std::as_const(rec.events)) {
            if (event.startsWith(QLatin1String("flags:")) && event.section(QLatin1Char(':'), 2, 2) == QLatin1String("0")) {
                ++sent;
                QVERIFY2(event.contains(QLatin1String(";192.168.0.100;192.168.0.20;")), qPrintable(event));
            }
            if (event.startsWith(QLatin1String("datagram:")))
                QCOMPARE(event, QStringLiteral("datagram:192.168.0.100:0"));
        }
        QCOMPARE(sent > 0, link == 2);
    }

    // The device's answer over Ethernet shows its header; the next settings
    // datagram gives the same header back.
    void ethernetAnswerHeaderIsKept()
    {
        Recorder rec;
        auto w = makeWindow();
        rec.attach(w.get());
        standin::EthSettings device;
        device.customHeader = QByteArray("HDR\0\0\0\0\0", 8);
        QString summary;
        QVERIFY(takeEthernetAnswer(w.get(), standin::buildSettingsAnswer(device), &summary));
        QVERIFY(!summary.isEmpty());
        QTRY_COMPARE(child<QLineEdit>(w.get(), "lineEditCustomHeader")->text(), QStringLiteral("HDR"));

        w->setLinkRequestForTest(1);
        asAfterReadPass(w.get());
        child<QCheckBox>(w.get(), "checkBoxInvRoll")->click();
        w->on_pushButtonApplyChangesIMUOutputSettings_clicked();
        QCOMPARE(rec.datagrams.size(), 1);
        QCOMPARE(rec.datagrams.at(0).mid(64, 8), QByteArray("HDR\0\0\0\0\0", 8));
    }

    // ------------------------------------------------------------------
    // Edits not yet applied

    // An edit of the user's stays on screen through the device's answers, and
    // through the end of the read pass that brought them, until a read the
    // user asks for shows the device's value.
    void pendingEditSurvivesAnswers_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<Edit>("answer");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("reported");

        const auto type = [](const char *name, const char *text) {
            return Edit([name, text](MainWindow *w) { QVERIFY(typeOver(child<QLineEdit>(w, name), QLatin1String(text))); });
        };
        const auto select = [](const char *name, const char *text) {
            return Edit([name, text](MainWindow *w) { child<QComboBox>(w, name)->setCurrentText(QLatin1String(text)); });
        };
        QTest::newRow("device UDP port, still typed in") << "lineEditIMUUdpPort" << type("lineEditIMUUdpPort", "8095")
            << Edit([](MainWindow *w) { w->m_uiLineEditIMUUdpPortSetText(QStringLiteral("8090")); }) << "8095" << "8090";
        QTest::newRow("local UDP port, finished") << "lineEditLocalUdpPort" << Edit([type](MainWindow *w) {
            type("lineEditLocalUdpPort", "9100")(w);
            QTest::keyClick(child<QLineEdit>(w, "lineEditLocalUdpPort"), Qt::Key_Return);
        }) << Edit([](MainWindow *w) { w->m_uiLineEditLocalUdpPortSetText(QStringLiteral("8081")); }) << "9100" << "8081";
        QTest::newRow("destination address") << "lineEditDstIP4_3" << type("lineEditDstIP4_3", "77")
            << Edit([](MainWindow *w) { w->m_uiLineEditDstIP4SetText({"10", "0", "0", "5"}); }) << "77" << "5";
        QTest::newRow("device address") << "lineEditIMUIP4_0" << type("lineEditIMUIP4_0", "172")
            << Edit([](MainWindow *w) { w->m_uiLineEditIMUIP4SetText({"10", "0", "0", "9"}); }) << "172" << "10";
        QTest::newRow("baud rate") << "RS422BaudRateBox" << select("RS422BaudRateBox", "38400")
            << Edit([](MainWindow *w) { w->m_uiBaudRateBoxSetIndex(1, "9600"); }) << "38400" << "9600";
        QTest::newRow("frequency") << "IMUfreqBox" << select("IMUfreqBox", "50")
            << Edit([](MainWindow *w) { w->m_uiIMUfreqBoxSetIndex(QStringLiteral("25")); }) << "50" << "25";
        QTest::newRow("roll offset") << "doubleSpinBoxRof"
            << Edit([](MainWindow *w) { child<QDoubleSpinBox>(w, "doubleSpinBoxRof")->setValue(2.5); })
            << Edit([](MainWindow *w) { w->m_uiDoubleSpinBoxOffsetSetValue(0, 1.0); }) << "2.5" << "1";
        QTest::newRow("offsets from an Ethernet answer") << "doubleSpinBoxYof"
            << Edit([](MainWindow *w) { child<QDoubleSpinBox>(w, "doubleSpinBoxYof")->setValue(-3.0); })
            << Edit([](MainWindow *w) {
                   UserSettings.yawOffset = 4.0;
                   w->m_uiDoubleSpinBoxOffsetSetValue(3, 0.0);
               }) << "-3" << "4";
        QTest::newRow("flag box") << "checkBoxInvPitch"
            << Edit([](MainWindow *w) { child<QCheckBox>(w, "checkBoxInvPitch")->click(); })
            << Edit([](MainWindow *w) { w->ProcessIMUFlags(0x01); }) << "1" << "0";
        QTest::newRow("dynamic address choice") << "radioButtonDynamicIP"
            << Edit([](MainWindow *w) { child<QRadioButton>(w, "radioButtonDynamicIP")->click(); })
            << Edit([](MainWindow *w) { w->ProcessIMUFlags(0x00); }) << "1" << "0";
        QTest::newRow("port protocol") << "comboBoxPrt2Prtc" << select("comboBoxPrt2Prtc", "TSS3")
            << Edit([](MainWindow *w) {
                   OutputProtocolType tss1;
                   tss1.value = 0x03;
                   w->ProcessProtocolParameters(tss1, 2);
               }) << "TSS3" << "TSS1";
        QTest::newRow("Ethernet protocol") << "comboBoxEthProtocol" << select("comboBoxEthProtocol", "TOG")
            << Edit([](MainWindow *w) { w->ProcessEthProtocolParameters(0x03, 0); }) << "TOG" << "TSS1";
        QTest::newRow("custom header") << "lineEditCustomHeader" << type("lineEditCustomHeader", "ABC")
            << Edit([](MainWindow *w) { w->protocolHeaderSetText(QStringLiteral("HEADER"), QStringLiteral("XYZ")); })
            << "ABC" << "XYZ";
    }

    void pendingEditSurvivesAnswers()
    {
        QFETCH(QString, widget);
        QFETCH(Edit, edit);
        QFETCH(Edit, answer);
        QFETCH(QString, edited);
        QFETCH(QString, reported);
        const auto w = activeWindow(2);
        QVERIFY(w);
        w->ProcessIMUFlags(0x10);
        w->ProcessIMUFlags(0); // a fixed device address: its edits take input
        asAfterReadPass(w.get());
        QWidget *target = child<QWidget>(w.get(), qPrintable(widget));
        const auto shown = [target] {
            if (auto *line = qobject_cast<QLineEdit *>(target))
                return line->text();
            if (auto *combo = qobject_cast<QComboBox *>(target))
                return combo->currentText();
            if (auto *spin = qobject_cast<QDoubleSpinBox *>(target))
                return QString::number(spin->value());
            return QString::number(qobject_cast<QAbstractButton *>(target)->isChecked() ? 1 : 0);
        };

        edit(w.get());
        QCOMPARE(shown(), edited);
        // An automatic read pass: its answers, then its end.
        answer(w.get());
        w->clearAllSetFalgs();
        w->readUserSettingsDone();
        QCOMPARE(shown(), edited);

        // Read on purpose: the device's value is shown.
        {
            const QSignalBlocker quiet(w.get());
            w->on_actionReadSettings_triggered();
        }
        answer(w.get());
        QCOMPARE(shown(), reported);
    }

    // Set commands that a halt held and the end of the link dropped: their
    // settings stay the user's edits, through the next link's read pass,
    // and the next Apply sends them again.
    void unsentCommandsStayEdited()
    {
        const auto w = activeWindow(2);
        QVERIFY(w);
        asAfterReadPass(w.get());
        Recorder rec;
        rec.attach(w.get());
        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof")->setValue(2.5);
        child<QComboBox>(w.get(), "comboBoxAuxRS422BaudRate")->setCurrentText(QStringLiteral("115200"));
        w->on_pushButtonApplyChangesIMUOutputSettings_clicked();
        w->on_pushButtonApplyChangesIMU_clicked();
        QCOMPARE(rec.events.value(0).section(QLatin1Char(':'), 0, 1), QStringLiteral("flags:0x200"));
        QCOMPARE(rec.events.value(1).section(QLatin1Char(':'), 0, 1), QStringLiteral("flags:0x20000"));

        w->setCommandsNotSent(0x200 | 0x20000);
        w->m_uiDoubleSpinBoxOffsetSetValue(0, 1.0);
        w->m_uiBaudRateBoxSetIndex(3, "9600");
        w->clearAllSetFalgs();
        w->readUserSettingsDone();
        QCOMPARE(child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof")->value(), 2.5);
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxAuxRS422BaudRate")->currentText(), QStringLiteral("115200"));

        rec.events.clear();
        w->on_pushButtonApplyChangesIMUOutputSettings_clicked();
        w->on_pushButtonApplyChangesIMU_clicked();
        QCOMPARE(rec.events.value(0).section(QLatin1Char(':'), 0, 1), QStringLiteral("flags:0x200"));
        QCOMPARE(rec.events.value(1).section(QLatin1Char(':'), 0, 1), QStringLiteral("flags:0x20000"));
    }

    // An Apply sends the edits of its own tab; every other setting of the
    // settings datagram, and the flag word of a serial Output Settings Apply,
    // is the device's as it last reported it, not an edit of another tab.
    void applySendsItsOwnTabOnly()
    {
        Recorder rec;
        const auto w = activeWindow(1);
        QVERIFY(w);
        w->ProcessIMUFlags(0);
        asAfterReadPass(w.get());
        rec.attach(w.get());

        // The device port typed in and confirmed, not applied; the device reports 8090.
        auto *port = child<QLineEdit>(w.get(), "lineEditIMUUdpPort");
        QVERIFY(typeOver(port, QStringLiteral("8095")));
        QTest::keyClick(port, Qt::Key_Return);
        w->m_uiLineEditIMUUdpPortSetText(QStringLiteral("8090"));
        w->clearAllSetFalgs();
        w->readUserSettingsDone();
        // A roll offset and the dynamic address on the other tabs, not applied.
        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof")->setValue(1.5);
        child<QCheckBox>(w.get(), "checkBoxInvRoll")->click();
        child<QRadioButton>(w.get(), "radioButtonDynamicIP")->click();

        QTest::mouseClick(child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings"), Qt::LeftButton);
        QCOMPARE(rec.datagrams.size(), 1);
        const QByteArray outputSettings = rec.datagrams.at(0);
        QCOMPARE(outputSettings.mid(12, 2).toHex(), QByteArray("1f9a")); // 8090
        QCOMPARE(outputSettings.mid(24, 4).toHex(), QByteArray("00000001")); // invert roll, no dynamic address
        QCOMPARE(outputSettings.mid(52, 4).toHex(), QByteArray("00018000")); // 1.5 degrees
        QCOMPARE(port->text(), QStringLiteral("8095"));

        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxPof")->setValue(-1.5); // Output Settings, not applied
        w->enableAllButtons(true); // as the device's answer does
        QTest::mouseClick(child<QPushButton>(w.get(), "pushButtonApplyChangesEthernet"), Qt::LeftButton);
        QCOMPARE(rec.datagrams.size(), 2);
        const QByteArray interface = rec.datagrams.at(1);
        QCOMPARE(interface.mid(12, 2).toHex(), QByteArray("1f9f")); // 8095
        QCOMPARE(interface.mid(24, 4).toHex(), QByteArray("00000011"));
        QCOMPARE(interface.mid(52, 8).toHex(), QByteArray("0001800000000000")); // pitch as the device has it

        // Serial: the flag word of Output Settings keeps the device's address choice.
        w->setLinkRequestForTest(2);
        w->ProcessIMUFlags(0);
        asAfterReadPass(w.get());
        rec.events.clear();
        child<QRadioButton>(w.get(), "radioButtonDynamicIP")->click();
        child<QCheckBox>(w.get(), "checkBoxInvRoll")->click();
        w->on_pushButtonApplyChangesIMUOutputSettings_clicked();
        QCOMPARE(rec.events.value(0).section(QLatin1Char(';'), 0, 0), QStringLiteral("flags:0x100:1:1"));
    }

    // A protocol change goes out with the Interface Apply that sends it, and
    // that Apply names itself.
    void protocolChangeIsAnInterfaceApply()
    {
        Recorder rec;
        const auto w = activeWindow(1);
        QVERIFY(w);
        asAfterReadPass(w.get());
        rec.attach(w.get());
        child<QComboBox>(w.get(), "comboBoxPrt1Prtc")->setCurrentText(QStringLiteral("TSS3"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Settings datagram from \"InterfaceTab\" ")));
        QTest::mouseClick(child<QPushButton>(w.get(), "pushButtonApplyChangesEthernet"), Qt::LeftButton);
        QCOMPARE(rec.datagrams.size(), 1);
        QCOMPARE(rec.datagrams.at(0).mid(32, 4).toHex(), QByteArray("00000005"));
    }

    // The same through the worker: the device's settings answer over Ethernet
    // leaves a typed port and an offset on screen, and the Output Settings
    // Apply sends the port the answer reported.
    void ethernetAnswerKeepsPendingEdits()
    {
        Recorder rec;
        const auto w = activeWindow(1);
        QVERIFY(w);
        asAfterReadPass(w.get());
        rec.attach(w.get());
        auto *port = child<QLineEdit>(w.get(), "lineEditIMUUdpPort");
        QVERIFY(typeOver(port, QStringLiteral("8095")));
        child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof")->setValue(2.5);

        standin::EthSettings device;
        device.devicePort = 8090;
        device.destinationPort = 8070;
        device.offsetsHundredths = {100, 200, 300};
        QString summary;
        QVERIFY(takeEthernetAnswer(w.get(), standin::buildSettingsAnswer(device), &summary));
        QTRY_COMPARE(child<QLineEdit>(w.get(), "lineEditLocalUdpPort")->text(), QStringLiteral("8070"));
        QTRY_COMPARE(child<QDoubleSpinBox>(w.get(), "doubleSpinBoxYof")->value(), 3.0);
        QCOMPARE(port->text(), QStringLiteral("8095"));
        QVERIFY(port->hasFocus());
        QCOMPARE(child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof")->value(), 2.5);

        w->enableAllButtons(true);
        QTest::mouseClick(child<QPushButton>(w.get(), "pushButtonApplyChangesIMUOutputSettings"), Qt::LeftButton);
        QCOMPARE(rec.datagrams.size(), 1);
        QCOMPARE(rec.datagrams.at(0).mid(12, 4).toHex(), QByteArray("1f9a1f86")); // 8090, 8070
        QCOMPARE(rec.datagrams.at(0).mid(52, 4).toHex(), QByteArray("00028000")); // 2.5 degrees
    }

    // A selector on "unknown" leaves that port's rate as the device has it.
    void unknownBaudIsNeverSent()
    {
        const uint32_t device[4] = {5, 5, 5, 3};
        for (size_t k = 0; k < 4; ++k)
            UserSettings.baudCode[k] = device[k];
        Recorder rec;
        auto w = makeWindow();
        rec.attach(w.get());
        child<QComboBox>(w.get(), "RS232BaudRateBox")->setCurrentText(QStringLiteral("9600"));
        child<QComboBox>(w.get(), "GPSRS232BaudRateBox")->setCurrentText(QStringLiteral("115200"));
        QCOMPARE(child<QComboBox>(w.get(), "RS422BaudRateBox")->currentText(), QStringLiteral("unknown"));
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxAuxRS422BaudRate")->currentText(), QStringLiteral("unknown"));

        w->setLinkRequestForTest(1);
        w->ApplyEthernetSettings(0);
        QCOMPARE(rec.datagrams.size(), 1);
        QCOMPARE(rec.datagrams.at(0).mid(46, 4).toHex(), QByteArray("01050503"));
        QCOMPARE(UserSettings.baudCode[0].load(), 1u);
        QCOMPARE(UserSettings.baudCode[1].load(), 5u);
        QCOMPARE(UserSettings.baudCode[3].load(), 3u);
    }

    // An Apply that has nothing to send says so, on either link: a baud
    // selector left on "unknown" is no rate to send.
    void applyWithNothingToSendSaysSo_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("unknownBaud"); // a selector the user sets to "unknown", or none
        QTest::newRow("Ethernet, Interface") << 1 << "pushButtonApplyChangesEthernet" << "";
        QTest::newRow("Ethernet, Output Settings") << 1 << "pushButtonApplyChangesIMUOutputSettings" << "";
        QTest::newRow("serial, a baud rate set to unknown") << 2 << "pushButtonApplyChangesIMU" << "RS422BaudRateBox";
    }

    void applyWithNothingToSendSaysSo()
    {
        QFETCH(int, link);
        QFETCH(QString, button);
        QFETCH(QString, unknownBaud);
        Recorder rec;
        auto w = makeWindow();
        asAfterReadPass(w.get());
        rec.attach(w.get());
        w->setLinkRequestForTest(link);
        w->enableAllButtons(true);
        if (!unknownBaud.isEmpty()) {
            auto *box = child<QComboBox>(w.get(), unknownBaud.toLatin1().constData());
            box->setCurrentIndex(0);
            box->setCurrentText(QStringLiteral("unknown"));
        }
        QVERIFY(w->statusBar()->currentMessage().isEmpty());
        QTest::mouseClick(child<QPushButton>(w.get(), button.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(rec.datagrams.size(), 0);
        QCOMPARE(rec.events.filter(QStringLiteral("flags:")), QStringList());
        QVERIFY2(w->statusBar()->currentMessage().startsWith(QStringLiteral("Nothing to apply")),
                 qPrintable(w->statusBar()->currentMessage()));
    }

    // A port whose reported code names no rate shows "unknown", and an
    // Apply of another setting sends that code back as the device reported it.
    void reportedCodeBeyondTheListKept()
    {
        const uint32_t device[4] = {5, 5, 5, 8};
        for (size_t k = 0; k < 4; ++k)
            UserSettings.baudCode[k] = device[k];
        Recorder rec;
        auto w = makeWindow();
        rec.attach(w.get());
        w->m_uiBaudRateBoxSetIndex(4, "5");
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxAuxRS422BaudRate")->currentText(), QStringLiteral("unknown"));
        w->setLinkRequestForTest(1);
        w->enableAllButtons(true);
        child<QComboBox>(w.get(), "RS232BaudRateBox")->setCurrentText(QStringLiteral("9600"));
        QTest::mouseClick(child<QPushButton>(w.get(), "pushButtonApplyChangesEthernet"), Qt::LeftButton);
        QVERIFY(!rec.datagrams.isEmpty());
        QCOMPARE(rec.datagrams.last().mid(46, 4).toHex(), QByteArray("01050508"));
    }

    // ------------------------------------------------------------------
    // Protocol selectors

    void protocolSelectors_data()
    {
        QTest::addColumn<uint32_t>("value");
        QTest::addColumn<QString>("portItem"); // empty: the selector keeps its item
        QTest::addColumn<QString>("ethItem");
        QTest::addColumn<int>("sentBack");

        QTest::newRow("0x00") << 0x00u << "Custom" << "BinaryData (ETH)" << 0x00;
        QTest::newRow("0x01") << 0x01u << "RawData" << "" << 0x01;
        QTest::newRow("0x10, raw data sent back as 0x01") << 0x10u << "RawData" << "" << 0x01;
        QTest::newRow("0x12") << 0x12u << "BinaryData" << "" << 0x12;
        QTest::newRow("0x03") << 0x03u << "TSS1" << "TSS1" << 0x03;
        QTest::newRow("0x05") << 0x05u << "TSS3" << "TSS3" << 0x05;
        QTest::newRow("0x06") << 0x06u << "TOG" << "TOG" << 0x06;
        QTest::newRow("0x07") << 0x07u << "ISH" << "ISH" << 0x07;
        QTest::newRow("0x09") << 0x09u << "EulerB" << "EulerB" << 0x09;
        QTest::newRow("0x08") << 0x08u << "EulerL" << "EulerL" << 0x08;
        QTest::newRow("0x0D") << 0x0Du << "EM1000" << "EM1000" << 0x0D;
        QTest::newRow("0x0E") << 0x0Eu << "EM3000" << "EM3000" << 0x0E;
        QTest::newRow("0x0F") << 0x0Fu << "PRDID" << "PRDID" << 0x0F;
        QTest::newRow("0x13") << 0x13u << "PSXN10" << "PSXN10" << 0x13;
        QTest::newRow("0x04") << 0x04u << "UPX" << "UPX" << 0x04;
        QTest::newRow("0x15") << 0x15u << "Fansweep" << "Fansweep" << 0x15;
        QTest::newRow("all ones: raw data") << 0xFFFFFFFFu << "RawData" << "" << 0x01;
        QTest::newRow("reserved 0xFFFFFFF5: Custom") << 0xFFFFFFF5u << "Custom" << "BinaryData (ETH)" << 0x00;
        QTest::newRow("reserved 0xFFFFFFF0: Custom") << 0xFFFFFFF0u << "Custom" << "BinaryData (ETH)" << 0x00;
        QTest::newRow("unknown 0x14") << 0x14u << "" << "" << -1;
    }

    void protocolSelectors()
    {
        QFETCH(uint32_t, value);
        QFETCH(QString, portItem);
        QFETCH(QString, ethItem);
        QFETCH(int, sentBack);
        auto w = makeWindow();
        for (const char *name : {"comboBoxPrt2Prtc", "comboBoxEthProtocol"}) {
            auto *combo = child<QComboBox>(w.get(), name);
            const QString expected = QLatin1String(name) == QLatin1String("comboBoxEthProtocol") ? ethItem : portItem;
            const QString before = expected == QLatin1String("TSS1") ? QStringLiteral("TSS3") : QStringLiteral("TSS1");
            combo->setCurrentText(before);
            if (sentBack < 0)
                QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Unrecognised protocol id: %1").arg(value, 0, 16)));
            w->configProtocols(value, combo);
            QCOMPARE(combo->currentText(), expected.isEmpty() ? before : expected);
            if (!expected.isEmpty())
                QCOMPARE(w->CheckProtocolChanges(combo).toHex(), QByteArray("000000") + QByteArray::number(sentBack, 16).rightJustified(2, '0'));
        }
        QCOMPARE(selectorIdForDeviceValue(value) < 0, sentBack < 0);
    }

    // Before the device reports them the ports' protocols are not known, and
    // the selectors say so; a port left on "unknown" is never sent a protocol.
    void protocolSelectorsStartUnknown()
    {
        Recorder rec;
        const auto w = activeWindow(2);
        QVERIFY(w);
        const auto boxes = {"comboBoxPrt0Prtc", "comboBoxPrt1Prtc", "comboBoxPrt2Prtc", "comboBoxPrt3Prtc"};
        for (const char *name : boxes)
            QCOMPARE(child<QComboBox>(w.get(), name)->currentText(), QStringLiteral("unknown"));

        OutputProtocolType tss1;
        const uint8_t word[4] = {0, 0, 0, 3};
        std::copy(std::begin(word), std::end(word), tss1.Format);
        tss1.value = 3;
        tss1.valid = true;
        w->on_actionReadSettings_triggered();
        w->ProcessProtocolParameters(tss1, 1);
        w->readUserSettingsDone();
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt1Prtc")->currentText(), QStringLiteral("TSS1"));

        rec.attach(w.get());
        child<QComboBox>(w.get(), "comboBoxPrt2Prtc")->setCurrentText(QStringLiteral("TSS3"));
        child<QComboBox>(w.get(), "comboBoxPrt3Prtc")->setCurrentText(QStringLiteral("TSS3"));
        child<QComboBox>(w.get(), "comboBoxPrt3Prtc")->setCurrentText(QStringLiteral("unknown"));
        child<QPushButton>(w.get(), "pushButtonApplyChangesIMU")->click();
        QCOMPARE(rec.events.filter(QStringLiteral("format:")),
                 (QStringList{"format:00000003::1", "format:00000005::2"}));
        QVERIFY2(rec.events.contains(QStringLiteral("flags:0x2000000:2:")), qPrintable(rec.events.join(QLatin1Char(' '))));

        // The settings datagram keeps what the device reported for them.
        rec.datagrams.clear();
        w->setLinkRequestForTest(1);
        w->ApplyEthernetSettings(0);
        QCOMPARE(rec.datagrams.size(), 1);
        QCOMPARE(rec.datagrams.at(0).mid(28, 16).toHex(), QByteArray("00000000" "00000003" "00000005" "00000000"));
    }

    // A Custom layout (Format bits in place of a protocol value) selects
    // "Custom" on a port, silently; the Ethernet stream has no such layout.
    void customLayoutSelectors_data()
    {
        QTest::addColumn<uint32_t>("value");
        QTest::newRow("lowest, 0x16") << 0x16u;
        QTest::newRow("roll, pitch, heave, Az, counter") << 0xC2300000u;
        QTest::newRow("highest, 0xFFFFFFEF") << 0xFFFFFFEFu;
    }

    void customLayoutSelectors()
    {
        QFETCH(uint32_t, value);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^Unrecognised protocol id")));
        auto w = makeWindow();
        auto *port = child<QComboBox>(w.get(), "comboBoxPrt3Prtc");
        port->setCurrentText(QStringLiteral("TSS1"));
        w->configProtocols(value, port);
        QCOMPARE(port->currentText(), QStringLiteral("Custom"));
        QCOMPARE(selectorIdForDeviceValue(value), 0);

        auto *eth = child<QComboBox>(w.get(), "comboBoxEthProtocol");
        eth->setCurrentText(QStringLiteral("TSS1"));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Unrecognised protocol id: %1").arg(value, 0, 16)));
        w->configProtocols(value, eth);
        QCOMPARE(eth->currentText(), QStringLiteral("TSS1"));
    }

    // A port on a Custom layout shows "Custom" and its fields; an Apply of
    // another port's protocol leaves that layout alone: the device gets no
    // word for it and the worker goes on decoding its stream.
    void customLayoutPortKeepsItsLayout()
    {
        const QByteArray layout = QByteArray::fromHex("c2300000"); // roll, pitch, heave, Az, counter
        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setCustomLayout(layout, QStringLiteral("PVX"));
        sensor.setProtocolWord(0, layout);
        g_ports = {portItemOf(sensor)};
        // Declared before the window: its close still delivers the worker's
        // last queued samples to the slot below.
        QList<uint32_t> decodedAs;
        auto w = makeWindow();
        auto *port0 = child<QComboBox>(w.get(), "comboBoxPrt0Prtc");
        port0->setCurrentText(QStringLiteral("BinaryData")); // what it showed before
        w->show();
        QVERIFY(connectAndRead(w.get(), sensor));

        QCOMPARE(port0->currentText(), QStringLiteral("Custom"));
        QStringList checked;
        for (QCheckBox *box : w->findChild<QGroupBox *>(QStringLiteral("groupBoxSelectParameters"))->findChildren<QCheckBox *>())
            if (box->isChecked())
                checked << box->objectName();
        checked.sort();
        QCOMPARE(checked, (QStringList{"checkBoxAz", "checkBoxCounter", "checkBoxHeave", "checkBoxPitch", "checkBoxRoll"}));

        connect(w->worker(), &Worker::signalDispalyOutputData, w.get(),
                [&decodedAs](OutputDataType, OutputProtocolType record) { decodedAs << record.value; });
        sensor.startStream(StandinSensor::Protocol::Custom, 20);
        QTRY_VERIFY_WITH_TIMEOUT(!decodedAs.isEmpty(), 5000);

        sensor.clearReceived();
        child<QComboBox>(w.get(), "comboBoxPrt2Prtc")->setCurrentText(QStringLiteral("TSS1"));
        auto *apply = child<QPushButton>(w.get(), "pushButtonApplyChangesIMU");
        apply->click();
        QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 10000);
        decodedAs.clear();
        QTRY_VERIFY_WITH_TIMEOUT(decodedAs.size() >= 3, 5000);
        for (uint32_t value : std::as_const(decodedAs))
            QCOMPARE(value, 0xC2300000u);
        QCOMPARE(sensor.receivedLines(), QByteArrayList{"$setprt#0.0.0.3:2"});
        QCOMPARE(sensor.protocolWord(0).toHex(), QByteArray("c2300000"));
    }

    // Applying a Custom layout while the device streams TSS1: the device gets
    // the header as typed, however many TSS1 lines come in before the set
    // commands go out, and the layout's lines are then decoded as samples,
    // also under a header that holds "$" and "#". A read pass between the
    // tries makes the worker learn the header from the stream again.
    void customLayoutAppliedWhileStreaming_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("plain header") << QStringLiteral("PVX");
        QTest::newRow("header with answer signs") << QStringLiteral("$ABCD#");
    }

    void customLayoutAppliedWhileStreaming()
    {
        QFETCH(QString, header);
        const QByteArray tss1 = QByteArray::fromHex("00000003");
        StandinSensor sensor;
        QVERIFY(sensor.start());
        sensor.setProtocolWord(0, tss1);
        g_ports = {portItemOf(sensor)};
        // Before the window: its close still delivers the last queued samples.
        QList<uint32_t> decodedAs;
        QString roll;
        auto w = makeWindow();
        w->show();
        QVERIFY(connectAndRead(w.get(), sensor));
        connect(w->worker(), &Worker::signalDispalyOutputData, w.get(),
                [&](OutputDataType sample, OutputProtocolType record) {
                    decodedAs << record.value;
                    roll = sample[OutputDataType::Roll];
                });
        // Fast enough that TSS1 lines arrive between Apply and the set commands.
        sensor.startStream(StandinSensor::Protocol::TSS1, 200);

        auto *applyIMU = child<QPushButton>(w.get(), "pushButtonApplyChangesIMU");
        auto *port0 = child<QComboBox>(w.get(), "comboBoxPrt0Prtc");
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTRY_VERIFY_WITH_TIMEOUT(decodedAs.contains(3u), 5000);
            sensor.clearReceived();
            w->on_pushButtonSelectAllPrtParameters_clicked();
            child<QLineEdit>(w.get(), "lineEditCustomHeader")->setText(header);
            child<QPushButton>(w.get(), "pushButtonApplyProtocol")->click();
            QTRY_VERIFY_WITH_TIMEOUT(applyIMU->isEnabled() && sensor.receivedLines().size() >= 2, 10000);
            QCOMPARE(sensor.receivedLines(), (QByteArrayList{"$sethdr#" + header.toLatin1(), "$setprt#255.248.0.0:0"}));

            decodedAs.clear();
            QTRY_VERIFY_WITH_TIMEOUT(decodedAs.count(0xFFF80000u) >= 3, 5000);
            QVERIFY2(roll.startsWith(QLatin1Char('+')) || roll.startsWith(QLatin1Char('-')), qPrintable(roll));
            QCOMPARE(child<QLineEdit>(w.get(), "lineEditCustomHeader")->text(), header);

            // Back to TSS1, and a read pass, for the next try.
            port0->setCurrentText(QStringLiteral("TSS1"));
            applyIMU->click();
            QTRY_COMPARE_WITH_TIMEOUT(sensor.protocolWord(0), tss1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(applyIMU->isEnabled(), 10000);
            sensor.clearReceived();
            decodedAs.clear();
            child<QAction>(w.get(), "actionReadSettings")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(sensor.receivedLines().contains("$getappv#") && applyIMU->isEnabled(), 20000);
        }
    }

    // A layout whose lines could not be told from the device's answers or
    // error lines or from its values, or that has no field, is refused with a box that says why,
    // and nothing is sent: neither from the Output Protocol tab nor from a
    // port's selector set to "Custom" on the Serial tab.
    void customLayoutIsRefused_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("fields");
        QTest::addColumn<int>("customPort"); // set to "Custom" on the Serial tab, or -1
        QTest::addColumn<QString>("said");

        QTest::newRow("answer tag") << QStringLiteral("$frq#") << true << -1 << QStringLiteral("\"$frq#\"");
        QTest::newRow("tag holding an answer key") << QStringLiteral("$Xrof#") << true << -1
                                                   << QStringLiteral("\"$Xrof#\"");
        QTest::newRow("read-pass answer tag") << QStringLiteral("$temp#") << true << -1
                                              << QStringLiteral("\"$temp#\"");
        QTest::newRow("error") << QStringLiteral("myerror") << true << -1 << QStringLiteral("\"myerror\"");
        QTest::newRow("sign in the header") << QStringLiteral("PV-1") << true << -1 << QStringLiteral("\"PV-1\"");
        QTest::newRow("no field") << QStringLiteral("MRU") << false << -1 << QStringLiteral("at least one field");
        QTest::newRow("not ASCII") << QStringLiteral("H\u00e9D") << true << -1 << QStringLiteral("\"H\u00e9D\" holds");
        // The Output Protocol tab sets the fields of the port the link runs
        // through (RS232 here) and of no other: the message says so.
        QTest::newRow("Custom chosen on the Serial tab for another port")
            << QStringLiteral("MRU") << false << 1
            << QStringLiteral("sets the fields of RS232 only, the port this program talks through: choose another "
                              "protocol for RS422");
        QTest::newRow("Custom chosen on the Serial tab for the port in use")
            << QStringLiteral("MRU") << false << 0 << QStringLiteral("Tick at least one field on the Output Protocol tab");
    }

    void customLayoutIsRefused()
    {
        QFETCH(QString, header);
        QFETCH(bool, fields);
        QFETCH(int, customPort);
        QFETCH(QString, said);
        StandinSensor sensor;
        QVERIFY(sensor.start());
        g_ports = {portItemOf(sensor)};
        auto w = makeWindow();
        w->show();
        QVERIFY(connectAndRead(w.get(), sensor));
        sensor.clearReceived();

        if (fields)
            w->on_pushButtonSelectAllPrtParameters_clicked();
        else
            w->on_pushButtonClearAllPrtParameters_clicked();
        child<QLineEdit>(w.get(), "lineEditCustomHeader")->setText(header);
        QString title, text;
        m_modals.answerMessageBox(&title, &text);
        if (customPort < 0) {
            child<QPushButton>(w.get(), "pushButtonApplyProtocol")->click();
        } else {
            const QByteArray selector = "comboBoxPrt" + QByteArray::number(customPort) + "Prtc";
            child<QComboBox>(w.get(), selector.constData())->setCurrentText(QStringLiteral("Custom"));
            child<QPushButton>(w.get(), "pushButtonApplyChangesIMU")->click();
        }
        QTRY_COMPARE(title, QStringLiteral("Warning"));
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY(child<QPushButton>(w.get(), "pushButtonApplyChangesIMU")->isEnabled());
        QTest::qWait(200);
        QCOMPARE(sensor.receivedLines(), QByteArrayList{});
    }

    // Answers for the active port show its fields; other ports only move their selector.
    void activePortFields()
    {
        auto w = makeWindow();
        w->setLinkRequestForTest(2);
        w->setActivePrtId(1);
        QCOMPARE(child<QLabel>(w.get(), "labelCurrentActivePort")->text(), QStringLiteral("RS422"));

        OutputProtocolType custom;
        const uint8_t layout[4] = {0xE0, 0xF8, 0, 0};
        std::copy(std::begin(layout), std::end(layout), custom.Format);
        custom.value = 0xFFFFFFF5;
        w->ProcessProtocolParameters(custom, 0); // not the active port
        QVERIFY(!child<QCheckBox>(w.get(), "checkBoxRoll")->isChecked());
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt0Prtc")->currentText(), QStringLiteral("Custom"));

        custom.value = 0xE0F80000;
        w->ProcessProtocolParameters(custom, 1);
        QCOMPARE(child<QComboBox>(w.get(), "comboBoxPrt1Prtc")->currentText(), QStringLiteral("Custom"));
        QStringList checked;
        for (QCheckBox *box : w->findChild<QGroupBox *>(QStringLiteral("groupBoxSelectParameters"))->findChildren<QCheckBox *>())
            if (box->isChecked() && box->isEnabled())
                checked << box->objectName();
        checked.sort();
        QCOMPARE(checked, (QStringList{"checkBoxAx", "checkBoxAy", "checkBoxAz", "checkBoxChecksum", "checkBoxCounter",
                                       "checkBoxPitch", "checkBoxRoll", "checkBoxYaw"}));
        QCOMPARE(child<QLabel>(w.get(), "label_Protocol")->text(), QStringLiteral("HEADER"));

        custom.value = 0xFFFFFFF5; // reserved: nothing to choose
        w->ProcessProtocolParameters(custom, 1);
        QVERIFY(!child<QCheckBox>(w.get(), "checkBoxRoll")->isChecked());
        QVERIFY(!child<QCheckBox>(w.get(), "checkBoxRoll")->isEnabled());
        QCOMPARE(child<QLabel>(w.get(), "label_Protocol")->text(), QStringLiteral("Reserved"));

        // Not on a serial link, a reported port is no active port.
        w->setLinkRequestForTest(1);
        w->setActivePrtId(1);
        QCOMPARE(child<QLabel>(w.get(), "labelCurrentActivePort")->text(), QString());
    }

    // ------------------------------------------------------------------
    // Device answers into the widgets

    void baudAnswers_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("baud");
        QTest::addColumn<QList<uint32_t>>("codes");
        QTest::addColumn<QStringList>("shown");
        const QString u = QStringLiteral("unknown");
        QTest::newRow("port 1, 115200") << 1 << QByteArray("115200") << QList<uint32_t>{} << QStringList{u, "115200", u, u};
        QTest::newRow("port 1, rate not in the list") << 1 << QByteArray("14400") << QList<uint32_t>{} << QStringList{u, "4800", u, u};
        QTest::newRow("port 3, case matters") << 3 << QByteArray("Unknown") << QList<uint32_t>{} << QStringList{u, u, u, "4800"};
        QTest::newRow("port 4: all from the codes") << 4 << QByteArray("9600") << QList<uint32_t>{5, 5, 5, 0}
                                                    << QStringList{"115200", "115200", "115200", "4800"};
        // A code that names no rate (a port the device lacks) is shown as such.
        QTest::newRow("port 4: codes beyond the list") << 4 << QByteArray() << QList<uint32_t>{8, 0xFFFFFFFF, 7, 1}
                                                       << QStringList{u, u, "230400", "9600"};
        QTest::newRow("port 5: nothing") << 5 << QByteArray("9600") << QList<uint32_t>{} << QStringList{u, u, u, u};
    }

    void baudAnswers()
    {
        QFETCH(int, port);
        QFETCH(QByteArray, baud);
        QFETCH(QList<uint32_t>, codes);
        QFETCH(QStringList, shown);
        for (int k = 0; k < codes.size(); ++k)
            UserSettings.baudCode[static_cast<size_t>(k)] = codes.at(k);
        auto w = makeWindow();
        w->m_uiBaudRateBoxSetIndex(port, baud);
        QStringList texts;
        for (const char *name : {"RS232BaudRateBox", "RS422BaudRateBox", "GPSRS232BaudRateBox", "comboBoxAuxRS422BaudRate"})
            texts << child<QComboBox>(w.get(), name)->currentText();
        QCOMPARE(texts, shown);
    }

    void frequencyAnswers()
    {
        auto w = makeWindow();
        auto *freq = child<QComboBox>(w.get(), "IMUfreqBox");
        w->m_uiIMUfreqBoxSetIndex(QStringLiteral("50"));
        QCOMPARE(freq->currentText(), QStringLiteral("50"));
        QCOMPARE(freq->count(), 10);
        w->m_uiIMUfreqBoxSetIndex(QStringLiteral("200"));
        w->m_uiIMUfreqBoxSetIndex(QStringLiteral("10"));
        w->m_uiIMUfreqBoxSetIndex(QStringLiteral("200"));
        QCOMPARE(freq->currentText(), QStringLiteral("200"));
        QCOMPARE(freq->count(), 11);
        QCOMPARE(freq->currentData().toInt(), 200);
        w->m_uiIMUfreqBoxSetIndex(QStringLiteral("abc"));
        w->m_uiIMUfreqBoxSetIndex(QStringLiteral("0"));
        QCOMPARE(freq->currentText(), QStringLiteral("200"));
        QCOMPARE(freq->count(), 11);

        // A full list takes no more rates and keeps the one selected.
        freq->setMaxCount(11);
        w->m_uiIMUfreqBoxSetIndex(QStringLiteral("300"));
        QCOMPARE(freq->count(), 11);
        QCOMPARE(freq->currentText(), QStringLiteral("200"));
    }

    void addressAnswers_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<QByteArrayList>("octets");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("device: all zero keeps the address") << true << QByteArrayList{"0", "0", "0", "0"}
                                                            << QStringList{"1", "2", "3", "4"};
        QTest::newRow("device: empty list keeps it") << true << QByteArrayList{} << QStringList{"1", "2", "3", "4"};
        QTest::newRow("device: three octets") << true << QByteArrayList{"192", "168", "1"}
                                              << QStringList{"192", "168", "1", ""};
        QTest::newRow("destination: five elements lose the first") << false << QByteArrayList{"x", "10", "0", "0", "1"}
                                                                     << QStringList{"10", "0", "0", "1"};
        QTest::newRow("destination: zeros are shown") << false << QByteArrayList{"0", "0", "0", "0"}
                                                      << QStringList{"0", "0", "0", "0"};
    }

    void addressAnswers()
    {
        QFETCH(bool, device);
        QFETCH(QByteArrayList, octets);
        QFETCH(QStringList, shown);
        auto w = makeWindow();
        const QString pattern = device ? QStringLiteral("lineEditIMUIP4_%1") : QStringLiteral("lineEditDstIP4_%1");
        for (int i = 0; i < 4; ++i)
            child<QLineEdit>(w.get(), qPrintable(pattern.arg(i)))->setText(QString::number(i + 1));
        if (device)
            w->m_uiLineEditIMUIP4SetText(octets);
        else
            w->m_uiLineEditDstIP4SetText(octets);
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << child<QLineEdit>(w.get(), qPrintable(pattern.arg(i)))->text();
        QCOMPARE(texts, shown);
    }

    void flagAndOffsetAnswers()
    {
        auto w = makeWindow();
        auto *dynamic = child<QRadioButton>(w.get(), "radioButtonDynamicIP");
        w->ProcessIMUFlags(0x11);
        QVERIFY(child<QCheckBox>(w.get(), "checkBoxInvRoll")->isChecked());
        QVERIFY(dynamic->isChecked());
        QVERIFY(!child<QLineEdit>(w.get(), "lineEditIMUIP4_2")->isEnabled());
        w->ProcessIMUFlags(0x2E);
        QStringList checked;
        for (const char *name : {"checkBoxInvRoll", "checkBoxInvPitch", "checkBoxInvYaw", "checkBoxInvHv", "checkBoxPositiveYaw"})
            if (child<QCheckBox>(w.get(), name)->isChecked())
                checked << QLatin1String(name);
        QCOMPARE(checked, (QStringList{"checkBoxInvPitch", "checkBoxInvYaw", "checkBoxInvHv", "checkBoxPositiveYaw"}));
        QVERIFY(dynamic->isEnabled());
        QVERIFY(!dynamic->isChecked());
        QVERIFY(child<QLineEdit>(w.get(), "lineEditIMUIP4_2")->isEnabled());

        auto *rof = child<QDoubleSpinBox>(w.get(), "doubleSpinBoxRof");
        auto *yof = child<QDoubleSpinBox>(w.get(), "doubleSpinBoxYof");
        w->m_uiDoubleSpinBoxOffsetSetValue(2, -3.25);
        QCOMPARE(yof->value(), -3.25);
        UserSettings.rollOffset = 4.5;
        w->m_uiDoubleSpinBoxOffsetSetValue(3, 0.0);
        QCOMPARE(rof->value(), 4.5);
        QCOMPARE(yof->value(), 0.0);
        w->m_uiDoubleSpinBoxOffsetSetValue(4, 7.0);
        w->doubleSpinBoxGaussSetValue(3, 1.0);
        QCOMPARE(rof->value(), 4.5);
        w->doubleSpinBoxGaussSetValue(1, -0.5);
        QCOMPARE(child<QDoubleSpinBox>(w.get(), "doubleSpinBoxYgauss")->value(), -0.5);
    }

    void hardwareFeatures_data()
    {
        QTest::addColumn<QString>("hardwareId");
        QTest::addColumn<bool>("ethernet");
        QTest::addColumn<bool>("heading");
        for (const char *id : {"31", "32", "40", "61"})
            QTest::newRow(id) << QString::fromLatin1(id) << true << false;
        for (const char *id : {"56", "3", "ab", "", "30", "41", "310"})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(id)))) << QString::fromLatin1(id) << false << false;
        QTest::newRow("13") << QStringLiteral("13") << false << true;
        QTest::newRow("137") << QStringLiteral("137") << false << true;
    }

    void hardwareFeatures()
    {
        QFETCH(QString, hardwareId);
        QFETCH(bool, ethernet);
        QFETCH(bool, heading);
        QCOMPARE(hardwareHasEthernet(hardwareId), ethernet);
        QCOMPARE(hardwareHasHeading(hardwareId), heading);

        auto w = makeWindow();
        FactorySettingsT identity;
        identity.hardwareId = hardwareId;
        // From the opposite state, so the slot has to switch it.
        auto *action = child<QAction>(w.get(), "actionEthernetConnect");
        auto *group = child<QGroupBox>(w.get(), "groupBoxEthernet");
        action->setEnabled(!ethernet);
        group->setEnabled(!ethernet);
        w->enableSpecialHardwareFeature(identity);
        QCOMPARE(action->isEnabled(), ethernet);
        QCOMPARE(group->isEnabled(), ethernet);
    }
};

QTEST_MAIN(TestConfigEditor)
#include "tst_configeditor.moc"
