// The settings editor of the main window: change flags raised by the edits,
// the applies that turn them into worker commands, and the device's answers
// put back into the widgets.
//
// The change flags and the start-up helpers are complete here; the applies and
// most answer slots are filled in by the settings-editor work.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>

#include <array>

namespace {

// The thirteen Format check boxes, in the order the protocol editor walks them.
std::array<QCheckBox *, 13> formatBoxes(const Ui_MainWindow *ui)
{
    return {ui->checkBoxRoll, ui->checkBoxPitch, ui->checkBoxYaw, ui->checkBoxHeave, ui->checkBoxRrate,
            ui->checkBoxPrate, ui->checkBoxYrate, ui->checkBoxHvVel, ui->checkBoxAx, ui->checkBoxAy,
            ui->checkBoxAz, ui->checkBoxCounter, ui->checkBoxChecksum};
}

} // namespace

void populateBaudRateComboBox(QComboBox *combo)
{
    for (const int32_t rate : BAUD_LIST)
        combo->addItem(QString::number(rate), rate);
    combo->addItem(QStringLiteral("unknown"));
    combo->setCurrentIndex(combo->count() - 1);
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
    static const char *const names[4] = {"RS232", "RS422", "AuxRS232", "AuxRS422"};
    if (id < 4) {
        const QPixmap green(QStringLiteral(":/images/green-led.png"));
        portLeds[id]->setPixmap(green);
        ui->labelCurrentActivePortIcon->setPixmap(green);
        ui->labelCurrentActivePort->setText(QLatin1String(names[id]));
    }
    ui->groupBoxOutputPrtActions->setEnabled(true);
    ui->groupBoxSelectParameters->setEnabled(true);
}

void MainWindow::protocolHeaderSetText(QString, QString header)
{
    ui->lineEditCustomHeader->setText(header);
    ui->label_Protocol->setText(QStringLiteral("HEADER"));
}

// ---------------------------------------------------------------------------
// Change flags

void MainWindow::clearAllSetFalgs()
{
    for (bool &flag : baudRateChanged)
        flag = false;
    imuFreqChanged = false;
    imuIpChanged = false;
    udpIMUPortNumberChanged = false;
    udpLocalPortNumberChanged = false;
    ethSettingsPending = false;
}

void MainWindow::readUserSettingsDone()
{
    readingSettings = false;
    for (bool &flag : prtChanged)
        flag = false;
    for (bool &flag : baudRateChanged)
        flag = false;
    imuFreqChanged = false;
    ethProtocolChanged = false;
    imuFlagsChanged = false;
    rofChanged = false;
    pofChanged = false;
    yofChanged = false;
}

void MainWindow::on_actionReadSettings_triggered()
{
    readingSettings = true;
    Q_EMIT signalReadUserSettings();
}

void MainWindow::on_RS232BaudRateBox_currentIndexChanged(int index)
{
    baudRateChanged[0] = index >= 0;
}

void MainWindow::on_RS422BaudRateBox_currentIndexChanged(int index)
{
    baudRateChanged[1] = index >= 0;
}

void MainWindow::on_GPSRS232BaudRateBox_currentIndexChanged(int index)
{
    baudRateChanged[2] = index >= 0;
}

void MainWindow::on_comboBoxAuxRS422BaudRate_currentIndexChanged(int index)
{
    baudRateChanged[3] = index >= 0;
}

void MainWindow::on_comboBoxPrt0Prtc_currentIndexChanged(int)
{
    if (!readingSettings)
        prtChanged[0] = true;
}

void MainWindow::on_comboBoxPrt1Prtc_currentIndexChanged(int)
{
    if (!readingSettings)
        prtChanged[1] = true;
}

void MainWindow::on_comboBoxPrt2Prtc_currentIndexChanged(int)
{
    if (!readingSettings)
        prtChanged[2] = true;
}

void MainWindow::on_comboBoxPrt3Prtc_currentIndexChanged(int)
{
    if (!readingSettings)
        prtChanged[3] = true;
}

void MainWindow::on_comboBoxEthProtocol_currentIndexChanged(int)
{
    if (!readingSettings)
        ethProtocolChanged = true;
}

void MainWindow::on_IMUfreqBox_currentIndexChanged(int)
{
    bool ok = false;
    const int hz = ui->IMUfreqBox->currentText().toInt(&ok);
    imuFreqChanged = ok && hz >= 1 && hz <= 500;
}

void MainWindow::on_IMUfreqBox_editTextChanged(const QString &)
{
}

void MainWindow::on_checkBoxInvRoll_stateChanged(int)
{
    imuFlagsChanged = true;
}

void MainWindow::on_checkBoxInvPitch_stateChanged(int)
{
    imuFlagsChanged = true;
}

void MainWindow::on_checkBoxInvYaw_stateChanged(int)
{
    imuFlagsChanged = true;
}

