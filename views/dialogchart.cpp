/*
 * Runs four real-time charts, each a Chart that groups a ZoomWindowPlot with up to three Curves;
 * each curve ties a check box, a sample field and a value-axis margin. Samples arrive through the
 * Realtime*DataPlot methods, which call plotSample. plotSample skips unchecked or uncarried
 * curves, dates the sample from the chart's first one, trims old points, inserts gap points, grows
 * the value axis and slides the time axis. A single QBasicTimer then replots every changed chart
 * together. SetupPlot must run before samples arrive, because plotSample reads plot->graph(i) for
 * curves[i]. Check box states mirror bits of DataDisplayFlag, and closing the window stops
 * recording.
 */
#include "dialogchart.h"
#include "qcustomplotextras.h"
#include "ui_dialogchart.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QStyleFactory>
#include <QTimerEvent>

#include <algorithm>
#include <limits>

namespace {

// Bit of DataDisplayFlag for each curve's check box.
enum CurveBit {
    // Bit positions in DataDisplayFlag. CurveBitCount (11) also sizes the box array in
    // setupCheckBoxes, whose order must follow this enum.
    BitRoll = 0, BitPitch, BitYaw, BitRollRate, BitPitchRate, BitYawRate,
    BitHeave, BitHeaveVelocity, BitAx, BitAy, BitAz, CurveBitCount
};

struct ThemeColours
{
    QColor window;
    QColor windowText;
};

ThemeColours themeColours(int theme)
{
    // Any theme not listed falls back to the light colours.
    switch (theme) {
    case ChartThemeDark:
        return {QColor(0x121218), QColor(0xd6d6d6)};
    case ChartThemeBlueCerulean:
        return {QColor(0x006286), QColor(0xd6d6d6)};
    case ChartThemeBrownSand:
        return {QColor(0x9e8965), QColor(0x404044)};
    case ChartThemeBlueNcs:
        return {QColor(0x018bba), QColor(0x404044)};
    case ChartThemeHighContrast:
        return {QColor(0xffab03), QColor(0x181818)};
    case ChartThemeBlueIcy:
        return {QColor(0xcee7f0), QColor(0x404044)};
    case ChartThemeLight:
    default:
        return {QColor(0xf0f0f0), QColor(0x404044)};
    }
}

} // namespace

DialogChart::DialogChart(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogChart)
{
    // Must come first: every ui widget used below is created here.
    ui->setupUi(this);

    // A widget does not own the style it is given: one copy, owned by the
    // dialog and made after the form, so it outlives every widget using it.
    m_fusion = QStyleFactory::create(QStringLiteral("fusion"));
    // If the style cannot be created, the widgets keep their default style; every later use checks
    // m_fusion first.
    if (m_fusion) {
        m_fusion->setParent(this);
        for (QWidget *w : std::initializer_list<QWidget *>{ui->splitterHor, ui->splitterVerLnr, ui->splitterVerAng,
                                                           ui->groupBoxLnr, ui->groupBoxAng})
            w->setStyle(m_fusion);
    }

    m_angChart.plot = ui->angularDataPlot;
    // plotSample draws curves[i] into plot->graph(i), so this order must match the colour order in
    // which SetupPlot adds graphs to the same plot.
    m_angChart.curves = {{{ui->checkBoxRoll, OutputDataType::Roll, 0.1},
                          {ui->checkBoxPitch, OutputDataType::Pitch, 0.1},
                          {ui->checkBoxYaw, OutputDataType::Yaw, 0.1}}};
    m_angChart.curveCount = 3;

    m_angRateChart.plot = ui->angularRateDataPlot;
    m_angRateChart.curves = {{{ui->checkBoxRrate, OutputDataType::RollRate, 1.0},
                              {ui->checkBoxPrate, OutputDataType::PitchRate, 1.0},
                              {ui->checkBoxYrate, OutputDataType::YawRate, 1.0}}};
    m_angRateChart.curveCount = 3;

    m_accChart.plot = ui->linearDataPlot;
    m_accChart.curves = {{{ui->checkBoxAx, OutputDataType::AccX, 0.1},
                          {ui->checkBoxAy, OutputDataType::AccY, 0.1},
                          {ui->checkBoxAz, OutputDataType::AccZ, 0.1}}};
    m_accChart.curveCount = 3;
    // Only this chart keeps its time keys in full double precision; the others pass them through
    // float in plotSample.
    m_accChart.doublePrecisionKey = true;

    m_heaveChart.plot = ui->linearAccDataPlot;
    // The third slot stays empty, and curveCount 2 keeps every loop off it.
    m_heaveChart.curves = {{{ui->checkBoxHeave, OutputDataType::Heave, 0.001},
                            {ui->checkBoxHvVel, OutputDataType::HeaveVelocity, 0.01},
                            {}}};
    m_heaveChart.curveCount = 2;

    // The lambdas below hold references to the member Charts, which live as long as the dialog;
    // the action is parented to its plot.
    for (Chart *chart : {&m_angChart, &m_angRateChart, &m_accChart, &m_heaveChart})
        offerValueAxisFit(*chart);
}

