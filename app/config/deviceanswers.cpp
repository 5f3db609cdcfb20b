// The device's answers put into the settings widgets: baud rates, frequency,
// offsets, flags, addresses and ports, and the features of the hardware.
#include "editorrules.h"
#include "editorwidgets.h"
#include "ethdatagram.h"
#include "mainwindow.h"

#include <QScopedValueRollback>

namespace {

// The item showing `text` exactly, or the first rate when none does.
int baudIndexOf(const QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return index >= 0 ? index : 0;
}

// Element i of a list of octet texts, empty when the list is shorter.
QString octetText(const QList<QByteArray> &octets, int i)
{
    return i < octets.size() ? QString::fromUtf8(octets.at(i)) : QString();
}

// Keeps the device's address; shown unless `edited`, and then also what an
// emptied edit stands for.
void setAddressEdits(const std::array<QLineEdit *, 4> &edits, const QList<QByteArray> &octets,
                     editor::Octets &device, editor::Octets &accepted, bool edited)
{
    for (size_t i = 0; i < 4; ++i) {
        const QString text = octetText(octets, static_cast<int>(i));
        device[i] = octetField(text, device[i]);
        if (edited)
            continue;
        edits[i]->setText(text);
        accepted[i] = octetField(text, accepted[i]);
    }
}

} // namespace

void populateBaudRateComboBox(QComboBox *combo)
{
    for (const int32_t rate : BAUD_LIST)
        combo->addItem(QString::number(rate), rate);
    combo->addItem(QStringLiteral("unknown"));
    combo->setCurrentIndex(combo->count() - 1);
}

void MainWindow::m_uiBaudRateBoxSetIndex(int port, QByteArray value)
{
    const QScopedValueRollback<bool> answer(m_showingDeviceAnswer, true);
    const auto show = [this](size_t k, const QString &text) {
        QComboBox *box = editor::baudBoxes(ui)[k];
        const int index = baudIndexOf(box, text);
        if (index < BAUD_LIST.size())
            m_deviceValues.baudCodes[k] = static_cast<uint8_t>(index);
        if (!isEdited(EditBaud0 << k))
            box->setCurrentIndex(index);
    };
    if (port >= 0 && port < 4) {
        show(static_cast<size_t>(port), QString::fromUtf8(value));
    } else if (port == 4) {
        // All four from the codes the device reported last.
        for (size_t k = 0; k < 4; ++k) {
            const uint32_t code = UserSettings.baudCode[k];
            if (code < static_cast<uint32_t>(BAUD_LIST.size())) {
                show(k, QString::number(BAUD_LIST.at(static_cast<qsizetype>(code))));
                continue;
            }
            // A code that names no rate (a port the device lacks) is shown as
            // unknown and kept: an Apply sends it back as the device reported it.
            m_deviceValues.baudCodes[k] = static_cast<uint8_t>(code);
            QComboBox *box = editor::baudBoxes(ui)[k];
            if (!isEdited(EditBaud0 << k))
                box->setCurrentIndex(box->count() - 1);
        }
    }
}

void MainWindow::m_uiIMUfreqBoxSetIndex(QString text)
{
    const QScopedValueRollback<bool> answer(m_showingDeviceAnswer, true);
    bool reported = false;
    const int reportedHz = text.toInt(&reported, 10);
    if (reported && reportedHz >= 1)
        m_deviceValues.frequency = static_cast<uint16_t>(reportedHz);
    if (isEdited(EditFrequency))
        return;
    QComboBox *box = ui->IMUfreqBox;
    int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        bool ok = false;
        const int hz = text.toInt(&ok, 10);
        if (!ok || hz < 1)
            return;
        box->addItem(text, hz);
        // The list may be full (the combo refuses items beyond its maximum).
        index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            return;
    }
    box->setCurrentIndex(index);
}

void MainWindow::m_uiDoubleSpinBoxOffsetSetValue(int axis, double value)
{
    const QScopedValueRollback<bool> answer(m_showingDeviceAnswer, true);
    struct Offset
    {
        QDoubleSpinBox *box;
        double &device;
        uint32_t edit;
    };
    const Offset offsets[3] = {{ui->doubleSpinBoxRof, m_deviceValues.rollOffset, EditRollOffset},
                               {ui->doubleSpinBoxPof, m_deviceValues.pitchOffset, EditPitchOffset},
                               {ui->doubleSpinBoxYof, m_deviceValues.yawOffset, EditYawOffset}};
    const auto show = [this](const Offset &o, double v) {
        o.device = v;
        if (!isEdited(o.edit))
            o.box->setValue(v);
    };
    if (axis >= 0 && axis < 3) {
        show(offsets[axis], value);
    } else if (axis == 3) {
        show(offsets[0], UserSettings.rollOffset);
        show(offsets[1], UserSettings.pitchOffset);
        show(offsets[2], UserSettings.yawOffset);
    }
}

