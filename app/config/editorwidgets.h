// The settings editor's widgets in the groups its code walks through, and the
// texts it reads from them. Only for the editor's own sources.
#ifndef TRELVIX_EDITORWIDGETS_H
#define TRELVIX_EDITORWIDGETS_H

#include "common.h"
#include "ethdatagram.h"
#include "ui_mainwindow.h"

#include <QStringList>

#include <array>

namespace editor {

// Baud-rate selectors of device ports 0..3.
inline std::array<QComboBox *, 4> baudBoxes(const Ui_MainWindow *ui)
{
    return {ui->RS232BaudRateBox, ui->RS422BaudRateBox, ui->GPSRS232BaudRateBox, ui->comboBoxAuxRS422BaudRate};
}

// A baud selector on one of the rates, not on "unknown" (the item after them).
inline bool showsBaudRate(const QComboBox *box)
{
    return box->currentIndex() >= 0 && box->currentIndex() < BAUD_LIST.size();
}

// Protocol selectors of device ports 0..3.
inline std::array<QComboBox *, 4> protocolBoxes(const Ui_MainWindow *ui)
{
    return {ui->comboBoxPrt0Prtc, ui->comboBoxPrt1Prtc, ui->comboBoxPrt2Prtc, ui->comboBoxPrt3Prtc};
}

inline std::array<QLineEdit *, 4> deviceIpEdits(const Ui_MainWindow *ui)
{
    return {ui->lineEditIMUIP4_0, ui->lineEditIMUIP4_1, ui->lineEditIMUIP4_2, ui->lineEditIMUIP4_3};
}

inline std::array<QLineEdit *, 4> destinationIpEdits(const Ui_MainWindow *ui)
{
    return {ui->lineEditDstIP4_0, ui->lineEditDstIP4_1, ui->lineEditDstIP4_2, ui->lineEditDstIP4_3};
}

using Octets = std::array<uint8_t, 4>;

// The address to send from four octet edits: an edit that holds no octet
// (emptied, or refused) stands for the octet it last held.
inline Octets addressOctets(const std::array<QLineEdit *, 4> &edits, const Octets &accepted)
{
    Octets out{};
    for (size_t i = 0; i < 4; ++i)
        out[i] = octetField(edits[i]->text(), accepted[i]);
    return out;
}

inline QString addressText(const Octets &octets)
{
    return QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}

// The device address to send: "0.0.0.0" asks the device for a dynamic one.
inline QString deviceAddressText(const Ui_MainWindow *ui, const Octets &accepted)
{
    return ui->radioButtonDynamicIP->isChecked() ? QStringLiteral("0.0.0.0")
                                                 : addressText(addressOctets(deviceIpEdits(ui), accepted));
}

// Port protocol mask bits of the set-command mask, ports 0..3.
constexpr int ProtocolBit[4] = {0x2, 0x1000000, 0x2000000, 0x4000000};

} // namespace editor

#endif // TRELVIX_EDITORWIDGETS_H
