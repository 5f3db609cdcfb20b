// The choice between several sensors that answer on one network: address,
// serial number, part number and firmware of each, the one linked last
// selected at first.
#ifndef TRELVIX_DIALOGSENSORCHOICE_H
#define TRELVIX_DIALOGSENSORCHOICE_H

#include "sensorroster.h"

#include <QDialog>
#include <QList>

namespace Ui {
class DialogSensorChoice;
}

class DialogSensorChoice : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSensorChoice(QWidget *parent = nullptr);
    ~DialogSensorChoice() override;

    // Fills the list; the sensor with serial number `preselected` is
    // selected, else the first one.
    void setSensors(const QList<SensorSeen> &sensors, const QString &preselected);
    // The serial number of the sensor selected; empty when none is.
    QString chosenSerial() const;

    Ui::DialogSensorChoice *ui;

private:
    QList<SensorSeen> m_sensors;
};

#endif // TRELVIX_DIALOGSENSORCHOICE_H