// The value axis only grows with new values: after an outlier the curves would
// stay flat lines for good. A double-click on a chart, or its context menu,
// fits the axis to what the chart shows now.
void DialogChart::offerValueAxisFit(Chart &chart)
{
    auto *fit = new QAction(tr("Fit value axis to the data shown"), chart.plot);
    fit->setObjectName(QStringLiteral("actionFitValueAxis"));
    fit->setToolTip(tr("Fit the value axis to the curves inside the time span shown (or double-click the chart)"));
    connect(fit, &QAction::triggered, this, [this, &chart] { fitValueAxis(chart); });
    chart.plot->addAction(fit);
    chart.plot->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(chart.plot, &QCustomPlot::mouseDoubleClick, this, [this, &chart] { fitValueAxis(chart); });
}

void DialogChart::fitValueAxis(Chart &chart)
{
    ZoomWindowPlot *plot = chart.plot;
    const QCPRange span = plot->xAxis->range();
    QCPRange values;
    double margin = 0.0;
    bool found = false;
    // Bounded by graphCount too, so a fit requested before SetupPlot adds graphs reads nothing.
    for (int i = 0; i < chart.curveCount && i < plot->graphCount(); ++i) {
        bool inSpan = false;
        // The points of a gap hold no value and are passed over.
        const QCPRange curve = plot->graph(i)->getValueRange(inSpan, QCP::sdBoth, span);
        if (!inSpan)
            continue;
        // Union of the curves' ranges, using the largest margin among the curves that contribute.
        // Roll from -5 to 3 and yaw from 10 to 20, each with margin 0.1, give an axis of -5.1 to
        // 20.1.
        values = found ? QCPRange(std::min(values.lower, curve.lower), std::max(values.upper, curve.upper)) : curve;
        margin = std::max(margin, chart.curves[i].margin);
        found = true;
    }
    // Nothing shown to fit to: the axis stays as it is.
    if (!found || !QCPRange::validRange(values.lower - margin, values.upper + margin))
        return;
    plot->yAxis->setRange(values.lower - margin, values.upper + margin);
    // A queued replot is done later, together with other pending ones, rather than at once.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

DialogChart::~DialogChart()
{
    delete ui;
}

qint64 DialogChart::currentMSecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

void DialogChart::SetupPlot()
{
    // One pen is reused and recoloured before each graph; width 0 makes it a cosmetic one-pixel
    // pen.
    QPen pen(m_rollColor, 0, Qt::SolidLine);
    auto addGraphs = [&pen](ZoomWindowPlot *plot, std::initializer_list<QColor> colours) {
        for (const QColor &colour : colours) {
            pen.setColor(colour);
            plot->addGraph()->setPen(pen);
        }
    };

    // What a replot need not do: the legend is never shown, so its entries need
    // no measuring; the overlay holds nothing but a zoom rectangle while one is
    // dragged, so it need not be a second buffer blended over every repaint.
    for (ZoomWindowPlot *plot : {ui->angularDataPlot, ui->angularRateDataPlot, ui->linearAccDataPlot,
                                 ui->linearDataPlot}) {
        plot->setAutoAddPlottableToLegend(false);
        plot->legend->clearItems();
        if (QCPLayer *overlay = plot->layer(QStringLiteral("overlay")))
            overlay->setMode(QCPLayer::lmLogical);
    }

    ui->angularDataPlot->setNoAntialiasingOnDrag(true);
    ui->angularDataPlot->clearGraphs();
    addGraphs(ui->angularDataPlot, {m_rollColor, m_pitchColor, m_yawColor});

    ui->angularRateDataPlot->setNoAntialiasingOnDrag(true);
    ui->angularRateDataPlot->clearGraphs();
    addGraphs(ui->angularRateDataPlot, {m_rollRateColor, m_pitchRateColor, m_yawRateColor});

    ui->linearAccDataPlot->clearGraphs();
    ui->linearAccDataPlot->setNoAntialiasingOnDrag(true);
    // Magenta and yellow match the heave and heave-velocity labels set in setupLabels.
    addGraphs(ui->linearAccDataPlot, {QColor(Qt::magenta), QColor(QStringLiteral("yellow"))});
    ui->linearAccDataPlot->xAxis->grid()->setSubGridVisible(true);
    ui->linearAccDataPlot->yAxis->grid()->setSubGridVisible(true);

    ui->linearDataPlot->clearGraphs();
    addGraphs(ui->linearDataPlot, {QColor(QStringLiteral("cyan")), QColor(QStringLiteral("green")),
                                   QColor(QStringLiteral("blue"))});
    ui->linearDataPlot->xAxis->grid()->setSubGridVisible(true);
    ui->linearDataPlot->yAxis->grid()->setSubGridVisible(true);

    // One ticker is shared by all four time axes; keys are seconds, shown as hours, minutes and
    // seconds.
    QSharedPointer<QCPAxisTickerTime> timeTicker(new QCPAxisTickerTime);
    timeTicker->setTimeFormat(QStringLiteral("%h:%m:%s"));

    const struct
    {
        Chart *chart;
        float yLower;
        float yUpper;
        float yWindow;
        bool subGrids;
    } axes[] = {
        {&m_angChart, -1.0f, 1.0f, 360.0f, true},
        {&m_angRateChart, -1.0f, 1.0f, 360.0f, true},
        {&m_accChart, -0.1f, 0.1f, 10.0f, false},
        {&m_heaveChart, -0.1f, 0.1f, 10.0f, false},
    };
    for (const auto &a : axes) {
        ZoomWindowPlot *plot = a.chart->plot;
        // Kept so setActiveStatus can restore these ranges when the window opens again.
        a.chart->initialLower = a.yLower;
        a.chart->initialUpper = a.yUpper;
        plot->xAxis->setTicker(timeTicker);
        // Each chart first shows 60 seconds from 0, inside a time zoom window of 0 to 600. The
        // value zoom window is ±360 for the angular charts and ±10 for the linear ones.
        plot->xAxis->setRange(0.0, 60.0, Qt::AlignLeft);
        plot->setZoomWindow(plot->xAxis, m_zoomLowerInit, m_zoomUpperInit, QStringLiteral("time"));
        plot->setZoomWindow(plot->yAxis, -a.yWindow, a.yWindow, QStringLiteral("value"));
        plot->yAxis->setRange(a.yLower, a.yUpper);
        plot->xAxis->setLabel(QStringLiteral("Time (hh.mm.ss)"));
        plot->setSelectionRectMode(QCP::srmZoom);
        plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables);
        // Only the angular charts need this here; the two linear plots had their subgrids turned
        // on above.
        if (a.subGrids) {
            plot->xAxis->grid()->setSubGridVisible(true);
            plot->yAxis->grid()->setSubGridVisible(true);
        }
    }

    setupLabels();
    setupCheckBoxes();

    if (m_fusion) {
        for (ZoomWindowPlot *plot : {ui->angularDataPlot, ui->angularRateDataPlot, ui->linearDataPlot,
                                     ui->linearAccDataPlot})
            plot->setStyle(m_fusion);
    }
}

