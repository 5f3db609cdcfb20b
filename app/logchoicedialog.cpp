/*
 * Lets the user confirm or change how a data log is read. It fills a protocol list suited to the
 * detected log kind, then fills in the detected protocol, Custom format and header, and frequency.
 * updateChoice runs once at construction and after every protocol or format edit. It keeps OK
 * enabled only while protocol() can build a protocol from the current entries.
 */
#include "logchoicedialog.h"

#include "ui_logchoicedialog.h"

#include <QFileInfo>
#include <QPushButton>

LogChoiceDialog::LogChoiceDialog(const QString &path, const datalog::ExportResult &detected, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::LogChoiceDialog>()), m_kind(detected.kind)
{
    ui->setupUi(this);
    const bool ethernet = m_kind == datalog::LogKind::Ethernet;
    ui->labelFile->setText(tr("%1: %2 data log").arg(QFileInfo(path).fileName(),
                                                     ethernet ? tr("Ethernet") : tr("serial")));
    QStringList names = datalog::protocolNames();
    if (ethernet) {
        // The Ethernet stream has its own BinaryData and no Custom layout.
        names.removeAll(QStringLiteral("Custom"));
        // The BinaryData entry is renamed in place, so it keeps its position in the list.
        names.replace(names.indexOf(QStringLiteral("BinaryData")), QStringLiteral("BinaryData (ETH)"));
    }
    ui->comboBoxProtocol->addItems(names);
    if (detected.protocol) {
        ui->comboBoxProtocol->setCurrentText(datalog::protocolName(*detected.protocol, m_kind));
        if (detected.protocol->isCustom()) {
            // The four format bytes are shown as upper-case hex; for example, bytes 0x0a 0x1b 0x2c
            // 0x3d appear as "0A1B2C3D".
            const QByteArray format(reinterpret_cast<const char *>(detected.protocol->format), 4);
            ui->lineEditCustomFormat->setText(QString::fromLatin1(format.toHex().toUpper()));
            ui->lineEditCustomHeader->setText(QString::fromLatin1(detected.protocol->header));
        }
    }
    // A frequency of zero or less means detection found none, so the spin box keeps its form
    // default.
    if (detected.frequency > 0)
        ui->doubleSpinBoxFrequency->setValue(detected.frequency);
    connect(ui->comboBoxProtocol, &QComboBox::currentTextChanged, this, &LogChoiceDialog::updateChoice);
    connect(ui->lineEditCustomFormat, &QLineEdit::textChanged, this, &LogChoiceDialog::updateChoice);
    updateChoice();
}

LogChoiceDialog::~LogChoiceDialog() = default;

std::optional<datalog::LogProtocol> LogChoiceDialog::protocol() const
{
    return datalog::protocolByName(ui->comboBoxProtocol->currentText(), m_kind,
                                   ui->lineEditCustomFormat->text().toLatin1(),
                                   ui->lineEditCustomHeader->text().toLatin1());
}

double LogChoiceDialog::frequency() const
{
    return ui->doubleSpinBoxFrequency->value();
}

void LogChoiceDialog::updateChoice()
{
    const bool custom = ui->comboBoxProtocol->currentText() == QLatin1String("Custom");
    ui->lineEditCustomFormat->setEnabled(custom);
    ui->lineEditCustomHeader->setEnabled(custom);
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    // OK follows protocol(): a Custom layout whose format entry cannot be turned into a protocol
    // gives nullopt, which disables OK and shows the tooltip.
    ok->setEnabled(protocol().has_value());
    ok->setToolTip(ok->isEnabled() ? QString() : tr("A Custom layout needs its format bytes in hexadecimal"));
}
