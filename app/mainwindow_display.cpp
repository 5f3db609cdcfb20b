// The live read-outs, the hand-off of samples to the charts and instruments,
// the console and the command line.
#include "mainwindow.h"

#include "console.h"
#include "dialogchart.h"
#include "ui_mainwindow.h"

#include <QLCDNumber>

#include <algorithm>
#include <cmath>

void MainWindow::dispalyOutputData(OutputDataType sample, OutputProtocolType record)
{
    if (record.value > 0xFFFFFFEFu)
        clearDataDisplay();
    else if (record.value <= 21)
        updateDataDisplay(sample, record.dataFlg);
    // A Custom layout is only plotted.

    m_chartDialog->setCarriedFields(DialogChart::fieldsOf(record.dataFlg));
    m_chartDialog->RealtimeHeaveDataPlot(sample);
    m_chartDialog->RealtimeAccDataPlot(sample);
    m_chartDialog->RealtimeAngDataPlot(sample);
    m_chartDialog->RealtimeAngRateDataPlot(sample);
}

// A read-out changes with every displayed sample. A label of fixed size takes a new
// text without asking the whole window to lay itself out again, so each read-out
// keeps one size whatever it shows: room for its caption and ReadoutValueChars
// characters of a value in the form's font. A longer text is shown whole in a
// smaller font, but not smaller than can be read, instead of widening the
// read-out and squeezing the others; the next value that fits brings the form's
// font back.
static constexpr int ReadoutValueChars = 10;
static constexpr qreal ReadoutMinimumPointSize = 9.0;

// A text that the smallest font still cannot hold (a field out of all reason,
// such as 1e36 written out in full) would be cut at the label's edge and read
// as another number: its value is written shorter instead, in exponent form,
// and anything else that is too long ends in an ellipsis.
static QString fittingReadoutText(const QString &text, const QFont &smallest, int room)
{
    const QFontMetrics metrics(smallest);
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    const qsizetype colon = text.lastIndexOf(QLatin1String(": "));
    const QString caption = colon >= 0 ? text.left(colon + 2) : QString();
    bool ok = false;
    const double value = text.mid(caption.size()).toDouble(&ok);
    if (ok) {
        for (int digits = 6; digits >= 2; --digits) {
            const QString shorter = caption + QString::number(value, 'g', digits);
            if (metrics.horizontalAdvance(shorter) <= room)
                return shorter;
        }
    }
    return metrics.elidedText(text, Qt::ElideRight, room);
}

static void setReadoutText(QLabel *label, QString text)
{
    static const char *const formFontName = "readoutFormFont";
    if (!label->property(formFontName).isValid()) {
        const QFont font = label->font();
        label->setProperty(formFontName, font);
        const QFontMetrics metrics(font);
        QChar widest = u'0';
        for (const QChar c : QStringLiteral("0123456789+-."))
            if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest))
                widest = c;
        // The longest caption, so that the read-outs of a box line up.
        label->setText(QStringLiteral("Pitch : ") + QString(ReadoutValueChars, widest));
        label->setFixedSize(label->sizeHint());
    }
    const QFont formFont = label->property(formFontName).value<QFont>();
    const int room = label->contentsRect().width();
    QFont font = formFont;
    int need = QFontMetrics(formFont).horizontalAdvance(text);
    if (need > room && formFont.pointSizeF() > 0) {
        QFont smallest = formFont;
        smallest.setPointSizeF(ReadoutMinimumPointSize);
        text = fittingReadoutText(text, smallest, room);
        need = QFontMetrics(formFont).horizontalAdvance(text);
    }
    label->setText(text);
    if (need > room && formFont.pointSizeF() > 0) {
        qreal size = std::max(ReadoutMinimumPointSize, formFont.pointSizeF() * room / need);
        font.setPointSizeF(size);
        // Glyph widths do not scale exactly with the size: step down until it fits.
        while (QFontMetrics(font).horizontalAdvance(text) > room && size > ReadoutMinimumPointSize) {
            size = std::max(ReadoutMinimumPointSize, size - 0.5);
            font.setPointSizeF(size);
        }
    }
    if (label->font() != font)
        label->setFont(font);
}