void MainWindow::doubleSpinBoxGaussSetValue(int axis, double value)
{
    QDoubleSpinBox *const boxes[3] = {ui->doubleSpinBoxXgauss, ui->doubleSpinBoxYgauss, ui->doubleSpinBoxZgauss};
    if (axis >= 0 && axis < 3)
        boxes[axis]->setValue(value);
}

void MainWindow::doubleSpinBoxNorthOffsetSetValue(double value)
{
    ui->doubleSpinBoxNorthOffset->setValue(value);
}

void MainWindow::m_uiLineEditIMUUdpPortSetText(QString text)
{
    m_deviceValues.imuUdpPort = portField(text, m_deviceValues.imuUdpPort);
    if (isEdited(EditImuUdpPort))
        return;
    ui->lineEditIMUUdpPort->setText(text);
    m_acceptedImuUdpPort = portField(text, m_acceptedImuUdpPort);
}

void MainWindow::m_uiLineEditLocalUdpPortSetText(QString text)
{
    m_deviceValues.localUdpPort = portField(text, m_deviceValues.localUdpPort);
    if (isEdited(EditLocalUdpPort))
        return;
    ui->lineEditLocalUdpPort->setText(text);
    m_acceptedLocalUdpPort = portField(text, m_acceptedLocalUdpPort);
}

void MainWindow::m_uiLineEditIMUIP4SetText(QList<QByteArray> octets)
{
    // A device on a dynamic address reports 0.0.0.0: keep the address last shown.
    const bool allZero = std::all_of(octets.cbegin(), octets.cend(), [](const QByteArray &o) { return o == "0"; });
    if (octets.isEmpty() || allZero)
        return;
    setAddressEdits(editor::deviceIpEdits(ui), octets, m_deviceValues.imuIp, m_acceptedImuIp,
                    isEdited(EditImuAddress));
}

void MainWindow::m_uiLineEditDstIP4SetText(QList<QByteArray> octets)
{
    if (octets.size() == 5)
        octets.removeFirst();
    setAddressEdits(editor::destinationIpEdits(ui), octets, m_deviceValues.dstIp, m_acceptedDstIp,
                    isEdited(EditDstAddress));
}

void MainWindow::ProcessIMUFlags(uint32_t flags)
{
    const QScopedValueRollback<bool> answer(m_showingDeviceAnswer, true);
    m_deviceValues.imuFlags = flags;
    if (!isEdited(EditImuFlags)) {
        ui->checkBoxInvRoll->setChecked(flags & 0x01);
        ui->checkBoxInvPitch->setChecked(flags & 0x02);
        ui->checkBoxInvYaw->setChecked(flags & 0x04);
        ui->checkBoxInvHv->setChecked(flags & 0x08);
        ui->checkBoxPositiveYaw->setChecked(flags & 0x20);
    }
    if (isEdited(EditImuAddress))
        return;
    const bool dynamic = flags & 0x10;
    ui->radioButtonDynamicIP->setEnabled(true);
    ui->radioButtonDynamicIP->setChecked(dynamic);
    for (QLineEdit *edit : {ui->lineEditIMUIP4_3, ui->lineEditIMUIP4_2, ui->lineEditIMUIP4_1, ui->lineEditIMUIP4_0})
        edit->setEnabled(!dynamic);
}

void MainWindow::enableSpecialHardwareFeature(FactorySettingsT identity)
{
    factorysettings = identity;

    const bool heading = hardwareHasHeading(identity.hardwareId);
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        if (ui->tabWidget->tabText(i) == tr("Heading"))
            ui->tabWidget->setTabEnabled(i, heading);
    }

    // An answer that came over Ethernet shows the hardware has it, whatever
    // its id says: the link, or its search, can always be ended and edited.
    const bool ethernet = hardwareHasEthernet(identity.hardwareId) || (connectionMode & 1);
    changeLink([ethernet](LinkState &s) { s.ethernetHardware = ethernet; });
    ui->groupBoxEthernet->setEnabled(ethernet);

    // The status names the sensor linked, and the next Connect offers it first.
    if ((connectionMode & 1) && !identity.serialNr.isEmpty()) {
        rememberLinkedSensor(identity.serialNr);
        labelEthernetStatus->setText(ethernetStatusShown(m_ethernetStatusText));
    }
}
