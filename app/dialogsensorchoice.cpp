/*
 * Shows the sensors that answered in a four-column table (address, serial number, part number,
 * firmware) and maps the selected row back to a serial number. setSensors keeps its own copy of
 * the list, so chosenSerial can index that copy by the table's current row.
 */
#include "dialogsensorchoice.h"

#include "ui_dialogsensorchoice.h"

#include <QHeaderView>
#include <QTableWidgetItem>

DialogSensorChoice::DialogSensorChoice(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSensorChoice)
{
    ui->setupUi(this);
    ui->tableSensors->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

DialogSensorChoice::~DialogSensorChoice()
{
    delete ui;
}

void DialogSensorChoice::setSensors(const QList<SensorSeen> &sensors, const QString &preselected)
{
    m_sensors = sensors;
    QTableWidget *table = ui->tableSensors;
    table->clearContents();
    table->setRowCount(int(sensors.size()));
    // With no sensors nothing is selected. Otherwise row 0 is selected unless a row's serial
    // matches the preselected one; if two rows match, the later one wins.
    int selected = sensors.isEmpty() ? -1 : 0;
    for (int row = 0; row < sensors.size(); ++row) {
        const SensorSeen &s = sensors.at(row);
        const QStringList cells{s.address.toString(), s.serialNumber, s.partNumber, s.firmware};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        if (!preselected.isEmpty() && s.serialNumber == preselected)
            selected = row;
    }
    if (selected >= 0)
        table->selectRow(selected);
}

QString DialogSensorChoice::chosenSerial() const
{
    const int row = ui->tableSensors->currentRow();
    const QList<QTableWidgetItem *> picked = ui->tableSensors->selectedItems();
    // Both checks are needed. The table can keep a current row while nothing is selected, and a
    // row beyond m_sensors would index past the copy.
    if (row < 0 || row >= m_sensors.size() || picked.isEmpty())
        return {};
    return m_sensors.at(row).serialNumber;
}