// The heave display has a few digit cells and shows the leftmost characters of
// a longer text, so that -123456.789 would read -1234. A value that does not
// fit is shown with fewer decimals; one whose whole part does not fit, or that
// is no finite number, shows an overload mark ("OL", "-OL") or "Err" instead,
// and the value itself is in the display's tooltip.
static QString lcdDisplayText(const QString &value, int digits, bool smallDecimalPoint)
{
    const auto cells = [smallDecimalPoint](const QString &text) {
        return text.size() - (smallDecimalPoint ? text.count(QLatin1Char('.')) : 0);
    };
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && std::isinf(number))
        return number < 0 ? QStringLiteral("-OL") : QStringLiteral("OL");
    if (ok && std::isnan(number))
        return QStringLiteral("Err");
    if (cells(value) <= digits)
        return value;
    if (!ok)
        return QStringLiteral("Err");
    const qsizetype point = value.indexOf(QLatin1Char('.'));
    for (qsizetype decimals = point < 0 ? 0 : value.size() - point - 2; decimals >= 0; --decimals) {
        const QString shorter = QString::number(number, 'f', static_cast<int>(decimals));
        if (cells(shorter) <= digits)
            return shorter;
    }
    return number < 0 ? QStringLiteral("-OL") : QStringLiteral("OL");
}

static void setHeaveText(QLCDNumber *lcd, const QString &value)
{
    const QString shown = lcdDisplayText(value, lcd->digitCount(), lcd->smallDecimalPoint());
    lcd->display(shown);
    const QString tip = shown == value ? QString() : value;
    // Greyed, the display's tooltip says why its value is old.
    if (lcd->isEnabled() && lcd->toolTip() != tip)
        lcd->setToolTip(tip);
}

QList<QWidget *> MainWindow::readouts() const
{
    return {ui->labelRoll,      ui->labelPitch,   ui->labelYaw, ui->labelRollRate, ui->labelPitchRate,
            ui->labelYawRate,   ui->labelAx,      ui->labelAy,  ui->labelAz,       ui->lcdNumberHeave};
}

// The read-outs change with every displayed sample. See-through, each new value
// would repaint their boxes and every widget beneath them too; opaque, it repaints
// the read-outs alone. They are filled with the colour that the boxes show
// beneath them, taken from the window as drawn, so the look stays the same.
void MainWindow::makeReadoutsOpaque()
{
    if (m_readoutsOpaque || !ui->groupBoxAngles->isVisible())
        return;
    // Between two read-outs the box shows what lies beneath them all.
    const QRect above = ui->labelRoll->geometry(), below = ui->labelPitch->geometry();
    if (below.top() - above.bottom() < 2)
        return;
    const QPoint gap = ui->groupBoxAngles->mapTo(this, QPoint(above.center().x(), (above.bottom() + below.top()) / 2));
    const QColor beneath = grab(QRect(gap, QSize(1, 1))).toImage().pixelColor(0, 0);
    for (QWidget *readout : readouts()) {
        QPalette palette = readout->palette();
        palette.setColor(QPalette::Window, beneath);
        readout->setPalette(palette);
        readout->setAutoFillBackground(true);
    }
    m_readoutsOpaque = true;
}

