// The settings editor of the main window: change flags raised by the edits,
// the input rules of the edits, the applies of the Interface, Output Settings
// and compass tabs, and the read-settings action.
#include "editorwidgets.h"
#include "ethdatagram.h"
#include "mainwindow.h"
#include "rangespinbox.h"

#include <QStatusBar>

#include <QApplication>
#include <QIntValidator>
#include <QMessageBox>
#include <QStatusBar>

#include <functional>

namespace {

// Device port edits and address octets: a "," typed in is dropped (the
// locale's group separator gets past the validator), a sign clears the edit.
void applyNumberEditRule(QLineEdit *edit, const QString &text)
{
    if (text.contains(QLatin1Char(',')))
        edit->setText(QString(text).remove(QLatin1Char(',')));
    else if (text.contains(QLatin1Char('+')))
        edit->clear();
}

// A finished port edit; false (edit cleared, box shown) for a number that is
// no port: above 65535, or 0, which no sensor can listen on or stream to. An
// accepted number is kept in `accepted`.
bool acceptPortEdit(QWidget *parent, QLineEdit *edit, uint16_t &accepted)
{
    const int port = edit->text().toInt(nullptr, 10); // 0 when not a number
    if (port >= 1 && port <= 65535) {
        accepted = static_cast<uint16_t>(port);
        return true;
    }
    // Emptied while the box is up, so that losing the focus to it finishes nothing.
    edit->clear();
    QMessageBox::critical(parent, MainWindow::tr("Error"), QStringLiteral("Wrong Port Number!"), QMessageBox::Ok);
    edit->setText(QString::number(accepted));
    return false;
}

// Digits for a number edit that stands for a value last accepted: an edit
// left empty shows that value again instead of nothing.
class RestoringIntValidator : public QIntValidator
{
public:
    RestoringIntValidator(int top, std::function<QString()> lastAccepted, QObject *parent)
        : QIntValidator(0, top, parent), m_lastAccepted(std::move(lastAccepted))
    {
    }

