// The output-protocol editor: the protocol selectors of the four device ports
// and of the Ethernet stream, the Format check boxes and header of the active
// port, and the two applies that send protocol changes.
#include "decode.h"
#include "editorrules.h"
#include "editorwidgets.h"
#include "framing.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The thirteen Format check boxes, in the order Select All and Clear All walk them.
std::array<QCheckBox *, 13> formatBoxes(const Ui_MainWindow *ui)
{
    return {ui->checkBoxRoll, ui->checkBoxPitch, ui->checkBoxYaw, ui->checkBoxHeave, ui->checkBoxRrate,
            ui->checkBoxPrate, ui->checkBoxYrate, ui->checkBoxHvVel, ui->checkBoxAx, ui->checkBoxAy,
            ui->checkBoxAz, ui->checkBoxCounter, ui->checkBoxChecksum};
}

struct FormatBit
{
    QCheckBox *Ui_MainWindow::*box;
    int byte;
    uint8_t bit;
};

// Which quantity each Format bit carries.
constexpr FormatBit kFormatBits[13] = {
    {&Ui_MainWindow::checkBoxRoll, 0, 0x80},     {&Ui_MainWindow::checkBoxPitch, 0, 0x40},
    {&Ui_MainWindow::checkBoxYaw, 0, 0x20},      {&Ui_MainWindow::checkBoxRrate, 0, 0x10},
    {&Ui_MainWindow::checkBoxPrate, 0, 0x08},    {&Ui_MainWindow::checkBoxYrate, 0, 0x04},
    {&Ui_MainWindow::checkBoxHeave, 0, 0x02},    {&Ui_MainWindow::checkBoxHvVel, 0, 0x01},
    {&Ui_MainWindow::checkBoxAx, 1, 0x80},       {&Ui_MainWindow::checkBoxAy, 1, 0x40},
    {&Ui_MainWindow::checkBoxAz, 1, 0x20},       {&Ui_MainWindow::checkBoxCounter, 1, 0x10},
    {&Ui_MainWindow::checkBoxChecksum, 1, 0x08},
};

// The device's output ports by number, as the window names them.
constexpr const char *kPortNames[4] = {"RS232", "RS422", "AuxRS232", "AuxRS422"};

