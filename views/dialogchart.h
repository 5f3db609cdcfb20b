// The chart dialog: four real-time plots of the received samples.
#ifndef TRELVIX_DIALOGCHART_H
#define TRELVIX_DIALOGCHART_H

#include "common.h"

#include <QBitArray>
#include <QDialog>

class DialogChart : public QDialog
{
    Q_OBJECT

public:
    explicit DialogChart(QWidget *parent = nullptr);
    ~DialogChart() override;

    void SetupPlot();
    void setActiveStatus(bool active);

    void RealtimeAccDataPlot(OutputDataType sample);
    void RealtimeHeaveDataPlot(OutputDataType sample);
    void RealtimeAngDataPlot(OutputDataType sample);
    void RealtimeAngRateDataPlot(OutputDataType sample);

    bool activeStatus = false;
    QBitArray DataDisplayFlag;

public Q_SLOTS:
    void updateTheme(ChartTheme theme);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int m_theme = 0;
};

#endif // TRELVIX_DIALOGCHART_H