void DialogChart::setupLabels()
{
    const struct
    {
        QCheckBox *box;
        QColor colour;
        int pointSize;
    } boxes[] = {
        {ui->checkBoxRoll, m_rollColor, 10},
        {ui->checkBoxPitch, m_pitchColor, 10},
        {ui->checkBoxYaw, m_yawColor, 10},
        {ui->checkBoxRrate, m_rollRateColor, 10},
        {ui->checkBoxPrate, m_pitchRateColor, 10},
        {ui->checkBoxYrate, m_yawRateColor, 10},
        {ui->checkBoxHeave, QColor(Qt::magenta), 10},
        {ui->checkBoxHvVel, QColor(Qt::yellow), 10},
        {ui->checkBoxAx, QColor(Qt::cyan), 11},
        {ui->checkBoxAy, QColor(Qt::green), 11},
        {ui->checkBoxAz, QColor(Qt::blue), 11},
    };
    // Every box starts from the roll box's palette. Text, window and base all take the curve's
    // colour, and checkBoxChanged later fades only the base.
    const QPalette base = ui->checkBoxRoll->palette();
    for (const auto &b : boxes) {
        QPalette palette = base;
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Window, QPalette::Base})
            palette.setBrush(role, QBrush(b.colour, Qt::SolidPattern));
        // The acceleration boxes use 11 points, the others 10.
        b.box->setFont(QFont(QStringLiteral("Open Sans"), b.pointSize, QFont::Normal, false));
        b.box->setPalette(palette);
        if (m_fusion)
            b.box->setStyle(m_fusion);
    }
}

