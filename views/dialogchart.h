// The chart dialog: four real-time plots of the received samples with a
// chosen set of curves, a sliding time window and colour themes.
#ifndef TRELVIX_DIALOGCHART_H
#define TRELVIX_DIALOGCHART_H

#include "common.h"

#include <QBasicTimer>
#include <QBitArray>
#include <QColor>
#include <QDialog>

#include <array>

class QCheckBox;
class QStyle;
class ZoomWindowPlot;

namespace Ui {
class DialogChart;
}

class DialogChart : public QDialog
{
    Q_OBJECT

public:
    explicit DialogChart(QWidget *parent = nullptr);
    ~DialogChart() override;

    void SetupPlot();
    void setActiveStatus(bool active);
    // The sensor's data stopped: when they come back, every curve goes on
    // after a gap rather than a line across the silence.
    void streamStopped() { breakCurves(); }
    // The sample fields the sensor's output carries, one bit per position of
    // OutputDataType: the curve of a field not carried ends at its last real
    // sample and goes on after a gap should the field come back.
    // A box of a field not carried says so in its tooltip.
    void setCarriedFields(quint32 fields);
    // The fields a protocol record's field bits (dataFlg) mark as carried.
    static quint32 fieldsOf(const uint8_t dataFlg[4]);
    // Escape closes the window as its close button does: it stops recording,
    // so that the Chart Viewer action opens it again.
    void reject() override;

    void RealtimeAccDataPlot(OutputDataType sample);
    void RealtimeHeaveDataPlot(OutputDataType sample);
    void RealtimeAngDataPlot(OutputDataType sample);
    void RealtimeAngRateDataPlot(OutputDataType sample);

    bool activeStatus = false;
    QBitArray DataDisplayFlag;

    // Charts that took samples are redrawn together at most this often, not
    // once per sample and chart.
    static constexpr int ReplotIntervalMs = 100;
    bool hasPendingReplot() const { return m_replotTimer.isActive(); }

public Q_SLOTS:
    void updateTheme(ChartTheme theme);

private Q_SLOTS:
    void on_checkBoxRoll_stateChanged(int state);
    void on_checkBoxPitch_stateChanged(int state);
    void on_checkBoxYaw_stateChanged(int state);
    void on_checkBoxHeave_stateChanged(int state);
    void on_checkBoxHvVel_stateChanged(int state);
    void on_checkBoxAx_stateChanged(int state);
    void on_checkBoxAy_stateChanged(int state);
    void on_checkBoxAz_stateChanged(int state);
    void on_checkBoxRrate_stateChanged(int state);
    void on_checkBoxPrate_stateChanged(int state);
    void on_checkBoxYrate_stateChanged(int state);

protected:
    void closeEvent(QCloseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    // The clock that dates the samples, in milliseconds since the epoch.
    virtual qint64 currentMSecsSinceEpoch() const;

private:
    // One chart and the curves it draws from a sample.
    struct Curve
    {
        QCheckBox *box = nullptr;
        int field = 0;
        double margin = 0.0;
        // Recording stopped since its last point: the next one starts a new stretch.
        bool gapPending = false;
    };
    struct Chart
    {
        ZoomWindowPlot *plot = nullptr;
        std::array<Curve, 3> curves;
        int curveCount = 0;
        bool doublePrecisionKey = false;
        qint64 startMsSinceEpoch = -1;
        bool changed = false;
        // The value range the chart starts with, and starts with again when
        // the window is opened again.
        double initialLower = -1.0;
        double initialUpper = 1.0;
    };

    void plotSample(Chart &chart, const OutputDataType &sample);
    void offerValueAxisFit(Chart &chart);
    void fitValueAxis(Chart &chart);
    void breakCurves(const QCheckBox *box = nullptr);
    void setupLabels();
    void setupCheckBoxes();
    void checkBoxChanged(int bit, QCheckBox *box, int state);
    void keepFlagBits();

    QColor m_rollColor{0x80, 0x00, 0x80};
    QColor m_pitchColor{0xd2, 0x69, 0x1e};
    QColor m_yawColor{0xff, 0x14, 0x93};
    QColor m_rollRateColor{0x94, 0x00, 0xd3};
    QColor m_pitchRateColor{0xda, 0x70, 0xd6};
    QColor m_yawRateColor{0xff, 0x45, 0x00};

    Ui::DialogChart *ui = nullptr;
    int m_theme = 0;

    float m_zoomUpperInit = 600.0f;
    float m_zoomLowerInit = 0.0f;
    float m_dataWindow = 300.0f;

    Chart m_accChart;
    Chart m_heaveChart;
    Chart m_angChart;
    Chart m_angRateChart;
    quint32 m_carriedFields = ~0u;
    QStyle *m_fusion = nullptr;
    QBasicTimer m_replotTimer;
};

#endif // TRELVIX_DIALOGCHART_H
