// The Ethernet side of every Apply: the whole configuration read from the
// widgets into one settings datagram for the Ethernet link.
#include "editorrules.h"
#include "editorwidgets.h"
#include "ethdatagram.h"
#include "mainwindow.h"

#include <QDebug>

#include <algorithm>

namespace {

uint8_t selectedDeviceValue(const QComboBox *combo)
{
    return deviceValueForSelectorId(combo->currentData().toInt());
}

} // namespace

// The device configuration as the widgets show it, read without changing anything.
EthSettingsValues MainWindow::settingsOnScreen()
{
    EthSettingsValues v;
    v.imuIp = editor::addressOctets(editor::deviceIpEdits(ui), m_acceptedImuIp);
    v.dstIp = editor::addressOctets(editor::destinationIpEdits(ui), m_acceptedDstIp);
    v.imuUdpPort = portField(ui->lineEditIMUUdpPort->text(), m_acceptedImuUdpPort);
    v.localUdpPort = portField(ui->lineEditLocalUdpPort->text(), m_acceptedLocalUdpPort);
    v.imuFlags = GetIMUFlagsValue();

    const auto boxes = editor::protocolBoxes(ui);
    for (size_t k = 0; k < 4; ++k) {
        // A named protocol is sent as its value; "Custom" keeps the layout
        // last stored for the port, and "unknown" what the device reported.
        if (boxes[k]->currentIndex() > 0 && boxes[k]->currentData().isValid())
            v.protocolWords[k] = {0, 0, 0, selectedDeviceValue(boxes[k])};
        else
            std::copy(std::begin(m_portRecord[k].Format), std::end(m_portRecord[k].Format), v.protocolWords[k].begin());
    }
    v.ethProtocol = selectedDeviceValue(ui->comboBoxEthProtocol);
    v.transporter = static_cast<uint8_t>(ui->comboBoxEthTransporter->currentIndex()); // none: 0xFF

    v.frequency = static_cast<uint16_t>(ui->IMUfreqBox->currentText().toUInt(nullptr, 10));
    const auto bauds = editor::baudBoxes(ui);
    for (size_t k = 0; k < 4; ++k) {
        // On "unknown" the port keeps the rate the device has.
        v.baudCodes[k] = static_cast<uint8_t>(editor::showsBaudRate(bauds[k]) ? uint32_t(bauds[k]->currentIndex())
                                                                               : UserSettings.baudCode[k].load());
    }
    v.rollOffset = ui->doubleSpinBoxRof->value();
    v.pitchOffset = ui->doubleSpinBoxPof->value();
    v.yawOffset = ui->doubleSpinBoxYof->value();
    v.header = ui->lineEditCustomHeader->text();
    return v;
}

uint32_t MainWindow::flagsToSend(uint32_t ownEdits)
{
    const uint32_t foreign = m_pendingEdits & ~ownEdits;
    const uint32_t dynamicSource = (foreign & EditImuAddress) ? m_deviceValues.imuFlags : GetIMUFlagsValue();
    const uint32_t otherSource = (foreign & EditImuFlags) ? m_deviceValues.imuFlags : GetIMUFlagsValue();
    return (dynamicSource & 0x10u) | (otherSource & ~0x10u);
}

void MainWindow::ApplyEthernetSettings(uint tab)
{
    // What each tab's Apply sends of its own, by the tab's name: the compass
    // tab has no Ethernet setting, so all its fields go as the device has them.
    static const QHash<QString, uint32_t> ownEdits = {
        {QStringLiteral("InterfaceTab"), InterfaceEdits},
        {QStringLiteral("OutputSettingsTab"), OutputSettingsEdits},
        {QStringLiteral("OutputProtocolTab"), EditHeader},
    };
    sendEthernetSettings(tab, ownEdits.value(GUI_TAB_ID_HASH.key(tab)));
}

// The settings datagram of an Apply that sends `ownEdits`: every other edit
// not yet applied goes out as the device last reported it.
void MainWindow::sendEthernetSettings(uint tab, uint32_t ownEdits)
{
    if (!(connectionMode & 1))
        return;

    EthSettingsValues v = settingsOnScreen();
    const uint32_t foreign = m_pendingEdits & ~ownEdits;
    const EthSettingsValues &device = m_deviceValues;
    QString ip = editor::deviceAddressText(ui, m_acceptedImuIp);
    if (foreign & EditImuAddress) {
        v.imuIp = device.imuIp;
        ip = (device.imuFlags & 0x10u) ? QStringLiteral("0.0.0.0") : editor::addressText(device.imuIp);
    } else if (ui->radioButtonDynamicIP->isChecked() && imuIpChanged && !(UserSettings.imuFlags.load() & 0x10)) {
        v.imuIp = {}; // switching the device to a dynamic address: it gets no fixed one to keep
    }
    // A field edited on another tab goes out as the device has it.
    const auto asReported = [&](uint32_t edit, auto field) {
        if (foreign & edit)
            v.*field = device.*field;
    };
    asReported(EditDstAddress, &EthSettingsValues::dstIp);
    asReported(EditImuUdpPort, &EthSettingsValues::imuUdpPort);
    asReported(EditLocalUdpPort, &EthSettingsValues::localUdpPort);
    asReported(EditEthProtocol, &EthSettingsValues::ethProtocol);
    asReported(EditEthProtocol, &EthSettingsValues::transporter);
    asReported(EditRollOffset, &EthSettingsValues::rollOffset);
    asReported(EditPitchOffset, &EthSettingsValues::pitchOffset);
    asReported(EditYawOffset, &EthSettingsValues::yawOffset);
    asReported(EditHeader, &EthSettingsValues::header);
    v.imuFlags = flagsToSend(ownEdits);
    for (size_t k = 0; k < 4; ++k) {
        if (foreign & (EditProtocol0 << k))
            v.protocolWords[k] = device.protocolWords[k];
        else if (editor::protocolBoxes(ui)[k]->currentIndex() > 0)
            std::copy(v.protocolWords[k].begin(), v.protocolWords[k].end(), m_portRecord[k].Format);
        if (foreign & (EditBaud0 << k))
            v.baudCodes[k] = device.baudCodes[k];
        else if (editor::showsBaudRate(editor::baudBoxes(ui)[k]))
            UserSettings.baudCode[k] = v.baudCodes[k];
    }
    const uint8_t ethWord[4] = {0, 0, 0, v.ethProtocol};
    std::copy(std::begin(ethWord), std::end(ethWord), m_ethRecord.Format);
    uint32_t frequency = ui->IMUfreqBox->currentText().toUInt(nullptr, 10);
    if (foreign & EditFrequency)
        v.frequency = static_cast<uint16_t>(frequency = device.frequency);

    // The mirror of the device takes what is sent, before the device answers.
    UserSettings.imuFlags = v.imuFlags;
    UserSettings.outputFrequency = frequency;
    UserSettings.rollOffset = v.rollOffset;
    UserSettings.pitchOffset = v.pitchOffset;
    UserSettings.yawOffset = v.yawOffset;

    const QByteArray datagram = buildEthSettingsDatagram(v, ++m_datagramCounter);
    qDebug() << "Settings datagram from" << GUI_TAB_ID_HASH.key(tab) << datagram.toHex();
    Q_EMIT signalSendUdpCmdDatagram(ip, datagram, 0);
}