    void fixup(QString &input) const override
    {
        if (input.trimmed().isEmpty())
            input = m_lastAccepted();
    }

private:
    std::function<QString()> m_lastAccepted;
};

bool isFrequency(const QString &text)
{
    bool ok = false;
    const int hz = text.toInt(&ok, 10);
    return ok && hz >= 1 && hz <= 500;
}

void clearFocusWidget()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

// A port edit's text, or the port last accepted when the text is none.
QString portText(const QLineEdit *edit, uint16_t accepted)
{
    return QString::number(portField(edit->text(), accepted));
}

// A finished address octet edit: an octet is kept in `accepted`; a number
// above 255 clears the edit and is refused with a box.
void acceptOctetEdit(QWidget *parent, QLineEdit *edit, uint8_t &accepted)
{
    bool ok = false;
    const uint octet = edit->text().toUInt(&ok, 10);
    if (!ok || octet <= 255) {
        accepted = octetField(edit->text(), accepted);
        return;
    }
    edit->clear();
    QMessageBox::critical(parent, MainWindow::tr("Error"), QStringLiteral("Wrong IP Address!"), QMessageBox::Ok);
    edit->setText(QString::number(accepted));
}

QString interfaceValues(const Ui_MainWindow *ui, const editor::Octets &acceptedImuIp,
                        const editor::Octets &acceptedDstIp, uint16_t acceptedImuUdpPort,
                        uint16_t acceptedLocalUdpPort)
{
    QStringList fields;
    for (const QComboBox *box : editor::baudBoxes(ui))
        fields << box->currentText();
    fields << (ui->radioButtonDynamicIP->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    fields << editor::deviceAddressText(ui, acceptedImuIp);
    fields << editor::addressText(editor::addressOctets(editor::destinationIpEdits(ui), acceptedDstIp));
    fields << portText(ui->lineEditIMUUdpPort, acceptedImuUdpPort)
           << portText(ui->lineEditLocalUdpPort, acceptedLocalUdpPort);
    return fields.join(QLatin1Char(';'));
}

QString outputSettingsValues(const Ui_MainWindow *ui, uint32_t flags)
{
    return QStringList{QString::number(flags), ui->doubleSpinBoxRof->text(), ui->doubleSpinBoxPof->text(),
                       ui->doubleSpinBoxYof->text(), ui->IMUfreqBox->currentText()}
        .join(QLatin1Char(';'));
}

QString compassValues(const Ui_MainWindow *ui)
{
    return QStringList{ui->doubleSpinBoxNorthOffset->text(), ui->doubleSpinBoxXgauss->text(),
                       ui->doubleSpinBoxYgauss->text(), ui->doubleSpinBoxZgauss->text()}
        .join(QLatin1Char(';'));
}

struct FlagBit
{
    bool &flag;
    int bit;
};

// The set-command mask of the raised flags; every flag is lowered.
int takeChanges(std::initializer_list<FlagBit> flags)
{
    int mask = 0;
    for (const FlagBit &f : flags) {
        if (f.flag)
            mask |= f.bit;
        f.flag = false;
    }
    return mask;
}

} // namespace

// ---------------------------------------------------------------------------
// Change flags

void MainWindow::markEdited(uint32_t edit)
{
    if (!m_showingDeviceAnswer)
        m_pendingEdits |= edit;
}

// The end of a read pass drops the changes its answers raised; an edit of the
// user's that is not yet applied stays one.
void MainWindow::clearAllSetFalgs()
{
    for (size_t k = 0; k < 4; ++k)
        baudRateChanged[k] = baudRateChanged[k] && isEdited(EditBaud0 << k);
    imuFreqChanged = imuFreqChanged && isEdited(EditFrequency);
    imuIpChanged = imuIpChanged && isEdited(EditImuAddress);
    udpIMUPortNumberChanged = udpIMUPortNumberChanged && isEdited(EditImuUdpPort);
    udpLocalPortNumberChanged = udpLocalPortNumberChanged && isEdited(EditLocalUdpPort);
    ethSettingsPending = false;
}

// Set commands of an Apply that a halt held and the end of the link dropped:
// the settings they carried are the user's edits again, to be applied anew.
void MainWindow::setCommandsNotSent(uint32_t mask)
{
    struct Unsent
    {
        uint32_t bit;
        bool *flag;
        uint32_t edit;
    };
    const Unsent unsent[] = {
        {0x1, &imuFreqChanged, EditFrequency},
        {0x10, &udpIMUPortNumberChanged, EditImuUdpPort},
        {0x20, &udpLocalPortNumberChanged, EditLocalUdpPort},
        {0x40, &imuIpChanged, EditImuAddress},
        {0x80, &dstIpChanged, EditDstAddress},
        {0x100, &imuFlagsChanged, EditImuFlags},
        {0x200, &rofChanged, EditRollOffset},
        {0x400, &pofChanged, EditPitchOffset},
        {0x800, &yofChanged, EditYawOffset},
        {0x1000, nullptr, EditHeader},
        {0x40000, &northOffsetChanged, 0},
        {0x80000, &xGaussChanged, 0},
        {0x100000, &yGaussChanged, 0},
        {0x200000, &zGaussChanged, 0},
        {0x400000, &ethProtocolChanged, EditEthProtocol},
    };
    for (const Unsent &u : unsent) {
        if (!(mask & u.bit))
            continue;
        if (u.flag)
            *u.flag = true;
        m_pendingEdits |= u.edit;
    }
    for (size_t k = 0; k < 4; ++k) {
        if (mask & (0x4000u << k)) {
            baudRateChanged[k] = true;
            m_pendingEdits |= EditBaud0 << k;
        }
        if (mask & editor::ProtocolBit[k]) {
            prtChanged[k] = true;
            m_pendingEdits |= EditProtocol0 << k;
        }
    }
}

void MainWindow::readUserSettingsDone()
{
    readingSettings = false;
    for (size_t k = 0; k < 4; ++k) {
        prtChanged[k] = prtChanged[k] && isEdited(EditProtocol0 << k);
        baudRateChanged[k] = baudRateChanged[k] && isEdited(EditBaud0 << k);
    }
    imuFreqChanged = imuFreqChanged && isEdited(EditFrequency);
    ethProtocolChanged = ethProtocolChanged && isEdited(EditEthProtocol);
    imuFlagsChanged = imuFlagsChanged && isEdited(EditImuFlags);
    rofChanged = rofChanged && isEdited(EditRollOffset);
    pofChanged = pofChanged && isEdited(EditPitchOffset);
    yofChanged = yofChanged && isEdited(EditYawOffset);
}

void MainWindow::on_actionReadSettings_triggered()
{
    // Asked for on purpose: the device's values replace every edit not yet applied.
    m_pendingEdits = 0;
    readingSettings = true;
    Q_EMIT signalReadUserSettings();
}

void MainWindow::on_RS232BaudRateBox_currentIndexChanged(int index)
{
    baudRateChanged[0] = index >= 0;
    markEdited(EditBaud0 << 0);
}

void MainWindow::on_RS422BaudRateBox_currentIndexChanged(int index)
{
    baudRateChanged[1] = index >= 0;
    markEdited(EditBaud0 << 1);
}

void MainWindow::on_GPSRS232BaudRateBox_currentIndexChanged(int index)
{
    baudRateChanged[2] = index >= 0;
    markEdited(EditBaud0 << 2);
}

void MainWindow::on_comboBoxAuxRS422BaudRate_currentIndexChanged(int index)
{
    baudRateChanged[3] = index >= 0;
    markEdited(EditBaud0 << 3);
}

void MainWindow::on_IMUfreqBox_currentIndexChanged(int index)
{
    QComboBox *box = ui->IMUfreqBox;
    if (index == 0) {
        // "custom": the user types a rate of 1 to 500 Hz; Enter adds it to the list.
        box->setEditable(true);
        box->clearEditText();
        box->lineEdit()->setValidator(new QIntValidator(1, 500, box->lineEdit()));
    } else {
        box->setEditable(false);
    }
    imuFreqChanged = isFrequency(box->currentText());
    markEdited(EditFrequency);
}

void MainWindow::on_IMUfreqBox_editTextChanged(const QString &text)
{
    if (!ui->IMUfreqBox->isEditable())
        return;
    if (isFrequency(text))
        markEdited(EditFrequency);
    else
        ui->IMUfreqBox->clearEditText();
}

void MainWindow::on_checkBoxInvRoll_stateChanged(int)
{
    imuFlagsChanged = true;
    markEdited(EditImuFlags);
}

void MainWindow::on_checkBoxInvPitch_stateChanged(int)
{
    imuFlagsChanged = true;
    markEdited(EditImuFlags);
}

void MainWindow::on_checkBoxInvYaw_stateChanged(int)
{
    imuFlagsChanged = true;
    markEdited(EditImuFlags);
}

void MainWindow::on_checkBoxInvHv_stateChanged(int)
{
    imuFlagsChanged = true;
    markEdited(EditImuFlags);
}

void MainWindow::on_checkBoxPositiveYaw_stateChanged(int)
{
    imuFlagsChanged = true;
    markEdited(EditImuFlags);
}

void MainWindow::on_doubleSpinBoxRof_editingFinished()
{
    rofChanged = true;
}

void MainWindow::on_doubleSpinBoxRof_textChanged(const QString &)
{
    rofChanged = true;
    markEdited(EditRollOffset);
}

void MainWindow::on_doubleSpinBoxPof_editingFinished()
{
    pofChanged = true;
}

void MainWindow::on_doubleSpinBoxPof_textChanged(const QString &)
{
    pofChanged = true;
    markEdited(EditPitchOffset);
}

void MainWindow::on_doubleSpinBoxYof_editingFinished()
{
    yofChanged = true;
}

void MainWindow::on_doubleSpinBoxYof_textChanged(const QString &)
{
    yofChanged = true;
    markEdited(EditYawOffset);
}

void MainWindow::on_doubleSpinBoxNorthOffset_editingFinished()
{
    northOffsetChanged = true;
}

void MainWindow::on_doubleSpinBoxXgauss_editingFinished()
{
    xGaussChanged = true;
}

void MainWindow::on_doubleSpinBoxYgauss_editingFinished()
{
    yGaussChanged = true;
}

void MainWindow::on_doubleSpinBoxZgauss_editingFinished()
{
    zGaussChanged = true;
}

void MainWindow::on_lineEditIMUIP4_0_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditIMUIP4_0, text);
    imuIpChanged = true;
    markEdited(EditImuAddress);
}

