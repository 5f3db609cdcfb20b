// The settings editor's widgets in the groups its code walks through, and the
// texts it reads from them. Only for the editor's own sources.
#ifndef TRELVIX_EDITORWIDGETS_H
#define TRELVIX_EDITORWIDGETS_H

#include "common.h"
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

// The four octet texts joined by ".", as typed.
inline QString addressText(const std::array<QLineEdit *, 4> &edits)
{
    QStringList octets;
    for (const QLineEdit *edit : edits)
        octets << edit->text();
    return octets.join(QLatin1Char('.'));
}

// The device address to send: "0.0.0.0" asks the device for a dynamic one.
inline QString deviceAddressText(const Ui_MainWindow *ui)
{
    return ui->radioButtonDynamicIP->isChecked() ? QStringLiteral("0.0.0.0") : addressText(deviceIpEdits(ui));
}

// Port protocol mask bits of the set-command mask, ports 0..3.
constexpr int ProtocolBit[4] = {0x2, 0x1000000, 0x2000000, 0x4000000};

} // namespace editor

#endif // TRELVIX_EDITORWIDGETS_H
