// Pictures of the chart dialog and the two instrument windows fed with the
// stand-in sensor's motion, for looking at them without a display: the real
// windows on the offscreen platform, about two minutes of samples at 20 per second
// on a clock of our own.
//
//   trelvix-viewshot OUTPUT_PREFIX [THEME]
//
// writes OUTPUT_PREFIX-charts.png, OUTPUT_PREFIX-attitude.png and
// OUTPUT_PREFIX-heading.png; THEME is a chart theme number (default 2).
#include "attitudemeter.h"
#include "clockedchart.h"
#include "common.h"
#include "dialogchart.h"
#include "ecompass.h"
#include "motion.h"
#include "startup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QTextStream>

#include <cstdio>

namespace {

// Keeps the event loop running until ms have passed, at most 20 ms of events per turn, so windows
// get painted while it waits; a plain sleep would leave them blank.
void pause(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Passes ok through unchanged so that callers can fold each result into one flag with &=.
bool report(bool ok, const QString &path)
{
    QTextStream(stdout) << (ok ? "wrote " : "could not write ") << path << '\n';
    return ok;
}

// The window is shown and given 600 ms to be exposed and painted before its contents are grabbed
// from its screen.
bool save(QWindow &window, const QString &path)
{
    window.show();
    pause(600);
    return report(window.screen()->grabWindow(window.winId()).save(path), path);
}

// Each field is text with three decimals, e.g. 1.23456 becomes "1.235"; fields not set here keep
// their defaults.
OutputDataType sampleAt(double t)
{
    const standin::Sample m = standin::motionAt(t);
    OutputDataType s;
    const auto text = [](double v) { return QString::number(v, 'f', 3); };
    s[OutputDataType::Roll] = text(m.roll);
    s[OutputDataType::Pitch] = text(m.pitch);
    s[OutputDataType::Yaw] = text(m.yaw);
    s[OutputDataType::RollRate] = text(m.rollRate);
    s[OutputDataType::PitchRate] = text(m.pitchRate);
    s[OutputDataType::YawRate] = text(m.yawRate);
    s[OutputDataType::Heave] = text(m.heave);
    s[OutputDataType::HeaveVelocity] = text(m.heaveVelocity);
    s[OutputDataType::AccX] = text(m.accX);
    s[OutputDataType::AccY] = text(m.accY);
    s[OutputDataType::AccZ] = text(m.accZ);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_PREFIX [THEME]\n", argv[0]);
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    // A theme argument that is not a number reads as 0.
    const int theme = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : ChartThemeBlueCerulean;
    registerApplicationFonts();

    ClockedChart chart;
    chart.DataDisplayFlag = QBitArray(16, true);
    chart.SetupPlot();
    chart.updateTheme(static_cast<ChartTheme>(theme));
    chart.show();
    chart.setActiveStatus(true);

    // Samples at 20 per second from 0 to 122.5 s: i runs 0..2450, so 2451 samples, and chart.now
    // follows the sample time (i = 3 gives t = 0.15 and now = 150 ms) instead of the wall clock.
    const double seconds = 122.5;
    for (int i = 0; i <= int(seconds * 20); ++i) {
        const double t = i / 20.0;
        chart.now = qint64(t * 1000.0);
        const OutputDataType s = sampleAt(t);
        chart.RealtimeHeaveDataPlot(s);
        chart.RealtimeAccDataPlot(s);
        chart.RealtimeAngDataPlot(s);
        chart.RealtimeAngRateDataPlot(s);
    }
    pause(300);
    bool ok = report(chart.grab().save(prefix + QStringLiteral("-charts.png")), prefix + QStringLiteral("-charts.png"));

    // The instruments show the same moment as the chart's last sample, t = 122.5.
    const standin::Sample last = standin::motionAt(seconds);
    AttitudeMeter attitude;
    attitude.mRoll = float(last.roll);
    attitude.mPitch = float(last.pitch);
    ok &= save(attitude, prefix + QStringLiteral("-attitude.png"));

    eCompass compass;
    compass.mHeading = last.yaw;
    ok &= save(compass, prefix + QStringLiteral("-heading.png"));
    // Exits 0 only if all three pictures were written, 1 otherwise.
    return ok ? 0 : 1;
}