void MainWindow::on_lineEditIMUIP4_1_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditIMUIP4_1, text);
    imuIpChanged = true;
    markEdited(EditImuAddress);
}

void MainWindow::on_lineEditIMUIP4_2_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditIMUIP4_2, text);
    imuIpChanged = true;
    markEdited(EditImuAddress);
}

void MainWindow::on_lineEditIMUIP4_3_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditIMUIP4_3, text);
    imuIpChanged = true;
    markEdited(EditImuAddress);
}

void MainWindow::on_lineEditDstIP4_0_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditDstIP4_0, text);
    dstIpChanged = true;
    markEdited(EditDstAddress);
}

void MainWindow::on_lineEditDstIP4_1_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditDstIP4_1, text);
    dstIpChanged = true;
    markEdited(EditDstAddress);
}

void MainWindow::on_lineEditDstIP4_2_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditDstIP4_2, text);
    dstIpChanged = true;
    markEdited(EditDstAddress);
}

void MainWindow::on_lineEditDstIP4_3_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditDstIP4_3, text);
    dstIpChanged = true;
    markEdited(EditDstAddress);
}

void MainWindow::setupEdits()
{
    // Three digits pass the validator, so that a number above 255 finishes
    // the edit and is refused with a box rather than silently kept.
    const auto setup = [this](const std::array<QLineEdit *, 4> &edits, editor::Octets &accepted) {
        for (size_t i = 0; i < 4; ++i) {
            QLineEdit *edit = edits[i];
            accepted[i] = octetField(edit->text(), 0);
            edit->setValidator(
                new RestoringIntValidator(999, [&octet = accepted[i]] { return QString::number(octet); }, edit));
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, edit, &octet = accepted[i]] { acceptOctetEdit(this, edit, octet); });
        }
    };
    setup(editor::deviceIpEdits(ui), m_acceptedImuIp);
    setup(editor::destinationIpEdits(ui), m_acceptedDstIp);

    // Digits only, up to the edits' five: a number above 65535 must finish the
    // edit, so that the editor can refuse it and tell the user.
    const auto setupPort = [](QLineEdit *edit, const uint16_t &accepted) {
        edit->setValidator(new RestoringIntValidator(99999, [&accepted] { return QString::number(accepted); }, edit));
    };
    setupPort(ui->lineEditIMUUdpPort, m_acceptedImuUdpPort);
    setupPort(ui->lineEditLocalUdpPort, m_acceptedLocalUdpPort);

    connect(ui->lineEditCustomHeader, &QLineEdit::textEdited, this, [this] { markEdited(EditHeader); });

    // An offset typed out of range is refused with the range, not cut to the
    // digits that fitted. Told once the box has let go of the edit.
    const std::pair<RangeSpinBox *, const char *> offsets[] = {
        {ui->doubleSpinBoxRof, "Roll"}, {ui->doubleSpinBoxPof, "Pitch"}, {ui->doubleSpinBoxYof, "Yaw"}};
    for (const auto &[box, axis] : offsets) {
        connect(
            box, &RangeSpinBox::refused, this,
            [this, box = box, axis = axis](const QString &typed) {
                QMessageBox::warning(this, tr("Warning"),
                                     tr("%1 offset %2 is out of range: an offset lies between %3 and %4. The %5 "
                                        "offset stays %6.")
                                         .arg(QLatin1String(axis), typed, box->textFromValue(box->minimum()),
                                              box->textFromValue(box->maximum()), QLatin1String(axis).toString().toLower(),
                                              box->text()));
            },
            Qt::QueuedConnection);
    }
}