// QBitArray's testBit and setBit need an index below its size. An empty array is widened here to
// 16 bits, while one already holding at least 11 bits is left as it is.
void DialogChart::keepFlagBits()
{
    // The boxes write their bits; an array too short for them is widened to
    // the 16 bits that are stored rather than written past its end.
    if (DataDisplayFlag.size() < CurveBitCount)
        DataDisplayFlag.resize(16);
}

void DialogChart::setupCheckBoxes()
{
    keepFlagBits();
    QCheckBox *const boxes[CurveBitCount] = {
        ui->checkBoxRoll, ui->checkBoxPitch, ui->checkBoxYaw, ui->checkBoxRrate, ui->checkBoxPrate, ui->checkBoxYrate,
        ui->checkBoxHeave, ui->checkBoxHvVel, ui->checkBoxAx, ui->checkBoxAy, ui->checkBoxAz};
    for (int bit = 0; bit < CurveBitCount; ++bit)
        boxes[bit]->setChecked(DataDisplayFlag.testBit(bit));
}

void DialogChart::checkBoxChanged(int bit, QCheckBox *box, int state)
{
    keepFlagBits();
    // A partially checked state counts as unchecked.
    const bool checked = state == Qt::Checked;
    DataDisplayFlag.setBit(bit, checked);
    // When the box is checked again, the curve's next point starts after a gap.
    if (!checked)
        breakCurves(box);

    // An unchecked curve's box keeps its colour but fades.
    QPalette palette = box->palette();
    QColor colour = palette.color(QPalette::Base);
    // Checked restores full alpha on the colour setupLabels gave the base; unchecked leaves it at
    // 20%.
    colour.setAlphaF(checked ? 1.0f : 0.2f);
    palette.setBrush(QPalette::Base, QBrush(colour, Qt::SolidPattern));
    box->setPalette(palette);
}

