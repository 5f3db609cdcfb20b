/*
 * Keeps the serial and chart preferences in a UserSettingsType record that is loaded from and
 * saved to QSettings, and shows them in a dialog with port, baud-rate and theme boxes. The
 * constructor loads the record, fills the boxes from it, then reads the boxes back and saves.
 * Apply and auto-detect both close the dialog. Apply writes the boxes into the record and emits
 * the statistics time and the theme. Auto-detect emits every listed port name for probing. Ports
 * come from the platform, or from a lister set through setPortLister.
 */
#include "settingsdialog.h"

#include "portaccess.h"
#include "ui_settingsdialog.h"

#include <QCompleter>
#include <QDebug>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSettings>
#include <QShowEvent>

namespace {

// Shown for any port detail that is empty, and for a zero vendor or product id.
const QString blankString = QStringLiteral("N/A");

// When set, fillPortsInfo lists what this returns instead of the platform's ports, and reads each
// item in portItem's field order.
SettingsDialog::PortLister s_portLister = nullptr;

// One theme box entry: its label, and the ChartTheme stored as that entry's data, which findData
// and currentTheme look up.
struct ThemeItem
{
    const char *text;
    ChartTheme value;
};

// Box order; "Blue Cerulean" and "Dark" stand in the other order than their values.
const ThemeItem themeItems[] = {
    {"Light", ChartThemeLight},
    {"Blue Cerulean", ChartThemeBlueCerulean},
    {"Dark", ChartThemeDark},
    {"Brown Sand", ChartThemeBrownSand},
    {"Blue NCS", ChartThemeBlueNcs},
    {"High Contrast", ChartThemeHighContrast},
    {"Blue Icy", ChartThemeBlueIcy},
};

QString orBlank(const QString &text)
{
    return text.isEmpty() ? blankString : text;
}

// Ids are shown in hex without a prefix, so 0x0403 becomes "403". A zero means the platform
// reported no id.
QString idText(quint16 id)
{
    return id ? QString::number(id, 16) : blankString;
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags())
    , m_ui(new Ui_SettingsDialog)
    , m_font(QStringLiteral("Open Sans"), 10, QFont::Medium, false)
{
    // These defaults stand when the store has no value for them, because loadSettings falls back
    // to the record's current fields.
    currentSettings.statisticsTime = 1;
    currentSettings.chartTheme = ChartThemeBlueCerulean;

    m_ui->setupUi(this);
    // Sets the process-wide default, which every QLocale constructed without arguments afterwards
    // takes.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setFont(m_font);
    m_ui->parametersBox->setFont(m_font);
    m_ui->groupBoxAction->setFont(m_font);
    m_ui->groupBoxChartsTheme->setFont(m_font);

    connect(m_ui->applyButton, &QPushButton::clicked, this, &SettingsDialog::apply);
    // The port box also takes a typed device path: a pseudo-terminal or a
    // /dev/serial/by-id link never appears in the platform's port list.
    // Device paths are case-sensitive, so completion must be too.
    if (QCompleter *completer = m_ui->serialPortInfoListBox->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
    connect(m_ui->serialPortInfoListBox, &QComboBox::editTextChanged, this, &SettingsDialog::portTextChanged);

    // The order matters. The fill steps look up the loaded port, baud rate and theme, and
    // updateSettings then reads the boxes back and saves. A stored value missing from its box is
    // therefore replaced by that box's fallback.
    loadSettings();
    fillPortsParameters();
    fillPortsInfo();
    populateThemeBox();
    updateSettings();
}

SettingsDialog::~SettingsDialog()
{
    delete m_ui;
}

void SettingsDialog::loadSettings()
{
    // The organisation and application names select the store. saveSettings uses the same pair, so
    // it writes where this reads.
    QSettings store(QStringLiteral("Vexlo_IMU_TERMINAL"), QStringLiteral("IMU_Configuration"));
    store.beginGroup(QStringLiteral("userCurrentSettings"));
    UserSettingsType &s = currentSettings;
    // Each key falls back to the field's present value, so a missing key keeps the constructor's
    // default instead of zeroing it.
    s.fileName = store.value(QStringLiteral("fileName"), s.fileName).toString();
    s.portName = store.value(QStringLiteral("portName"), s.portName).toString();
    s.baudRate = store.value(QStringLiteral("baudRate"), s.baudRate).toInt();
    s.stringBaudRate = store.value(QStringLiteral("stringBaudRate"), s.stringBaudRate).toString();
    s.dataBits = store.value(QStringLiteral("dataBits"), s.dataBits).toInt();
    s.stringDataBits = store.value(QStringLiteral("stringDataBits"), s.stringDataBits).toString();
    s.parity = store.value(QStringLiteral("parity"), s.parity).toInt();
    s.stringParity = store.value(QStringLiteral("stringParity"), s.stringParity).toString();
    s.stopBits = store.value(QStringLiteral("stopBits"), s.stopBits).toInt();
    s.stringStopBits = store.value(QStringLiteral("stringStopBits"), s.stringStopBits).toString();
    s.flowControl = store.value(QStringLiteral("flowControl"), s.flowControl).toInt();
    s.stringFlowControl = store.value(QStringLiteral("stringFlowControl"), s.stringFlowControl).toString();
    s.statisticsTime = store.value(QStringLiteral("statisticsTime"), s.statisticsTime).toInt();
    s.timeSpan = store.value(QStringLiteral("timeSpan"), s.timeSpan).toDouble();
    s.DataDisplayFlag = store.value(QStringLiteral("DataDisplayFlag"), s.DataDisplayFlag).toBitArray();
    s.chartTheme = store.value(QStringLiteral("chartTheme"), s.chartTheme).toInt();
    store.endGroup();
}

void SettingsDialog::saveSettings()
{
    QSettings store(QStringLiteral("Vexlo_IMU_TERMINAL"), QStringLiteral("IMU_Configuration"));
    store.beginGroup(QStringLiteral("userCurrentSettings"));
    const UserSettingsType &s = currentSettings;
    store.setValue(QStringLiteral("fileName"), s.fileName);
    store.setValue(QStringLiteral("portName"), s.portName);
    store.setValue(QStringLiteral("baudRate"), s.baudRate);
    store.setValue(QStringLiteral("stringBaudRate"), s.stringBaudRate);
    store.setValue(QStringLiteral("dataBits"), s.dataBits);
    store.setValue(QStringLiteral("stringDataBits"), s.stringDataBits);
    store.setValue(QStringLiteral("parity"), s.parity);
    store.setValue(QStringLiteral("stringParity"), s.stringParity);
    store.setValue(QStringLiteral("stopBits"), s.stopBits);
    store.setValue(QStringLiteral("stringStopBits"), s.stringStopBits);
    store.setValue(QStringLiteral("flowControl"), s.flowControl);
    store.setValue(QStringLiteral("stringFlowControl"), s.stringFlowControl);
    store.setValue(QStringLiteral("statisticsTime"), s.statisticsTime);
    store.setValue(QStringLiteral("timeSpan"), s.timeSpan);
    store.setValue(QStringLiteral("DataDisplayFlag"), s.DataDisplayFlag);
    store.setValue(QStringLiteral("chartTheme"), s.chartTheme);
    store.endGroup();

    // A read-only file or folder, or a full disk, only shows in the status.
    store.sync();
    if (store.status() == QSettings::NoError) {
        m_unsavedTo.clear();
        return;
    }
    // m_unsavedTo holds the file of the last failed save. Only the first failure in a row warns
    // and emits; later ones only log. A success clears it, so the next failure warns again.
    const bool reported = !m_unsavedTo.isEmpty();
    m_unsavedTo = store.fileName();
    qDebug() << "Error : Cannot save settings : " << m_unsavedTo << store.status();
    if (reported)
        return;
    Q_EMIT signalSettingsNotSaved(m_unsavedTo);
    // While the dialog is hidden, as during the constructor's save, the warning has no parent.
    QMessageBox::warning(isVisible() ? this : nullptr, tr("Warning"),
                         tr("The settings could not be saved to %1.\r\nThe file or its folder cannot be written, "
                            "or the disk is full.")
                             .arg(QDir::toNativeSeparators(m_unsavedTo)),
                         QMessageBox::Ok);
}

void SettingsDialog::fillPortsParameters()
{
    m_ui->baudRateBox->clear();
    for (const int32_t rate : BAUD_LIST)
        m_ui->baudRateBox->addItem(QString::number(rate), rate);

    // This is an exact, case-sensitive match on the stored text. When nothing matches, the sixth
    // entry of BAUD_LIST is chosen.
    const int index = m_ui->baudRateBox->findText(currentSettings.stringBaudRate, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_ui->baudRateBox->setCurrentIndex(index >= 0 ? index : 5);

    // These are only labels: data bits, parity and stop bits are fixed by updateSettings, not
    // chosen.
    m_ui->dataBitsLabel->setText(QStringLiteral("Data bits: %1").arg(QStringLiteral("       8")));
    m_ui->parityLabel->setText(QStringLiteral("Parity: %1").arg(QStringLiteral("            None")));
    m_ui->stopBitsLabel->setText(QStringLiteral("Stop bits: %1").arg(QStringLiteral("       1")));
    for (QWidget *w : {static_cast<QWidget *>(m_ui->baudRateBox), static_cast<QWidget *>(m_ui->dataBitsLabel),
                       static_cast<QWidget *>(m_ui->parityLabel), static_cast<QWidget *>(m_ui->stopBitsLabel)})
        w->setFont(m_font);
}

// One port is seven strings in a fixed order: name, description, manufacturer, serial number,
// system location, vendor id, product id. showPortInfoList reads fields 1 to 4 by position.
QStringList SettingsDialog::portItem(const QString &name, const QString &description, const QString &manufacturer,
                                     const QString &serialNumber, const QString &systemLocation, quint16 vendorId,
                                     quint16 productId)
{
    return {name,           orBlank(description), orBlank(manufacturer), orBlank(serialNumber),
            systemLocation, idText(vendorId),     idText(productId)};
}

QList<QStringList> SettingsDialog::systemPorts()
{
    QList<QStringList> items;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        items << portItem(info.portName(), info.description(), info.manufacturer(), info.serialNumber(),
                          info.systemLocation(), info.vendorIdentifier(), info.productIdentifier());
    return items;
}

void SettingsDialog::setPortLister(PortLister lister)
{
    s_portLister = lister;
}

void SettingsDialog::fillPortsInfo()
{
    m_ui->serialPortInfoListBox->clear();
    // Each entry's text is field 0, the port name, and its data is the whole list, which
    // showPortInfo reads back.
    const QList<QStringList> ports = s_portLister ? s_portLister() : systemPorts();
    for (const QStringList &item : ports)
        m_ui->serialPortInfoListBox->addItem(item.value(0), item);

    // Auto-detect probes only listed ports, so it needs at least one.
    m_ui->pushButtonAutoDetect->setEnabled(m_ui->serialPortInfoListBox->count() > 0);

    const int index =
        m_ui->serialPortInfoListBox->findText(currentSettings.portName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        m_ui->serialPortInfoListBox->setCurrentIndex(index);
    } else if (portaccess::opensAsPath(currentSettings.portName)) {
        // A device path the user typed: the platform does not list it, but it
        // may well open, so it stays chosen.
        m_ui->serialPortInfoListBox->setCurrentIndex(-1);
        m_ui->serialPortInfoListBox->setEditText(currentSettings.portName);
    } else {
        // A stored name that is neither listed nor openable as a path is dropped. updateSettings
        // then takes whichever port the box shows, which is the first listed one.
        currentSettings.portName.clear();
    }
    // Brings Apply's enabled state and the info labels into line with the port now shown.
    portTextChanged(m_ui->serialPortInfoListBox->currentText());
}

void SettingsDialog::portTextChanged(const QString &text)
{
    // An empty box leaves nothing to store as the port, so Apply is off.
    m_ui->applyButton->setEnabled(!text.isEmpty());
    const int index = m_ui->serialPortInfoListBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        showPortInfo(index);
    else if (!text.isEmpty())
        showPortInfoList({text}); // nothing is known of a typed port
}

void SettingsDialog::showPortInfo(int index)
{
    // clear() and setCurrentIndex(-1) report index -1, which has no item data to show.
    if (index == -1)
        return;

    showPortInfoList(m_ui->serialPortInfoListBox->itemData(index).toStringList());
}

void SettingsDialog::showPortInfoList(const QStringList &list)
{
    m_ui->descriptionLabel->setText(
        tr("Description: %1").arg(list.size() > 1 ? QStringLiteral("    ") + list.at(1) : blankString));
    m_ui->manufacturerLabel->setText(tr("Manufacturer: %1").arg(list.size() > 2 ? list.at(2) : blankString));
    m_ui->serialNumberLabel->setText(tr("Serial number: %1").arg(list.size() > 3 ? list.at(3) : blankString));
    m_ui->pathLabel->setText(
        tr("Location: %1").arg(list.size() > 4 ? QStringLiteral("       ") + list.at(4) : blankString));
    for (QWidget *w : {m_ui->descriptionLabel, m_ui->manufacturerLabel, m_ui->serialNumberLabel, m_ui->pathLabel})
        w->setFont(m_font);
}

void SettingsDialog::on_serialPortInfoListBox_currentIndexChanged(int index)
{
    showPortInfo(index);
}

void SettingsDialog::populateThemeBox()
{
    m_ui->themeComboBox->clear();
    for (const ThemeItem &item : themeItems)
        m_ui->themeComboBox->addItem(QLatin1String(item.text), static_cast<int>(item.value));

    // The match is by ChartTheme value, not by position. A stored value that is not in the table
    // selects the third entry, "Dark".
    const int index = m_ui->themeComboBox->findData(currentSettings.chartTheme);
    m_ui->themeComboBox->setCurrentIndex(index >= 0 ? index : 2);

    m_ui->labelStatisticsTime->setText(QStringLiteral("Statistics Window Width[min] : <b><font color='gray'>%1</font></b>")
                                           .arg(currentSettings.statisticsTime));
    // The statistics window width is not offered: its slider and label stay hidden, while
    // updateSettings still reads the slider's value into the record.
    m_ui->horizontalSliderStatisticsTime->setEnabled(false);
    m_ui->horizontalSliderStatisticsTime->hide();
    m_ui->labelStatisticsTime->setEnabled(false);
    m_ui->labelStatisticsTime->hide();
}

ChartTheme SettingsDialog::currentTheme() const
{
    return static_cast<ChartTheme>(m_ui->themeComboBox->currentData().toInt());
}

void SettingsDialog::on_themeComboBox_currentIndexChanged(int)
{
    // A live preview in the chart dialog; the record changes only on Apply.
    Q_EMIT signalUpdateChartTheme(currentTheme());
}

void SettingsDialog::on_horizontalSliderStatisticsTime_valueChanged(int value)
{
    m_ui->labelStatisticsTime->setText(
        QStringLiteral("Statistics Window Width[min] : <b><font color='Blue'>%1</font></b>").arg(value));
    // Written to the record at once, unlike the theme, which reaches the record only through
    // updateSettings.
    currentSettings.statisticsTime = value;
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Whatever the user types replaces the port shown, rather than being
    // appended to it.
    m_ui->serialPortInfoListBox->setFocus(Qt::OtherFocusReason);
    if (QLineEdit *edit = m_ui->serialPortInfoListBox->lineEdit())
        edit->selectAll();
}

QString SettingsDialog::portNameFor(const QString &text) const
{
#ifdef Q_OS_LINUX
    // The serial library opens a bare name under /dev; storing it so keeps
    // it chosen at the next start like any other typed path.
    if (m_ui->serialPortInfoListBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return portaccess::deviceFileOf(text);
#endif
    return text;
}

void SettingsDialog::takeBaudRate(const QString &portName, int baudRate)
{
    // Only a rate for the port already in the record is taken. If the rate is not one of the box's
    // entries, the box keeps its choice while the record and the store take the new rate.
    if (portName != currentSettings.portName)
        return;
    currentSettings.baudRate = baudRate;
    currentSettings.stringBaudRate = QString::number(baudRate);
    const int index = m_ui->baudRateBox->findData(baudRate);
    if (index >= 0)
        m_ui->baudRateBox->setCurrentIndex(index);
    saveSettings();
}

void SettingsDialog::updateSettings()
{
    UserSettingsType &s = currentSettings;
    const QString port = m_ui->serialPortInfoListBox->currentText();
    // An empty box keeps the port already in the record.
    if (!port.isEmpty())
        s.portName = portNameFor(port);

    // The rate comes from the entry's int data. Its text is kept beside it for
    // fillPortsParameters' findText at the next start.
    s.baudRate = m_ui->baudRateBox->currentData().toInt();
    s.stringBaudRate = m_ui->baudRateBox->currentText();
    // The sensor's line is fixed at 8N1 without flow control.
    s.dataBits = QSerialPort::Data8;
    s.stringDataBits = QStringLiteral("8");
    s.parity = QSerialPort::NoParity;
    s.stringParity = QStringLiteral("None");
    s.stopBits = QSerialPort::OneStop;
    s.stringStopBits = QStringLiteral("1");
    s.flowControl = QSerialPort::NoFlowControl;
    s.stringFlowControl = QStringLiteral("No");
    s.chartTheme = currentTheme();
    s.statisticsTime = m_ui->horizontalSliderStatisticsTime->value();

    saveSettings();
    // Auto-detect sets this back to false.
    settingsApplied = true;
}

void SettingsDialog::showCriticalError(const QString &title)
{
    QMessageBox::critical(this, title, QStringLiteral("No valid COM Port found!\r\nRequested action aborted!"),
                          QMessageBox::Ok);
}

void SettingsDialog::apply()
{
    // With no port, the error is shown and the record stays as it was. The statistics time and
    // theme are still emitted, and the dialog still closes.
    if (m_ui->serialPortInfoListBox->currentText().isEmpty())
        showCriticalError(QStringLiteral("Critical Error 100"));
    else
        updateSettings();

    Q_EMIT signalSetStatisticsTime(currentSettings.statisticsTime);
    Q_EMIT signalUpdateChartTheme(currentTheme());
    hide();
    close();
}

void SettingsDialog::on_pushButtonAutoDetect_clicked()
{
    const int ports = m_ui->serialPortInfoListBox->count();
    if (ports == 0) {
        showCriticalError(QStringLiteral("Critical Error 101"));
    } else {
        QList<QString> names;
        for (int i = 0; i < ports; ++i)
            names << m_ui->serialPortInfoListBox->itemText(i);
        // The second value is the number of port and baud-rate pairs; for example, 3 ports and 8
        // rates give 24.
        Q_EMIT signalSetAutoDetect(names, ports * m_ui->baudRateBox->count());
        settingsApplied = false;
    }
    hide();
    close();
}