void MainWindow::on_lineEditIMUUdpPort_editingFinished()
{
    if (acceptPortEdit(this, ui->lineEditIMUUdpPort, m_acceptedImuUdpPort))
        udpIMUPortNumberChanged = true;
    else if (!udpIMUPortNumberChanged)
        m_pendingEdits &= ~EditImuUdpPort; // back to the value it had
}

void MainWindow::on_lineEditIMUUdpPort_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditIMUUdpPort, text);
    markEdited(EditImuUdpPort);
}

void MainWindow::on_lineEditLocalUdpPort_editingFinished()
{
    if (acceptPortEdit(this, ui->lineEditLocalUdpPort, m_acceptedLocalUdpPort))
        udpLocalPortNumberChanged = true;
    else if (!udpLocalPortNumberChanged)
        m_pendingEdits &= ~EditLocalUdpPort; // back to the value it had
}

void MainWindow::on_lineEditLocalUdpPort_textEdited(const QString &text)
{
    applyNumberEditRule(ui->lineEditLocalUdpPort, text);
    markEdited(EditLocalUdpPort);
}

void MainWindow::on_radioButtonDynamicIP_clicked()
{
    const bool editable = !ui->radioButtonDynamicIP->isChecked();
    for (QLineEdit *edit : {ui->lineEditIMUIP4_3, ui->lineEditIMUIP4_2, ui->lineEditIMUIP4_1, ui->lineEditIMUIP4_0})
        edit->setEnabled(editable);
    imuIpChanged = true;
    markEdited(EditImuAddress);
}