// The on_<object>_<signal> names let setupUi connect these slots by name.
void DialogChart::on_checkBoxRoll_stateChanged(int state) { checkBoxChanged(BitRoll, ui->checkBoxRoll, state); }
void DialogChart::on_checkBoxPitch_stateChanged(int state) { checkBoxChanged(BitPitch, ui->checkBoxPitch, state); }
void DialogChart::on_checkBoxYaw_stateChanged(int state) { checkBoxChanged(BitYaw, ui->checkBoxYaw, state); }
void DialogChart::on_checkBoxHeave_stateChanged(int state) { checkBoxChanged(BitHeave, ui->checkBoxHeave, state); }
void DialogChart::on_checkBoxHvVel_stateChanged(int state)
{
    checkBoxChanged(BitHeaveVelocity, ui->checkBoxHvVel, state);
}
void DialogChart::on_checkBoxAx_stateChanged(int state) { checkBoxChanged(BitAx, ui->checkBoxAx, state); }
void DialogChart::on_checkBoxAy_stateChanged(int state) { checkBoxChanged(BitAy, ui->checkBoxAy, state); }
void DialogChart::on_checkBoxAz_stateChanged(int state) { checkBoxChanged(BitAz, ui->checkBoxAz, state); }
void DialogChart::on_checkBoxRrate_stateChanged(int state) { checkBoxChanged(BitRollRate, ui->checkBoxRrate, state); }
void DialogChart::on_checkBoxPrate_stateChanged(int state)
{
    checkBoxChanged(BitPitchRate, ui->checkBoxPrate, state);
}
void DialogChart::on_checkBoxYrate_stateChanged(int state) { checkBoxChanged(BitYawRate, ui->checkBoxYrate, state); }

// A curve whose recording stops (its box unchecked, the window closed) goes on
// after a gap: its last point before is not joined to its first point after.
void DialogChart::breakCurves(const QCheckBox *box)
{
    // A null box marks every curve in all four charts; otherwise only the curve that owns that box
    // is marked.
    for (Chart *chart : {&m_accChart, &m_heaveChart, &m_angChart, &m_angRateChart}) {
        for (int i = 0; i < chart->curveCount; ++i) {
            if (!box || chart->curves[i].box == box)
                chart->curves[i].gapPending = true;
        }
    }
}

void DialogChart::setActiveStatus(bool active)
{
    // While inactive, plotSample drops every sample.
    activeStatus = active;
    // Opened again, the charts start with their first value ranges, whatever
    // an earlier run's outliers grew them to.
    if (active) {
        for (Chart *chart : {&m_accChart, &m_heaveChart, &m_angChart, &m_angRateChart})
            chart->plot->yAxis->setRange(chart->initialLower, chart->initialUpper);
    }
    breakCurves();
    // Only the acceleration and angle plots lose their points here; the rate and heave plots keep
    // theirs. No chart's start time is reset, so times keep counting from each chart's first
    // sample.
    for (ZoomWindowPlot *plot : {ui->linearDataPlot, ui->angularDataPlot}) {
        for (int i = 0; i < plot->graphCount(); ++i)
            plot->graph(i)->data()->clear();
    }
}

void DialogChart::RealtimeAccDataPlot(OutputDataType sample)
{
    plotSample(m_accChart, sample);
}

void DialogChart::RealtimeHeaveDataPlot(OutputDataType sample)
{
    plotSample(m_heaveChart, sample);
}

void DialogChart::RealtimeAngDataPlot(OutputDataType sample)
{
    plotSample(m_angChart, sample);
}

void DialogChart::RealtimeAngRateDataPlot(OutputDataType sample)
{
    plotSample(m_angRateChart, sample);
}

