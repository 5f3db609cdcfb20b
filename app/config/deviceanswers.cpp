// The device's answers put into the settings widgets: baud rates, frequency,
// offsets, flags, addresses and ports, and the features of the hardware.
#include "editorrules.h"
#include "editorwidgets.h"
#include "ethdatagram.h"
#include "mainwindow.h"

namespace {

// Selects the item showing `text` exactly, or the first rate when none does.
void selectBaudText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// Element i of a list of octet texts, empty when the list is shorter.
QString octetText(const QList<QByteArray> &octets, int i)
{
    return i < octets.size() ? QString::fromUtf8(octets.at(i)) : QString();
}

// Shows the device's address; its octets are what an emptied edit stands for.
void setAddressEdits(const std::array<QLineEdit *, 4> &edits, const QList<QByteArray> &octets,
                     editor::Octets &accepted)
{
    for (size_t i = 0; i < 4; ++i) {
        const QString text = octetText(octets, static_cast<int>(i));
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
    const auto boxes = editor::baudBoxes(ui);
    if (port >= 0 && port < 4) {
        selectBaudText(boxes[static_cast<size_t>(port)], QString::fromUtf8(value));
    } else if (port == 4) {
        // All four from the codes the device reported last.
        for (size_t k = 0; k < 4; ++k) {
            const uint32_t code = UserSettings.baudCode[k];
            const QString text = code < static_cast<uint32_t>(BAUD_LIST.size())
                                     ? QString::number(BAUD_LIST.at(static_cast<qsizetype>(code)))
                                     : QString();
            selectBaudText(boxes[k], text);
        }
    }
}

void MainWindow::m_uiIMUfreqBoxSetIndex(QString text)
{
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
    switch (axis) {
    case 0:
        ui->doubleSpinBoxRof->setValue(value);
        break;
    case 1:
        ui->doubleSpinBoxPof->setValue(value);
        break;
    case 2:
        ui->doubleSpinBoxYof->setValue(value);
        break;
    case 3:
        ui->doubleSpinBoxRof->setValue(UserSettings.rollOffset);
        ui->doubleSpinBoxPof->setValue(UserSettings.pitchOffset);
        ui->doubleSpinBoxYof->setValue(UserSettings.yawOffset);
        break;
    default:
        break;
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
    ui->lineEditIMUUdpPort->setText(text);
    m_acceptedImuUdpPort = portField(text, m_acceptedImuUdpPort);
}

void MainWindow::m_uiLineEditLocalUdpPortSetText(QString text)
{
    ui->lineEditLocalUdpPort->setText(text);
    m_acceptedLocalUdpPort = portField(text, m_acceptedLocalUdpPort);
}

void MainWindow::m_uiLineEditIMUIP4SetText(QList<QByteArray> octets)
{
    // A device on a dynamic address reports 0.0.0.0: keep the address last shown.
    const bool allZero = std::all_of(octets.cbegin(), octets.cend(), [](const QByteArray &o) { return o == "0"; });
    if (octets.isEmpty() || allZero)
        return;
    setAddressEdits(editor::deviceIpEdits(ui), octets, m_acceptedImuIp);
}

void MainWindow::m_uiLineEditDstIP4SetText(QList<QByteArray> octets)
{
    if (octets.size() == 5)
        octets.removeFirst();
    setAddressEdits(editor::destinationIpEdits(ui), octets, m_acceptedDstIp);
}

void MainWindow::ProcessIMUFlags(uint32_t flags)
{
    ui->checkBoxInvRoll->setChecked(flags & 0x01);
    ui->checkBoxInvPitch->setChecked(flags & 0x02);
    ui->checkBoxInvYaw->setChecked(flags & 0x04);
    ui->checkBoxInvHv->setChecked(flags & 0x08);
    ui->checkBoxPositiveYaw->setChecked(flags & 0x20);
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

    const bool ethernet = hardwareHasEthernet(identity.hardwareId);
    ui->actionEthernetConnect->setEnabled(ethernet);
    ui->groupBoxEthernet->setEnabled(ethernet);
}