void MainWindow::changeEvent(QEvent *event)
{
    // A new palette or style may change what the boxes show: take it again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        for (QWidget *readout : readouts())
            readout->setAutoFillBackground(false);
        m_readoutsOpaque = false;
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::updateDataDisplay(OutputDataType sample, unsigned char *dataFlg)
{
    makeReadoutsOpaque();
    auto present = [dataFlg](int byte, unsigned bit) { return (dataFlg[byte] & bit) != 0; };
    auto text = [&](bool set, const char *caption, int field) {
        return QLatin1String(caption) + (set ? sample[field] : QStringLiteral("NA"));
    };

    setHeaveText(ui->lcdNumberHeave, present(0, 0x02) ? sample[OutputDataType::Heave] : QStringLiteral("88.88"));
    setReadoutText(ui->labelRoll, text(present(0, 0x80), "Roll  : ", OutputDataType::Roll));
    setReadoutText(ui->labelPitch, text(present(0, 0x40), "Pitch : ", OutputDataType::Pitch));
    setReadoutText(ui->labelYaw, text(present(0, 0x20), "Yaw   : ", OutputDataType::Yaw));
    setReadoutText(ui->labelRollRate, text(present(0, 0x10), "Roll  : ", OutputDataType::RollRate));
    setReadoutText(ui->labelPitchRate, text(present(0, 0x08), "Pitch : ", OutputDataType::PitchRate));
    setReadoutText(ui->labelYawRate, text(present(0, 0x04), "Yaw   : ", OutputDataType::YawRate));
    setReadoutText(ui->labelAx, text(present(1, 0x80), "Ax : ", OutputDataType::AccX));
    setReadoutText(ui->labelAy, text(present(1, 0x40), "Ay : ", OutputDataType::AccY));
    setReadoutText(ui->labelAz, text(present(1, 0x20), "Az : ", OutputDataType::AccZ));

    m_compass.mHeading = sample[OutputDataType::Yaw].toDouble();
    m_attitude.mRoll = static_cast<float>(sample[OutputDataType::Roll].toDouble());
    m_attitude.mPitch = static_cast<float>(sample[OutputDataType::Pitch].toDouble());

    // The instruments are written whatever the layout; one whose fields it
    // does not carry shows values that are not the sensor's, and says so.
    const bool attitude = present(0, 0x80) && present(0, 0x40);
    const bool heading = present(0, 0x20);
    const LinkState &s = m_link;
    if (!s.instrumentsHoldValues || s.attitudeCarried != attitude || s.headingCarried != heading) {
        changeLink([attitude, heading](LinkState &link) {
            link.instrumentsHoldValues = true;
            link.attitudeCarried = attitude;
            link.headingCarried = heading;
        });
    }
}

void MainWindow::clearDataDisplay()
{
    // The instruments keep the values they had, which are no longer the sensor's.
    if (m_link.instrumentsHoldValues)
        changeLink([](LinkState &s) { s.instrumentsHoldValues = false; });
    setHeaveText(ui->lcdNumberHeave, QStringLiteral("88.88"));
    setReadoutText(ui->labelRoll, QStringLiteral("Roll  : NA"));
    setReadoutText(ui->labelRollRate, QStringLiteral("Roll  : NA"));
    setReadoutText(ui->labelPitch, QStringLiteral("Pitch : NA"));
    setReadoutText(ui->labelPitchRate, QStringLiteral("Pitch : NA"));
    setReadoutText(ui->labelYaw, QStringLiteral("Yaw  : NA"));
    setReadoutText(ui->labelYawRate, QStringLiteral("Yaw  : NA"));
    setReadoutText(ui->labelAx, QStringLiteral("Ax : NA"));
    setReadoutText(ui->labelAy, QStringLiteral("Ay : NA"));
    setReadoutText(ui->labelAz, QStringLiteral("Az : NA"));
}

void MainWindow::m_consoleDisplayData(QByteArray data, int type, bool flag)
{
    m_console->displayData(data, type, flag);
}

void MainWindow::m_consoleInsertPlainText(QByteArray data)
{
    m_console->insertText(data);
}

void MainWindow::showReadoutsStale(const QString &why)
{
    // Called for every sample that resets them: only a change costs anything.
    if (ui->labelRoll->isEnabled() == why.isEmpty() && ui->labelRoll->toolTip() == why)
        return;
    for (QWidget *readout : readouts()) {
        readout->setEnabled(why.isEmpty());
        readout->setToolTip(why);
    }
}

void MainWindow::on_actionClear_triggered()
{
    m_console->clear();
}

void MainWindow::on_pushButtonSendCmd_clicked()
{
    // A bare line end is no command.
    if ((connectionMode & 2) && !ui->lineEditCommand->text().trimmed().isEmpty())
        Q_EMIT signalSendSerialCmd(ui->lineEditCommand->text());
}

void MainWindow::displayWorkerMessage(QString, uint32_t, bool)
{
}
