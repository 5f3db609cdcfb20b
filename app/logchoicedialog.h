// Asks how a data log is to be read (protocol, samples per second, a Custom
// layout), with the choices its detection found already filled in.
#ifndef TRELVIX_LOGCHOICEDIALOG_H
#define TRELVIX_LOGCHOICEDIALOG_H

#include "datalogexport.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class LogChoiceDialog;
}

class LogChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    LogChoiceDialog(const QString &path, const datalog::ExportResult &detected, QWidget *parent = nullptr);
    ~LogChoiceDialog() override;

    // The protocol chosen; nullopt for a Custom layout without a format.
    std::optional<datalog::LogProtocol> protocol() const;
    double frequency() const;

private:
    void updateChoice();

    std::unique_ptr<Ui::LogChoiceDialog> ui;
    datalog::LogKind m_kind;
};

#endif // TRELVIX_LOGCHOICEDIALOG_H
