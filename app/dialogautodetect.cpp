/*
 * Fills one list with either serial ports and their baud rates or network adapter entries, and
 * records the row the user double-clicks. setupUi places the status label in the row above the
 * list and connects the double-click slot by its name. Each filling clears the list and resets
 * chosenRow to -1. The double-click stores the current row and hides the dialog, so a caller reads
 * chosenRow afterwards, where -1 means no row was picked.
 */
#include "dialogautodetect.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>

DialogAutoDetect::DialogAutoDetect(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
}

void DialogAutoDetect::setupUi(QDialog *dialog)
{
    // An existing name is kept; the default name is also the translation context used in
    // retranslateUi.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DialogAutoDetectSerialPort"));
    dialog->resize(350, 150);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    listWidgetComPorts = new QListWidget(dialog);
    listWidgetComPorts->setObjectName(QStringLiteral("listWidgetComPorts"));
    gridLayout->addWidget(listWidgetComPorts, 1, 0, 1, 1);
    labelDetectStatus = new QLabel(dialog);
    labelDetectStatus->setObjectName(QStringLiteral("labelDetectStatus"));
    gridLayout->addWidget(labelDetectStatus, 0, 0, 1, 1);

    retranslateUi(dialog);
    // Links on_listWidgetComPorts_itemDoubleClicked to the list's itemDoubleClicked signal through
    // the object names set above, so those names must stay as they are.
    QMetaObject::connectSlotsByName(dialog);
}

void DialogAutoDetect::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("DialogAutoDetectSerialPort", "Dialog"));
    labelDetectStatus->setText(QCoreApplication::translate(
        "DialogAutoDetectSerialPort", " The IMU is detected on the following Ports, Double click to connect."));
}

void DialogAutoDetect::SetupListWidgetItems(QList<QString> ports, QList<int> baudRates, unsigned int elapsedSeconds)
{
    setWindowTitle(tr("Choose the serial port of the IMU"));
    labelDetectStatus->setText(
        tr(" The IMU is detected on the following Ports, Double click to connect. Time elapsed : %1 Sec")
            .arg(elapsedSeconds));
    // Reset before the new items go in, so a row chosen in an earlier list is never read against
    // this one.
    chosenRow = -1;
    listWidgetComPorts->clear();
    for (int i = 0; i < ports.size(); ++i) {
        // A shorter rate list is a caller's fault; never read past it.
        const QString rate = i < baudRates.size() ? QString::number(baudRates.at(i)) : QString();
        listWidgetComPorts->addItem(QStringLiteral("Port: ") + ports.at(i) + QStringLiteral(" , Baud Rate: ") + rate);
    }
}

void DialogAutoDetect::SetupListWidgetItems(QList<QNetworkAddressEntry> entries)
{
    setWindowTitle(tr("Choose the network adapter for Ethernet"));
    labelDetectStatus->setText(QStringLiteral(
        " Multiple active network interfaces detected, please double click to select Host Address."));
    chosenRow = -1;
    listWidgetComPorts->clear();
    for (const QNetworkAddressEntry &entry : entries)
        listWidgetComPorts->addItem(QStringLiteral("Host Address Entry IP:") + entry.ip().toString()
                                    + QStringLiteral(" -> Broadcast IP:") + entry.broadcast().toString());
}

void DialogAutoDetect::on_listWidgetComPorts_itemDoubleClicked(QListWidgetItem *)
{
    // The row of the list's current item; it is -1 if the list has no current item.
    chosenRow = listWidgetComPorts->currentRow();
    hide();
}