// Maps protocol flag bits to field positions. Byte 0 holds roll through heave velocity from its
// top bit down, and byte 1's top three bits hold AccX to AccZ; only these two bytes are read.
// dataFlg[0] = 0x80 alone gives 1u << Roll.
quint32 DialogChart::fieldsOf(const uint8_t dataFlg[4])
{
    static const struct
    {
        int byte;
        uint8_t bit;
        int field;
    } bits[] = {
        {0, 0x80, OutputDataType::Roll},    {0, 0x40, OutputDataType::Pitch},     {0, 0x20, OutputDataType::Yaw},
        {0, 0x10, OutputDataType::RollRate}, {0, 0x08, OutputDataType::PitchRate}, {0, 0x04, OutputDataType::YawRate},
        {0, 0x02, OutputDataType::Heave},   {0, 0x01, OutputDataType::HeaveVelocity},
        {1, 0x80, OutputDataType::AccX},    {1, 0x40, OutputDataType::AccY},      {1, 0x20, OutputDataType::AccZ},
    };
    quint32 fields = 0;
    for (const auto &b : bits)
        if (dataFlg[b.byte] & b.bit)
            fields |= 1u << b.field;
    return fields;
}

void DialogChart::setCarriedFields(quint32 fields)
{
    // An unchanged set costs nothing. Since m_carriedFields starts with every bit set, the
    // tooltips stay untouched until a set other than that arrives.
    if (fields == m_carriedFields)
        return;
    m_carriedFields = fields;
    for (Chart *chart : {&m_accChart, &m_heaveChart, &m_angChart, &m_angRateChart}) {
        for (int i = 0; i < chart->curveCount; ++i) {
            const Curve &curve = chart->curves[i];
            // An empty tooltip means the field is carried.
            curve.box->setToolTip((fields & (1u << curve.field))
                                      ? QString()
                                      : tr("Not in the sensor's output: the curve ends at its last value received"));
        }
    }
}