uint32_t MainWindow::GetIMUFlagsValue()
{
    uint32_t flags = 0;
    if (ui->checkBoxInvRoll->isChecked())
        flags |= 0x01;
    if (ui->checkBoxInvPitch->isChecked())
        flags |= 0x02;
    if (ui->checkBoxInvYaw->isChecked())
        flags |= 0x04;
    if (ui->checkBoxInvHv->isChecked())
        flags |= 0x08;
    if (ui->radioButtonDynamicIP->isChecked())
        flags |= 0x10;
    if (ui->checkBoxPositiveYaw->isChecked())
        flags |= 0x20;
    return flags;
}

// ---------------------------------------------------------------------------
// Applies

void MainWindow::on_pushButtonApplyChangesIMU_clicked()
{
    clearFocusWidget(); // a port edit still being typed in reports its value now
    if (refuseCustomWithoutLayout())
        return;
    const int sent = m_appliesSent;
    ApplyProtocolChanges();
    ApplyChangesIMU(0);
    noteIfNothingSent(sent);
}

void MainWindow::on_pushButtonApplyChangesEthernet_clicked()
{
    clearFocusWidget();
    clearFocusWidget();
    if (refuseCustomWithoutLayout())
        return;
    const int sent = m_appliesSent;
    ApplyProtocolChanges();
    ApplyChangesIMU(0);
    noteIfNothingSent(sent);
}

// An Apply that sent nothing says so: a click that changes nothing and
// says nothing leaves the user guessing.
void MainWindow::noteIfNothingSent(int sentBefore)
{
    if (m_appliesSent != sentBefore)
        return;
    const QString note = connectionMode == 0
        ? tr("Not connected: nothing was sent")
        : tr("Nothing to apply: no setting of this tab was changed (a baud rate left on \"unknown\" is not sent)");
    statusBar()->showMessage(note, 10000);
    errorLoggerWrite("msg Info : From main : Apply : " + note.toUtf8());
}

