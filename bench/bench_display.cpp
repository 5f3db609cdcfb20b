// What one display refresh of the window costs on one core: the console
// laying out a batch, the four charts redrawn with a full 300 s of curves,
// and one picture of each instrument. Runs on the offscreen platform.
#include "attitudemeter.h"
#include "clockedchart.h"
#include "console.h"
#include "dialogchart.h"
#include "ecompass.h"
#include "motion.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

namespace {

OutputDataType sampleAt(double t)
{
    const standin::Sample m = standin::motionAt(t);
    const double values[] = {m.roll, m.pitch, m.yaw, m.rollRate, m.pitchRate, m.yawRate};
    OutputDataType s;
    for (int i = 0; i < 6; ++i)
        s[i] = QString::number(values[i], 'f', 3);
    s[OutputDataType::Heave] = QString::number(m.heave, 'f', 3);
    s[OutputDataType::HeaveVelocity] = QString::number(m.heaveVelocity, 'f', 3);
    s[OutputDataType::AccX] = QString::number(m.accX, 'f', 3);
    s[OutputDataType::AccY] = QString::number(m.accY, 'f', 3);
    s[OutputDataType::AccZ] = QString::number(m.accZ, 'f', 3);
    return s;
}

// One refresh of a console showing a 500 Hz stream: the lines of 50 ms laid
// out and painted; range(0) lines per batch.
void BM_ConsoleBatch(benchmark::State &state)
{
    Console console;
    console.resize(700, 300);
    console.show();
    const QByteArray line = "2454414C56454E4F522342B4000041A00000C2C80000BF800000\r\n";
    for (int i = 0; i < Console::MaximumBlocks; ++i)
        console.insertText(line);
    console.flush();
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i)
            console.insertText(line);
        console.flush();
        console.repaint();
    }
}
BENCHMARK(BM_ConsoleBatch)->Arg(25)->Arg(3000)->Unit(benchmark::kMillisecond);

// One redraw of all four charts holding range(0) seconds of samples at 20 per
// second in all eleven curves.
void BM_ChartsRedraw(benchmark::State &state)
{
    ClockedChart chart; // a full data window fills at once
    QBitArray all(16);
    for (int i = 0; i < 11; ++i)
        all.setBit(i);
    chart.DataDisplayFlag = all;
    chart.SetupPlot();
    chart.resize(1000, 500);
    chart.show();
    chart.setActiveStatus(true);
    double t = 0;
    auto feed = [&] {
        chart.now += 50;
        t += 0.05;
        const OutputDataType s = sampleAt(t);
        chart.RealtimeHeaveDataPlot(s);
        chart.RealtimeAccDataPlot(s);
        chart.RealtimeAngDataPlot(s);
        chart.RealtimeAngRateDataPlot(s);
    };
    for (int i = 0; i < state.range(0) * 20; ++i)
        feed();
    const QList<QCustomPlot *> plots = chart.findChildren<QCustomPlot *>();
    for (auto _ : state) {
        feed();
        for (QCustomPlot *plot : plots)
            plot->replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_ChartsRedraw)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);

template <typename Window>
void BM_InstrumentPicture(benchmark::State &state)
{
    Window window;
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        t += 0.05;
        const standin::Sample m = standin::motionAt(t);
        if constexpr (std::is_same_v<Window, AttitudeMeter>) {
            window.mRoll = float(m.roll);
            window.mPitch = float(m.pitch);
        } else {
            window.mHeading = m.yaw;
        }
        QPainter painter(&image);
        window.drawPicture(&painter);
    }
}
BENCHMARK(BM_InstrumentPicture<AttitudeMeter>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstrumentPicture<eCompass>)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