// Why a Custom layout's header cannot be applied, or an empty text. Its lines
// would be read as the device's answers (and could change its settings) or
// as its error lines, and the port's samples would never be shown, or its
// values would be read wrongly.
QString headerRefusal(const QString &header)
{
    // The set command carries bytes: a character beyond ASCII would reach
    // the sensor as another one, and its lines would not begin with the
    // header typed.
    const bool ascii = std::all_of(header.cbegin(), header.cend(),
                                   [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
    if (!ascii)
        return QStringLiteral("The header \"%1\" holds characters the sensor cannot take: use letters, digits and "
                              "signs of plain ASCII only. Choose another header.")
            .arg(header);
    const QByteArray bytes = header.toLatin1();
    if (framing::headerReadsAsAnswer(bytes))
        return QStringLiteral("The header \"%1\" reads as a device answer: the program could not tell its output "
                              "lines from the answers. Choose another header.")
            .arg(header);
    if (framing::headerReadsAsDeviceError(bytes))
        return QStringLiteral("The header \"%1\" holds \"error\": the program could not tell its output lines from "
                              "the device's error lines. Choose another header.")
            .arg(header);
    if (headerSplitsFields(bytes))
        return QStringLiteral("The header \"%1\" holds \"+\", \"-\" or \",\": the program would read it as part of "
                              "the values. Choose another header.")
            .arg(header);
    return {};
}

} // namespace

OutputProtocolType MainWindow::zeroedProtocolRecord()
{
    OutputProtocolType record;
    std::memset(record.Format, 0, sizeof record.Format);
    return record;
}

void MainWindow::initProtocolComboBox(QComboBox *combo, int mask)
{
    combo->clear();
    for (const ProtocolListEntry &row : ProtocolList) {
        if (row.mask & mask)
            combo->addItem(QLatin1String(row.name), static_cast<int>(row.id));
    }
}

void MainWindow::initProtocolComboBox(QComboBox *combo, const QList<QPair<int, QString>> &items)
{
    combo->clear();
    for (const auto &item : items)
        combo->addItem(item.second, item.first);
}

void MainWindow::initPortLabel(QLabel *label)
{
    label->setText(QString());
    label->setFixedSize(22, 22);
    label->setFrameShadow(QFrame::Sunken);
    label->setScaledContents(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(0);
    label->setPixmap(QPixmap(QStringLiteral(":/images/grey-led-off.png")));
}

void MainWindow::EnableAllPrtParameters(bool enable)
{
    for (QCheckBox *box : formatBoxes(ui))
        box->setEnabled(enable);
}

void MainWindow::on_pushButtonSelectAllPrtParameters_clicked()
{
    for (QCheckBox *box : formatBoxes(ui))
        box->setChecked(true);
}

void MainWindow::on_pushButtonClearAllPrtParameters_clicked()
{
    for (QCheckBox *box : formatBoxes(ui))
        box->setChecked(false);
}

void MainWindow::setActivePrtId(int id)
{
    QLabel *const portLeds[4] = {ui->labelActivePort232, ui->labelActivePort422, ui->labelActivePortAux232,
                                 ui->labelActivePortAux422};
    for (QLabel *led : portLeds)
        initPortLabel(led);
    initPortLabel(ui->labelCurrentActivePortIcon);
    m_activePortValid = false;

    if (id < 0)
        return;
    if (!(connectionMode & 2)) {
        ui->labelCurrentActivePort->setText(QString());
        return;
    }

    m_activePortId = static_cast<uint8_t>(id);
    m_activePortValid = true;
    if (id < 4) {
        const QPixmap green(QStringLiteral(":/images/green-led.png"));
        portLeds[id]->setPixmap(green);
        ui->labelCurrentActivePortIcon->setPixmap(green);
        ui->labelCurrentActivePort->setText(QLatin1String(kPortNames[id]));
    }
    ui->groupBoxOutputPrtActions->setEnabled(true);
    ui->groupBoxSelectParameters->setEnabled(true);
}

void MainWindow::protocolHeaderSetText(QString, QString header)
{
    // The worker learnt the header from the active port's stream.
    if (m_activePortValid && m_activePortId < 4)
        m_portRecord[m_activePortId].header = header;
    m_deviceValues.header = header;
    if (!isEdited(EditHeader))
        ui->lineEditCustomHeader->setText(header);
    ui->label_Protocol->setText(QStringLiteral("HEADER"));
}

void MainWindow::configProtocols(uint32_t value, QComboBox *combo)
{
    int id = selectorIdForDeviceValue(value);
    // A Custom layout is serial only; the Ethernet selector's id 0 is another protocol.
    if (combo == ui->comboBoxEthProtocol && isCustomLayoutValue(value))
        id = -1;
    if (id < 0) {
        qWarning().noquote() << "Unrecognised protocol id:" << QString::number(value, 16);
        return;
    }
    // A protocol the selector does not offer (raw data on Ethernet) leaves it as it is.
    const int index = combo->findData(id);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

QByteArray MainWindow::CheckProtocolChanges(QComboBox *combo)
{
    QByteArray word(4, '\0');
    word[3] = static_cast<char>(deviceValueForSelectorId(combo->currentData().toInt()));
    return word;
}

QByteArray MainWindow::serialProtocolWord(uint8_t port, QString &header)
{
    QComboBox *combo = editor::protocolBoxes(ui)[port];
    const OutputProtocolType &record = m_portRecord[port];
    // "Custom" on a port that has a layout is that layout; turning it into
    // an empty one would stop the worker decoding the port's stream.
    if (combo->currentData().toInt() == HdrCustom && isCustomLayoutValue(record.value)) {
        header = record.header;
        return QByteArray(reinterpret_cast<const char *>(record.Format), 4);
    }
    header.clear();
    return CheckProtocolChanges(combo);
}

void MainWindow::on_comboBoxPrt0Prtc_currentIndexChanged(int)
{
    if (!readingSettings) {
        prtChanged[0] = true;
        markEdited(EditProtocol0 << 0);
    }
}

void MainWindow::on_comboBoxPrt1Prtc_currentIndexChanged(int)
{
    if (!readingSettings) {
        prtChanged[1] = true;
        markEdited(EditProtocol0 << 1);
    }
}

void MainWindow::on_comboBoxPrt2Prtc_currentIndexChanged(int)
{
    if (!readingSettings) {
        prtChanged[2] = true;
        markEdited(EditProtocol0 << 2);
    }
}

void MainWindow::on_comboBoxPrt3Prtc_currentIndexChanged(int)
{
    if (!readingSettings) {
        prtChanged[3] = true;
        markEdited(EditProtocol0 << 3);
    }
}

void MainWindow::on_comboBoxEthProtocol_currentIndexChanged(int)
{
    if (!readingSettings) {
        ethProtocolChanged = true;
        markEdited(EditEthProtocol);
    }
}

void MainWindow::ProcessProtocolParameters(OutputProtocolType record, uint8_t port)
{
    if (connectionMode & 2)
        clearDataDisplay();
    if (port > 3)
        return;
    const QScopedValueRollback<bool> answer(m_showingDeviceAnswer, true);
    if (!isEdited(EditProtocol0 << port))
        configProtocols(record.value, editor::protocolBoxes(ui)[port]);
    // Kept for every port: an Apply must not lose a layout it did not change.
    m_portRecord[port] = record;
    const int id = selectorIdForDeviceValue(record.value);
    if (id > 0)
        m_deviceValues.protocolWords[port] = {0, 0, 0, deviceValueForSelectorId(id)};
    else if (id == 0)
        std::copy(std::begin(record.Format), std::end(record.Format), m_deviceValues.protocolWords[port].begin());

    // Only the port the link carries shows its field selection.
    if (!m_activePortValid || m_activePortId != port)
        return;
    std::memcpy(m_currentFormat, record.Format, sizeof m_currentFormat);

    on_pushButtonClearAllPrtParameters_clicked();
    EnableAllPrtParameters(false);
    if (record.value < 0xFFFFFFF0u) {
        EnableAllPrtParameters(true);
        for (const FormatBit &f : kFormatBits)
            (ui->*f.box)->setChecked(record.Format[f.byte] & f.bit);
        ui->label_Protocol->setText(QStringLiteral("HEADER"));
    } else {
        ui->label_Protocol->setText(QStringLiteral("Reserved"));
    }
}

void MainWindow::ProcessEthProtocolParameters(uint16_t payload, uint16_t transport)
{
    m_ethRecord.value = payload;
    // The selector offers UDP only: a transport it has no item for leaves it
    // on its item rather than on none, which would go back to the device as 0xFF.
    const int index = transport != 0 ? 1 : 0;
    const bool offered = index < ui->comboBoxEthTransporter->count();
    m_deviceValues.ethProtocol = static_cast<uint8_t>(payload);
    m_deviceValues.transporter = offered ? static_cast<uint8_t>(index) : 0;
    if (isEdited(EditEthProtocol))
        return;
    const QScopedValueRollback<bool> answer(m_showingDeviceAnswer, true);
    configProtocols(payload, ui->comboBoxEthProtocol);
    if (offered)
        ui->comboBoxEthTransporter->setCurrentIndex(index);
}

void MainWindow::on_pushButtonApplyProtocol_clicked()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();

    uint8_t format[4] = {0, 0, 0, 0};
    for (const FormatBit &f : kFormatBits) {
        if ((ui->*f.box)->isChecked())
            format[f.byte] |= f.bit;
    }
    const QString header = ui->lineEditCustomHeader->text();
    if (const QString refusal = headerRefusal(header); !refusal.isEmpty()) {
        QMessageBox::warning(this, tr("Warning"), refusal);
        return;
    }
    const uint8_t port = m_activePortId;
    // The field selection belongs to the port the device reported as active;
    // without one it would land on whatever port was reported last, or on port 0.
    const bool portKnown = m_activePortValid && port < 4;
    // A layout without a field is no Custom layout: the device would take
    // the word 0, a protocol of its Ethernet stream.
    if (portKnown && format[0] == 0 && format[1] == 0) {
        QMessageBox::warning(this, tr("Warning"),
                             QStringLiteral("No field is ticked: a Custom layout needs at least one field. Tick at "
                                            "least one field and apply again."));
        return;
    }
    std::memcpy(m_currentFormat, format, sizeof m_currentFormat);

    if (portKnown) {
        Q_EMIT signalSetProtocolFormat(QByteArray(reinterpret_cast<const char *>(format), 4), header, port);
        // The worker's record of the port now holds this layout.
        OutputProtocolType &record = m_portRecord[port];
        std::memcpy(record.Format, format, sizeof record.Format);
        record.value = qFromBigEndian<uint32_t>(format);
        record.header = header;
        // The port now streams a Custom layout: its selector says so. That is
        // no protocol change of the user's, so its change slot is not told.
        QComboBox *selector = editor::protocolBoxes(ui)[port];
        const QSignalBlocker quiet(selector);
        selector->setCurrentIndex(selector->findData(static_cast<int>(HdrCustom)));
    } else {
        qDebug() << "No active port reported: the field selection is not sent";
    }

    m_pendingEdits &= ~EditHeader;
    enableAllButtons(false);
    ApplyEthernetSettings(GUI_TAB_ID_HASH.value(QStringLiteral("OutputProtocolTab")));
    if ((connectionMode & 2) && portKnown) {
        const QString values = QStringList{header, QString::number(format[0]), QString::number(format[1]),
                                           QStringLiteral("0"), QStringLiteral("0"), QString::number(port)}
                                   .join(QLatin1Char(';'));
        Q_EMIT signalSendIMUsettingsFlag(0x1000 | editor::ProtocolBit[port], 2, values);
    }
    ethSettingsPending = false;
}

bool MainWindow::refuseCustomWithoutLayout()
{
    if (!(connectionMode & 2))
        return false;
    const auto boxes = editor::protocolBoxes(ui);
    for (int k = 0; k < 4; ++k) {
        if (!prtChanged[k] || boxes[k]->currentData() != QVariant(int(HdrCustom))
            || isCustomLayoutValue(m_portRecord[k].value))
            continue;
        // The Output Protocol tab sets the fields of the port the link runs
        // through, and of no other.
        const bool activePort = m_activePortValid && m_activePortId == k;
        const QString how = activePort
                                ? QStringLiteral("Tick at least one field on the Output Protocol tab and apply it "
                                                 "there, or choose another protocol.")
                                : m_activePortValid && m_activePortId < 4
                                ? QStringLiteral("The Output Protocol tab sets the fields of %1 only, the port this "
                                                 "program talks through: choose another protocol for %2, or connect "
                                                 "through %2 to set its fields.")
                                      .arg(QLatin1String(kPortNames[m_activePortId]), QLatin1String(kPortNames[k]))
                                : QStringLiteral("The Output Protocol tab sets the fields only of the port this "
                                                 "program talks through: choose another protocol for %1.")
                                      .arg(QLatin1String(kPortNames[k]));
        QMessageBox::warning(this, tr("Warning"),
                             QStringLiteral("Port %1 is set to \"Custom\" without any field: a Custom layout needs at "
                                            "least one field. ")
                                     .arg(QLatin1String(kPortNames[k]))
                                 + how);
        return true;
    }
    return false;
}

void MainWindow::ApplyProtocolChanges()
{
    const auto boxes = editor::protocolBoxes(ui);
    // "unknown" is no protocol to send: that port keeps the one it has.
    const auto known = [&boxes](int k) { return boxes[k]->currentData().isValid(); };
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        if (prtChanged[k] && known(k))
            mask |= editor::ProtocolBit[k];
        prtChanged[k] = false;
    }
    m_pendingEdits &= ~(0xF * EditProtocol0);
    if (mask == 0)
        return;

    if (connectionMode & 2) {
        enableAllButtons(false);
        for (uint8_t k = 0; k < 4; ++k) {
            if (!known(k))
                continue;
            QString header;
            const QByteArray word = serialProtocolWord(k, header);
            Q_EMIT signalSetProtocolFormat(word, header, k);
        }
        Q_EMIT signalSendIMUsettingsFlag(mask, 2, QString());
    }
    // Run by the Interface Apply: the edits of the Serial and Ethernet tabs go out.
    ApplyEthernetSettings(GUI_TAB_ID_HASH.value(QStringLiteral("InterfaceTab")));
    ethSettingsPending = false;
}
