// The factory-information and About boxes.
#include "mainwindow.h"

// Both boxes are built by the information-box work; the actions are already wired.
void MainWindow::ImuFactoryInformation()
{
}

void MainWindow::about()
{
}
