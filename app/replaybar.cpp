/*
 * Turns the replay control widgets' user actions into four signals: pause, speed, seek in samples
 * and end. begin resets the controls for a new file and fixes how many samples one slider step
 * stands for. setPosition is then fed the playback position and moves the slider without raising a
 * seek.
 */
#include "replaybar.h"

#include "ui_replaybar.h"

ReplayBar::ReplayBar(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ReplayBar>())
{
    ui->setupUi(this);
    // The button's checked state is the pause state, and its text names what the next click would
    // do.
    connect(ui->pushButtonPause, &QPushButton::toggled, this, [this](bool paused) {
        ui->pushButtonPause->setText(paused ? tr("Play") : tr("Pause"));
        Q_EMIT pauseToggled(paused);
    });
    connect(ui->comboBoxSpeed, &QComboBox::currentIndexChanged, this,
            [this](int index) { Q_EMIT speedChanged(speedOf(index)); });
    // A drag asks once, where it is let go; a click or key at once.
    connect(ui->sliderPosition, &QSlider::sliderReleased, this,
            [this] { Q_EMIT seekRequested(qint64(ui->sliderPosition->value()) * m_step); });
    connect(ui->sliderPosition, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            Q_EMIT seekRequested(qint64(ui->sliderPosition->sliderPosition()) * m_step);
    });
    connect(ui->pushButtonEnd, &QPushButton::clicked, this, &ReplayBar::endRequested);
}

ReplayBar::~ReplayBar() = default;

int ReplayBar::speedOf(int index)
{
    static const int speeds[] = {1, 4, 16, 0};
    return index >= 0 && index < 4 ? speeds[index] : 1;
}

void ReplayBar::begin(const QString &fileName, qint64 total)
{
    // Blocked so that resetting pause and speed raises no pauseToggled or speedChanged at a replay
    // that has only just begun.
    const QSignalBlocker pause(ui->pushButtonPause);
    const QSignalBlocker speed(ui->comboBoxSpeed);
    ui->pushButtonPause->setChecked(false);
    ui->pushButtonPause->setText(tr("Pause"));
    ui->comboBoxSpeed->setCurrentIndex(0);
    ui->labelFile->setText(tr("Replaying %1").arg(fileName));
    // For example, total 250000 gives a step of 3, a slider range of 0 to 83333 and a page step of
    // 4166. Up to 99999 samples the step is 1.
    m_step = qMax<qint64>(1, total / 100000 + 1);
    ui->sliderPosition->setRange(0, int(total / m_step));
    ui->sliderPosition->setPageStep(qMax(1, int(total / m_step / 20)));
    setPosition(0, total);
}

void ReplayBar::setPosition(qint64 sample, qint64 total)
{
    ui->labelPosition->setText(tr("sample %1 of %2").arg(sample).arg(total));
    // At the end there is nothing to pause; a seek back plays on.
    ui->pushButtonPause->setEnabled(sample < total);
    // A slider the user is holding stays where the drag is. The blocker keeps this programmatic
    // move from raising the slider's signals.
    if (!ui->sliderPosition->isSliderDown()) {
        const QSignalBlocker block(ui->sliderPosition);
        ui->sliderPosition->setValue(int(sample / m_step));
    }
}
