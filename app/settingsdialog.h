// The serial-settings dialog and the one owner of the persisted user settings.
#ifndef TRELVIX_SETTINGSDIALOG_H
#define TRELVIX_SETTINGSDIALOG_H

#include "common.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class Ui_SettingsDialog;

class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Lists the serial ports as port items: seven strings each (see portItem()).
    using PortLister = QList<QStringList> (*)();

    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    UserSettingsType settings() const { return currentSettings; }
    // The record itself, kept for the whole run; the main window writes
    // portName, baudRate, fileName and DataDisplayFlag into it.
    UserSettingsType *settingsRecord() { return &currentSettings; }

    void loadSettings();
    // Writes the store; a store that cannot be written is reported once (a
    // box and signalSettingsNotSaved) until a later save succeeds.
    void saveSettings();
    // Where the last save failed to write, or empty when it succeeded.
    QString unsavedTo() const { return m_unsavedTo; }
    void updateSettings();
    void fillPortsParameters();
    void fillPortsInfo();

    // The seven strings of a port item: name, description, manufacturer,
    // serial number, system location, vendor id and product id (lower-case
    // hex). Empty texts and zero ids read "N/A".
    static QStringList portItem(const QString &name, const QString &description, const QString &manufacturer,
                                const QString &serialNumber, const QString &systemLocation, quint16 vendorId,
                                quint16 productId);
    // The platform's serial ports as port items.
    static QList<QStringList> systemPorts();
    // Replaces the port enumeration (nullptr restores the platform's); for tests.
    static void setPortLister(PortLister lister);

    bool settingsApplied = false;

Q_SIGNALS:
    void signalSetAutoDetect(QList<QString> ports, int count);
    void signalSetStatisticsTime(int minutes);
    void signalUpdateChartTheme(ChartTheme theme);
    // The settings could not be written to fileName (the store's file).
    void signalSettingsNotSaved(const QString &fileName);

public Q_SLOTS:
    void showPortInfo(int index);
    void populateThemeBox();
    void apply();
    void on_pushButtonAutoDetect_clicked();
    void on_serialPortInfoListBox_currentIndexChanged(int index);
    void on_horizontalSliderStatisticsTime_valueChanged(int value);
    void on_themeComboBox_currentIndexChanged(int index);
    // The device now talks at baudRate on portName (a baud change of the port
    // in use): record, box and store follow when that is the chosen port.
    void takeBaudRate(const QString &portName, int baudRate);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The port to store for the box's text: a listed port by its name, a bare
    // name that no listed port has as a device path.
    QString portNameFor(const QString &text) const;
    void showCriticalError(const QString &title);
    // The port box's text changed, by choice or by typing.
    void portTextChanged(const QString &text);
    void showPortInfoList(const QStringList &item);
    ChartTheme currentTheme() const;

    UserSettingsType currentSettings;
    QString m_unsavedTo;
    Ui_SettingsDialog *m_ui = nullptr;
    QFont m_font;
};

#endif // TRELVIX_SETTINGSDIALOG_H