void MainWindow::ApplyChangesIMU(int initial)
{
    int mask = initial;
    const auto bauds = editor::baudBoxes(ui);
    for (size_t k = 0; k < 4; ++k) {
        // "unknown" is no rate to give the device: its port keeps the one it has.
        if (baudRateChanged[k] && editor::showsBaudRate(bauds[k]))
            mask |= 0x4000 << k;
        baudRateChanged[k] = false;
    }
    if (imuIpChanged)
        mask |= 0x40; // lowered at the end: it decides whether to look for the device again
    if (dstIpChanged) {
        mask |= takeChanges({{dstIpChanged, 0x80}});
        ethSettingsPending = true;
    }
    if (udpIMUPortNumberChanged) {
        mask |= takeChanges({{udpIMUPortNumberChanged, 0x10}});
        ethSettingsPending = true;
    }
    if (udpLocalPortNumberChanged) {
        mask |= 0x20; // lowered at the end, with the socket reset
        ethSettingsPending = true;
    }
    if (ethProtocolChanged) {
        ethProtocolChanged = false;
        ethSettingsPending = true;
        mask |= 0x400000;
        const auto prt = static_cast<uint8_t>(CheckProtocolChanges(ui->comboBoxEthProtocol).at(3));
        Q_EMIT signalSetEtheProtocolFormat(prt, static_cast<uint8_t>(ui->comboBoxEthTransporter->currentIndex()));
    }
    m_pendingEdits &= ~InterfaceEdits;

    if (mask == 0) {
        Q_EMIT signalScanVexloIMU(false);
        return;
    }

    enableAllButtons(false);
    ApplyEthernetSettings(GUI_TAB_ID_HASH.value(QStringLiteral("InterfaceTab")));
    if (connectionMode & 2)
        Q_EMIT signalSendIMUsettingsFlag(
            mask, 0, interfaceValues(ui, m_acceptedImuIp, m_acceptedDstIp, m_acceptedImuUdpPort, m_acceptedLocalUdpPort));

    const bool pending = ethSettingsPending;
    ethSettingsPending = false;
    if (udpLocalPortNumberChanged) {
        udpLocalPortNumberChanged = false;
        Q_EMIT signalResetUdpSocket(portField(ui->lineEditLocalUdpPort->text(), m_acceptedLocalUdpPort));
    }
    if (imuIpChanged) {
        imuIpChanged = false;
        Q_EMIT signalScanVexloIMU(true);
    } else {
        Q_EMIT signalScanVexloIMU(pending);
    }
}

// A custom frequency typed in and not yet confirmed with Enter is what the box
// shows, so Apply takes it as Enter would: the list gets it (or its equal) and
// selects it. False, with a box that says why, when there is none to take.
bool MainWindow::takeTypedFrequency()
{
    QComboBox *box = ui->IMUfreqBox;
    if (!box->isEditable())
        return true;
    const QString typed = box->currentText();
    QString problem;
    if (isFrequency(typed)) {
        int index = box->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0 && box->count() < box->maxCount()) {
            box->addItem(typed, typed.toInt());
            index = box->count() - 1;
        }
        if (index >= 0) {
            box->setCurrentIndex(index); // raises the flag as a selection does
            return true;
        }
        problem = tr("The frequency list is full: choose a frequency from it.");
    } else if (isEdited(EditFrequency)) {
        problem = tr("No frequency typed: type one of 1 to 500 Hz, or choose one from the list.");
    } else {
        return true; // the user never chose "custom": there is no frequency of theirs to send
    }
    QMessageBox::warning(this, tr("Warning"), problem, QMessageBox::Ok);
    return false;
}

void MainWindow::on_pushButtonApplyChangesIMUOutputSettings_clicked()
{
    clearFocusWidget();
    if (!takeTypedFrequency())
        return;
    const int mask = takeChanges({{imuFreqChanged, 0x1}, {imuFlagsChanged, 0x100}, {rofChanged, 0x200},
                                  {pofChanged, 0x400}, {yofChanged, 0x800}});
    m_pendingEdits &= ~OutputSettingsEdits;
    if (mask == 0) {
        noteIfNothingSent(m_appliesSent);
        return;
    }

    if (connectionMode & 2)
        Q_EMIT signalSendIMUsettingsFlag(mask, 1, outputSettingsValues(ui, flagsToSend(OutputSettingsEdits)));
    ApplyEthernetSettings(GUI_TAB_ID_HASH.value(QStringLiteral("OutputSettingsTab")));
    ethSettingsPending = false;
    enableAllButtons(false);
}

void MainWindow::on_pushButtonApplyChangesCompass_clicked()
{
    clearFocusWidget();
    const int mask = takeChanges({{northOffsetChanged, 0x40000}, {xGaussChanged, 0x80000},
                                  {yGaussChanged, 0x100000}, {zGaussChanged, 0x200000}});
    if (mask == 0)
        return;

    enableAllButtons(false);
    ApplyEthernetSettings(GUI_TAB_ID_HASH.value(QStringLiteral("eCompassTab")));
    if (connectionMode & 2)
        Q_EMIT signalSendIMUsettingsFlag(mask, 3, compassValues(ui));
    ethSettingsPending = false;
}
