// Choice dialog for the result of a detection: the serial ports where the
// sensor answered, or the network adapters to use for Ethernet.
#ifndef TRELVIX_DIALOGAUTODETECT_H
#define TRELVIX_DIALOGAUTODETECT_H

#include <QDialog>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>

class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;

class DialogAutoDetect : public QDialog
{
    Q_OBJECT

public:
    explicit DialogAutoDetect(QWidget *parent = nullptr);

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    // Detected serial ports with their baud rates; baudRates holds at least as
    // many entries as ports.
    void SetupListWidgetItems(QList<QString> ports, QList<int> baudRates, unsigned int elapsedSeconds);
    // Candidate network adapters.
    void SetupListWidgetItems(QList<QNetworkAddressEntry> entries);

    QGridLayout *gridLayout = nullptr;
    QListWidget *listWidgetComPorts = nullptr;
    QLabel *labelDetectStatus = nullptr;
    // Row the user double-clicked; -1 after each filling.
    int chosenRow = 0;

public Q_SLOTS:
    void on_listWidgetComPorts_itemDoubleClicked(QListWidgetItem *item);
};

#endif // TRELVIX_DIALOGAUTODETECT_H
