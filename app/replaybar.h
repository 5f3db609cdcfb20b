// The control bar of a replay: pause, speed, position and its end.
#ifndef TRELVIX_REPLAYBAR_H
#define TRELVIX_REPLAYBAR_H

#include <QWidget>

#include <memory>

namespace Ui {
class ReplayBar;
}

class ReplayBar : public QWidget
{
    Q_OBJECT

public:
    explicit ReplayBar(QWidget *parent = nullptr);
    ~ReplayBar() override;

    // A new replay of fileName with total samples: at its start, playing at 1x.
    void begin(const QString &fileName, qint64 total);
    void setPosition(qint64 sample, qint64 total);
    // Times the recorded rate of a speed choice; 0: as fast as possible.
    static int speedOf(int index);


Q_SIGNALS:
    void pauseToggled(bool paused);
    void speedChanged(int speed);
    void seekRequested(qint64 sample);
    void endRequested();

private:
    std::unique_ptr<Ui::ReplayBar> ui;
    // The slider counts in steps of this many samples: an int holds any log.
    qint64 m_step = 1;
    bool m_showing = false;
};

#endif // TRELVIX_REPLAYBAR_H