void MainWindow::on_checkBoxInvHv_stateChanged(int)
{
    imuFlagsChanged = true;
}

void MainWindow::on_checkBoxPositiveYaw_stateChanged(int)
{
    imuFlagsChanged = true;
}

void MainWindow::on_doubleSpinBoxRof_editingFinished()
{
    rofChanged = true;
}

void MainWindow::on_doubleSpinBoxRof_textChanged(const QString &)
{
    rofChanged = true;
}

void MainWindow::on_doubleSpinBoxPof_editingFinished()
{
    pofChanged = true;
}

void MainWindow::on_doubleSpinBoxPof_textChanged(const QString &)
{
    pofChanged = true;
}

void MainWindow::on_doubleSpinBoxYof_editingFinished()
{
    yofChanged = true;
}

void MainWindow::on_doubleSpinBoxYof_textChanged(const QString &)
{
    yofChanged = true;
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

void MainWindow::on_lineEditIMUIP4_0_textEdited(const QString &)
{
    imuIpChanged = true;
}

void MainWindow::on_lineEditIMUIP4_1_textEdited(const QString &)
{
    imuIpChanged = true;
}

void MainWindow::on_lineEditIMUIP4_2_textEdited(const QString &)
{
    imuIpChanged = true;
}

void MainWindow::on_lineEditIMUIP4_3_textEdited(const QString &)
{
    imuIpChanged = true;
}

void MainWindow::on_lineEditDstIP4_0_textEdited(const QString &)
{
    dstIpChanged = true;
}

void MainWindow::on_lineEditDstIP4_1_textEdited(const QString &)
{
    dstIpChanged = true;
}

void MainWindow::on_lineEditDstIP4_2_textEdited(const QString &)
{
    dstIpChanged = true;
}

void MainWindow::on_lineEditDstIP4_3_textEdited(const QString &)
{
    dstIpChanged = true;
}

void MainWindow::on_lineEditIMUUdpPort_editingFinished()
{
}

void MainWindow::on_lineEditIMUUdpPort_textEdited(const QString &)
{
}

void MainWindow::on_lineEditLocalUdpPort_editingFinished()
{
}

void MainWindow::on_lineEditLocalUdpPort_textEdited(const QString &)
{
}

void MainWindow::on_radioButtonDynamicIP_clicked()
{
    const bool editable = !ui->radioButtonDynamicIP->isChecked();
    for (QLineEdit *edit : {ui->lineEditIMUIP4_3, ui->lineEditIMUIP4_2, ui->lineEditIMUIP4_1, ui->lineEditIMUIP4_0})
        edit->setEnabled(editable);
    imuIpChanged = true;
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
}

void MainWindow::on_pushButtonApplyChangesEthernet_clicked()
{
}

void MainWindow::on_pushButtonApplyChangesIMUOutputSettings_clicked()
{
}

void MainWindow::on_pushButtonApplyChangesCompass_clicked()
{
}

void MainWindow::on_pushButtonApplyProtocol_clicked()
{
}

void MainWindow::ApplyChangesIMU(int)
{
}

void MainWindow::ApplyProtocolChanges()
{
}

void MainWindow::ApplyEthernetSettings(uint)
{
}

void MainWindow::configProtocols(uint32_t, QComboBox *)
{
}

QByteArray MainWindow::CheckProtocolChanges(QComboBox *)
{
    return QByteArray(4, '\0');
}

// ---------------------------------------------------------------------------
// Device answers

void MainWindow::ProcessProtocolParameters(OutputProtocolType, uint8_t)
{
}

void MainWindow::ProcessEthProtocolParameters(uint16_t, uint16_t)
{
}

void MainWindow::ProcessIMUFlags(uint32_t)
{
}

void MainWindow::enableSpecialHardwareFeature(FactorySettingsT identity)
{
    factorysettings = identity;
}

void MainWindow::m_uiLineEditIMUUdpPortSetText(QString text)
{
    ui->lineEditIMUUdpPort->setText(text);
}

void MainWindow::m_uiLineEditLocalUdpPortSetText(QString text)
{
    ui->lineEditLocalUdpPort->setText(text);
}

void MainWindow::m_uiLineEditIMUIP4SetText(QList<QByteArray>)
{
}

void MainWindow::m_uiLineEditDstIP4SetText(QList<QByteArray>)
{
}

void MainWindow::m_uiIMUfreqBoxSetIndex(QString)
{
}

void MainWindow::m_uiBaudRateBoxSetIndex(int, QByteArray)
{
}

void MainWindow::m_uiDoubleSpinBoxOffsetSetValue(int, double)
{
}

void MainWindow::doubleSpinBoxGaussSetValue(int, double)
{
}

void MainWindow::doubleSpinBoxNorthOffsetSetValue(double value)
{
    ui->doubleSpinBoxNorthOffset->setValue(value);
}
