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

void MainWindow::ApplyEthernetSettings(uint tab)
{
    if (!(connectionMode & 1))
        return;

    EthSettingsValues v;
    const editor::Octets deviceOctets = editor::addressOctets(editor::deviceIpEdits(ui), m_acceptedImuIp);
    const QString ip = editor::deviceAddressText(ui, m_acceptedImuIp);
    v.dstIp = editor::addressOctets(editor::destinationIpEdits(ui), m_acceptedDstIp);
    v.imuUdpPort = portField(ui->lineEditIMUUdpPort->text(), m_acceptedImuUdpPort);
    v.localUdpPort = portField(ui->lineEditLocalUdpPort->text(), m_acceptedLocalUdpPort);

    // Switching the device to a dynamic address: it gets no fixed one to keep.
    const bool turningDynamic = ui->radioButtonDynamicIP->isChecked() && imuIpChanged
                                && !(UserSettings.imuFlags.load() & 0x10);
    if (!turningDynamic)
        v.imuIp = deviceOctets;

    v.imuFlags = GetIMUFlagsValue();
    UserSettings.imuFlags = v.imuFlags;

    const auto boxes = editor::protocolBoxes(ui);
    for (size_t k = 0; k < 4; ++k) {
        // A named protocol is sent as its value; "Custom" keeps the layout last stored for the port.
        if (boxes[k]->currentIndex() > 0) {
            const uint8_t named[4] = {0, 0, 0, selectedDeviceValue(boxes[k])};
            std::copy(std::begin(named), std::end(named), m_portRecord[k].Format);
        }
        std::copy(std::begin(m_portRecord[k].Format), std::end(m_portRecord[k].Format), v.protocolWords[k].begin());
    }

    v.ethProtocol = selectedDeviceValue(ui->comboBoxEthProtocol);
    const uint8_t ethWord[4] = {0, 0, 0, v.ethProtocol};
    std::copy(std::begin(ethWord), std::end(ethWord), m_ethRecord.Format);
    v.transporter = static_cast<uint8_t>(ui->comboBoxEthTransporter->currentIndex()); // none: 0xFF

    const uint32_t frequency = ui->IMUfreqBox->currentText().toUInt(nullptr, 10);
    UserSettings.outputFrequency = frequency;
    const auto bauds = editor::baudBoxes(ui);
    for (size_t k = 0; k < 4; ++k) {
        // On "unknown" the port keeps the rate the device has.
        if (editor::showsBaudRate(bauds[k]))
            UserSettings.baudCode[k] = static_cast<uint32_t>(bauds[k]->currentIndex());
        v.baudCodes[k] = static_cast<uint8_t>(UserSettings.baudCode[k]);
    }
    v.frequency = static_cast<uint16_t>(frequency);

    v.rollOffset = ui->doubleSpinBoxRof->value();
    v.pitchOffset = ui->doubleSpinBoxPof->value();
    v.yawOffset = ui->doubleSpinBoxYof->value();
    UserSettings.rollOffset = v.rollOffset;
    UserSettings.pitchOffset = v.pitchOffset;
    UserSettings.yawOffset = v.yawOffset;

    v.header = ui->lineEditCustomHeader->text();

    const QByteArray datagram = buildEthSettingsDatagram(v, ++m_datagramCounter);
    qDebug() << "Settings datagram from" << GUI_TAB_ID_HASH.key(tab) << datagram.toHex();
    Q_EMIT signalSendUdpCmdDatagram(ip, datagram, 0);
}