void DialogChart::plotSample(Chart &chart, const OutputDataType &sample)
{
    // A field the output does not carry has no value to draw: its curve
    // stops, and goes on after a gap once the field is carried again.
    bool anyDrawn = false;
    // First pass: checked curves whose field is not carried are marked to resume after a gap.
    // anyDrawn records whether any checked curve can be drawn at all.
    for (int i = 0; i < chart.curveCount; ++i) {
        Curve &curve = chart.curves[i];
        if (!curve.box->isChecked())
            continue;
        if (m_carriedFields & (1u << curve.field))
            anyDrawn = true;
        else
            curve.gapPending = true;
    }
    // With nothing to draw, the sample starts no clock, trims nothing and schedules no replot.
    if (!anyDrawn || !activeStatus)
        return;

    // Each chart counts its time from its own first recorded sample.
    const qint64 now = currentMSecsSinceEpoch();
    // -1 means unset, so the clock starts at the first sample this chart actually draws.
    if (chart.startMsSinceEpoch < 0)
        chart.startMsSinceEpoch = now;
    const qint64 elapsed = now - chart.startMsSinceEpoch;
    // A float holds the elapsed milliseconds exactly only up to 16777216 ms, about 4.7 hours. Past
    // that, these keys round to steps of 2 ms or more.
    const double t = chart.doublePrecisionKey ? elapsed / 1000.0
                                              : static_cast<double>(static_cast<float>(elapsed) / 1000.0f);

    ZoomWindowPlot *plot = chart.plot;

    // Old points go once a curve is long enough, so memory stays bounded.
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph *graph = plot->graph(i);
        // Points are trimmed only once a graph holds 1024 and t passes the 300 s window. At t =
        // 400, every point before 100 is removed.
        if (graph->dataCount() >= 1024 && t > m_dataWindow)
            graph->data()->removeBefore(t - m_dataWindow);
    }

    // Once t passes the time zoom window's upper end, the window moves on. With an upper end of
    // 600, it becomes 300 to 1200.
    const float windowUpper = static_cast<float>(plot->zoomWindow(plot->xAxis).upper);
    if (t > windowUpper)
        plot->setZoomWindow(plot->xAxis, windowUpper - m_dataWindow, windowUpper + m_zoomUpperInit,
                            QStringLiteral("time"));

    for (int i = 0; i < chart.curveCount; ++i) {
        Curve &curve = chart.curves[i];
        if (!curve.box->isChecked() || !(m_carriedFields & (1u << curve.field)))
            continue;
        // Reads the value at the curve's field position in the sample.
        const float v = sample[curve.field].toFloat();
        QCPGraph *graph = plot->graph(i);
        // The NaN point takes the midpoint key: with a last point at 10.0 and t 12.0, it goes at
        // 11.0. A graph with no points needs no gap.
        if (curve.gapPending && !graph->data()->isEmpty()) {
            // The chart library breaks a line at a point without a value; it
            // lies between the two stretches, so that it keeps a pixel of its own.
            const double last = (graph->data()->constEnd() - 1)->key;
            graph->addData((last + t) / 2.0, std::numeric_limits<double>::quiet_NaN());
        }
        // Cleared even when the graph was empty, so the next point does not start another gap.
        curve.gapPending = false;
        graph->addData(t, v);
        // The value axis only ever grows to take in new values.
        const QCPRange y = plot->yAxis->range();
        // A value at or past either edge pushes that edge to the value plus the curve's margin.
        // With a range of -1 to 1, v = 5 and margin 0.1, the axis becomes -1 to 5.1.
        if (v >= y.upper)
            plot->yAxis->setRange(y.lower >= v ? v - curve.margin : y.lower, v + curve.margin);
        else if (y.lower >= v)
            plot->yAxis->setRange(v - curve.margin, y.upper);
    }

    const QCPRange x = plot->xAxis->range();
    // When t reaches the right edge, the view slides to end at t and keeps its width, which is
    // rounded through float. With a range of 0 to 60 and t 60.2, the view becomes 0.2 to 60.2.
    if (t >= x.upper) {
        const double width = static_cast<float>(x.upper - x.lower);
        plot->xAxis->setRange(t - width, t);
    }

    chart.changed = true;
    // Only a sample that finds the timer idle starts it; later samples do not restart it, so
    // changed charts are replotted at most once per ReplotIntervalMs.
    if (!m_replotTimer.isActive())
        m_replotTimer.start(ReplotIntervalMs, Qt::CoarseTimer, this);
}

void DialogChart::timerEvent(QTimerEvent *event)
{
    // Timers other than the replot timer go to the base class.
    if (event->timerId() != m_replotTimer.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    // Stopped so it fires once; the next drawn sample starts it again.
    m_replotTimer.stop();
    for (Chart *chart : {&m_accChart, &m_heaveChart, &m_angChart, &m_angRateChart}) {
        // Redrawn now, shown by the next repaint of the window: the charts
        // reach the screen together rather than in a repaint each.
        if (chart->changed)
            chart->plot->replot(QCustomPlot::rpQueuedRefresh);
        chart->changed = false;
    }
}

void DialogChart::updateTheme(ChartTheme theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    const ThemeColours colours = themeColours(theme);
    QPalette palette = window()->palette();
    palette.setBrush(QPalette::Window, QBrush(colours.window, Qt::SolidPattern));
    palette.setBrush(QPalette::WindowText, QBrush(colours.windowText, Qt::SolidPattern));
    window()->setPalette(palette);
}

void DialogChart::reject()
{
    // Routed through close() so that closeEvent runs and stops recording, as the close button
    // does.
    close();
}

void DialogChart::closeEvent(QCloseEvent *event)
{
    // Stops recording, marks every curve to resume after a gap and clears the acceleration and
    // angle plots, then lets the window close.
    setActiveStatus(false);
    event->accept();
}
