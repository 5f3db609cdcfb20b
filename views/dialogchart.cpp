#include "dialogchart.h"

#include <QCloseEvent>

DialogChart::DialogChart(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Charts"));
    resize(1000, 500);
}

DialogChart::~DialogChart() = default;

// The plots themselves are built by the chart work; these keep the dialog's
// contract with the main window.
void DialogChart::SetupPlot()
{
}

void DialogChart::setActiveStatus(bool active)
{
    activeStatus = active;
}

void DialogChart::RealtimeAccDataPlot(OutputDataType)
{
}

void DialogChart::RealtimeHeaveDataPlot(OutputDataType)
{
}

void DialogChart::RealtimeAngDataPlot(OutputDataType)
{
}

void DialogChart::RealtimeAngRateDataPlot(OutputDataType)
{
}

void DialogChart::updateTheme(ChartTheme theme)
{
    m_theme = theme;
}

void DialogChart::closeEvent(QCloseEvent *event)
{
    setActiveStatus(false);
    event->accept();
}
