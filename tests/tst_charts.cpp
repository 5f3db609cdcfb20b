// The chart dialog and the two instrument windows on the offscreen platform:
// samples into the right curves with their time keys, curve selection, the
// sliding time window and its memory bound, value-axis growth, themes and
// box colours, wheel-zoom limits, and the painted instruments.
#include "attitudemeter.h"
#include "common.h"
#include "dialogchart.h"
#include "ecompass.h"
#include "qcustomplotextras.h"

#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using PlotFunction = void (DialogChart::*)(OutputDataType);

// A chart dialog whose clock the test sets.
class ClockedChart : public DialogChart
{
public:
    static constexpr qint64 Epoch = 1700000000000;
    qint64 now = Epoch;

    void at(double seconds) { now = Epoch + std::llround(seconds * 1000.0); }

protected:
    qint64 currentMSecsSinceEpoch() const override { return now; }
};

// Bits 0..10 as the boxes Roll .. Az.
QBitArray flags(std::initializer_list<int> bits)
{
    QBitArray a(16);
    for (int b : bits)
        a.setBit(b);
    return a;
}

QBitArray allCurves()
{
    return flags({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

std::unique_ptr<ClockedChart> makeChart(const QBitArray &selection, bool active = true)
{
    auto chart = std::make_unique<ClockedChart>();
    chart->DataDisplayFlag = selection;
    chart->SetupPlot();
    if (active)
        chart->setActiveStatus(true);
    return chart;
}

// Every field i holds the text of base + i.
OutputDataType sampleOf(double base)
{
    OutputDataType s;
    for (int i = 0; i < OutputDataType::Size; ++i)
        s[i] = QString::number(base + i);
    return s;
}

OutputDataType oneField(int field, const QString &value)
{
    OutputDataType s;
    s[field] = value;
    return s;
}

QCustomPlot *plot(const DialogChart &chart, const char *name)
{
    auto *p = chart.findChild<QCustomPlot *>(QLatin1String(name));
    Q_ASSERT(p);
    return p;
}

QCheckBox *box(const DialogChart &chart, const char *name)
{
    auto *b = chart.findChild<QCheckBox *>(QLatin1String(name));
    Q_ASSERT(b);
    return b;
}

QList<QCPGraphData> points(QCustomPlot *p, int graph)
{
    QList<QCPGraphData> out;
    for (auto it = p->graph(graph)->data()->constBegin(); it != p->graph(graph)->data()->constEnd(); ++it)
        out << *it;
    return out;
}

const char *const PlotNames[] = {"linearDataPlot", "linearAccDataPlot", "angularDataPlot", "angularRateDataPlot"};

int totalPoints(const DialogChart &chart)
{
    int n = 0;
    for (const char *name : PlotNames) {
        QCustomPlot *p = plot(chart, name);
        for (int g = 0; g < p->graphCount(); ++g)
            n += p->graph(g)->dataCount();
    }
    return n;
}

// Logical dial units of a 400 x 400 instrument window to its pixels.
QPoint dialPixel(QPointF logical, QSize size = QSize(400, 400))
{
    const double scale = std::min(size.width(), size.height()) / 225.0;
    return QPoint(int(size.width() / 2.0 + logical.x() * scale), int(size.height() / 2.0 + logical.y() * scale));
}

// The window's picture drawn over an image of the colour under.
QImage paint(RasterWindow &window, qreal ratio = 1.0, const QColor &under = Qt::white)
{
    QImage image(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(under);
    QPainter painter(&image);
    window.drawPicture(&painter);
    painter.end();
    return image;
}

bool groundAt(const QImage &image, QPointF logical)
{
    const QColor c = image.pixelColor(dialPixel(logical, image.size()));
    return c.red() > c.blue();
}

bool greenAt(const QImage &image, QPointF logical)
{
    const QColor c = image.pixelColor(dialPixel(logical));
    return c.green() > c.red() + 20 && c.green() > c.blue() + 20;
}

bool redAt(const QImage &image, QPointF logical)
{
    const QColor c = image.pixelColor(dialPixel(logical));
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

// The largest difference of one colour channel between two pictures of one
// size, and where it is.
int largestDifference(const QImage &a, const QImage &b, QPoint *where)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            if (d > largest) {
                largest = d;
                *where = QPoint(col, row);
            }
        }
    }
    return largest;
}

// A window that counts its paints.
class CountingMeter : public AttitudeMeter
{
public:
    int renders = 0;
    void render(QPainter *p) override
    {
        ++renders;
        AttitudeMeter::render(p);
    }
};

} // namespace

Q_DECLARE_METATYPE(PlotFunction)
Q_DECLARE_METATYPE(QCPRange)

namespace QTest {
template <>
char *toString(const QCPRange &range)
{
    return qstrdup(QByteArray::number(range.lower, 'g', 12) + " .. " + QByteArray::number(range.upper, 'g', 12));
}
} // namespace QTest

class TestCharts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sampleLandsInItsCurve_data();
    void sampleLandsInItsCurve();
    void curveSelection();
    void curvesContinueWithAGap_data();
    void curvesContinueWithAGap();
    void activation();
    void escapeClosesTheWindow();
    void replotsOncePerIntervalOnlyChanged();
    void replotShortcutsKeepTheLook();
    void chartsRepaintInOnePass();
    void trimAtThreshold_data();
    void trimAtThreshold();
    void longRunStaysBounded();
    void timeWindowSlidesAndScrolls_data();
    void timeWindowSlidesAndScrolls();
    void valueAxisGrows_data();
    void valueAxisGrows();
    void valueAxisFitsTheSpanShown();
    void reopenedChartsStartWithFirstRanges();
    void themes_data();
    void themes();
    void themeAppliedOncePerChange();
    void boxColours();
    void zoomWindowRule_data();
    void zoomWindowRule();
    void wheelZoomHeldInsideWindow();
    void attitudePicture_data();
    void attitudePicture();
    void compassPicture_data();
    void compassPicture();
    void compassNumberStaysOnTheDial();
    void arcAnglesOfAnyValue_data();
    void arcAnglesOfAnyValue();
    void cachedPictureEqualsDirect_data();
    void cachedPictureEqualsDirect();
    void instrumentWindowsPaintWhileShown();
    void staleInstrumentsLookGrey_data();
    void staleInstrumentsLookGrey();
};

void TestCharts::sampleLandsInItsCurve_data()
{
    QTest::addColumn<PlotFunction>("function");
    QTest::addColumn<QString>("plotName");
    QTest::addColumn<int>("graph");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("doubleKey");

    const struct
    {
        const char *row;
        PlotFunction function;
        const char *plotName;
        int graph;
        int field;
        bool doubleKey;
    } rows[] = {
        {"roll", &DialogChart::RealtimeAngDataPlot, "angularDataPlot", 0, 0, false},
        {"pitch", &DialogChart::RealtimeAngDataPlot, "angularDataPlot", 1, 1, false},
        {"yaw", &DialogChart::RealtimeAngDataPlot, "angularDataPlot", 2, 2, false},
        {"roll rate", &DialogChart::RealtimeAngRateDataPlot, "angularRateDataPlot", 0, 3, false},
        {"pitch rate", &DialogChart::RealtimeAngRateDataPlot, "angularRateDataPlot", 1, 4, false},
        {"yaw rate", &DialogChart::RealtimeAngRateDataPlot, "angularRateDataPlot", 2, 5, false},
        {"heave", &DialogChart::RealtimeHeaveDataPlot, "linearAccDataPlot", 0, 11, false},
        {"heave velocity", &DialogChart::RealtimeHeaveDataPlot, "linearAccDataPlot", 1, 14, false},
        {"ax", &DialogChart::RealtimeAccDataPlot, "linearDataPlot", 0, 15, true},
        {"ay", &DialogChart::RealtimeAccDataPlot, "linearDataPlot", 1, 16, true},
        {"az", &DialogChart::RealtimeAccDataPlot, "linearDataPlot", 2, 17, true},
    };
    for (const auto &r : rows)
        QTest::newRow(r.row) << r.function << QString::fromLatin1(r.plotName) << r.graph << r.field << r.doubleKey;
}

// Each sample function fills its own chart only; the keys count from the
// chart's first sample; text that is no number is plotted as 0.
void TestCharts::sampleLandsInItsCurve()
{
    QFETCH(PlotFunction, function);
    QFETCH(QString, plotName);
    QFETCH(int, graph);
    QFETCH(int, field);
    QFETCH(bool, doubleKey);

    auto chart = makeChart(allCurves());
    chart->at(10.0);
    (chart.get()->*function)(sampleOf(0.25));
    chart->at(10.0 + 123.457);
    (chart.get()->*function)(sampleOf(1.25));
    chart->at(10.0 + 124.0);
    OutputDataType garbage = sampleOf(2.25);
    garbage[field] = QStringLiteral("n/a");
    (chart.get()->*function)(garbage);

    QCustomPlot *p = plot(*chart, plotName.toLatin1().constData());
    const QList<QCPGraphData> got = points(p, graph);
    QCOMPARE(got.size(), 3);
    const double key = doubleKey ? 123.457 : double(123457.0f / 1000.0f);
    QCOMPARE(got[0].key, 0.0);
    QCOMPARE(got[1].key, key);
    QCOMPARE(got[2].key, 124.0);
    QCOMPARE(got[0].value, double(float(0.25 + field)));
    QCOMPARE(got[1].value, double(float(1.25 + field)));
    QCOMPARE(got[2].value, 0.0);
    QCOMPARE(totalPoints(*chart), 3 * p->graphCount());
}

// Only checked curves record; a chart with no checked box does nothing, not
// even start its clock; the boxes write the selection bits.
void TestCharts::curveSelection()
{
    auto chart = makeChart(flags({2}));
    QCustomPlot *angles = plot(*chart, "angularDataPlot");
    QVERIFY(box(*chart, "checkBoxYaw")->isChecked());
    QVERIFY(!box(*chart, "checkBoxRoll")->isChecked());

    chart->at(5.0);
    chart->RealtimeAngDataPlot(sampleOf(0));
    chart->RealtimeAngRateDataPlot(sampleOf(0));
    QCOMPARE(angles->graph(0)->dataCount(), 0);
    QCOMPARE(angles->graph(1)->dataCount(), 0);
    QCOMPARE(angles->graph(2)->dataCount(), 1);
    QCOMPARE(totalPoints(*chart), 1);

    // Roll on: its curve starts, yaw keeps its points, the rate chart's clock
    // starts only now.
    box(*chart, "checkBoxRoll")->setChecked(true);
    box(*chart, "checkBoxRrate")->setChecked(true);
    QCOMPARE(chart->DataDisplayFlag, flags({0, 2, 3}));
    chart->at(7.0);
    chart->RealtimeAngDataPlot(sampleOf(0));
    chart->RealtimeAngRateDataPlot(sampleOf(0));
    QCOMPARE(points(angles, 0).size(), 1);
    QCOMPARE(points(angles, 0).first().key, 2.0);
    QCOMPARE(points(angles, 2).size(), 2);
    QCOMPARE(points(plot(*chart, "angularRateDataPlot"), 0).first().key, 0.0);

    // Off and on again: the old points stay, the curve continues after a gap
    // (a point without a value between the two stretches).
    box(*chart, "checkBoxYaw")->setChecked(false);
    chart->at(8.0);
    chart->RealtimeAngDataPlot(sampleOf(0));
    QCOMPARE(points(angles, 2).size(), 2);
    box(*chart, "checkBoxYaw")->setChecked(true);
    chart->at(9.0);
    chart->RealtimeAngDataPlot(sampleOf(0));
    const QList<QCPGraphData> yaw = points(angles, 2);
    QCOMPARE(yaw.size(), 4);
    QVERIFY(std::isnan(yaw.at(2).value));
    QCOMPARE(yaw.at(3).key, 4.0);
    QCOMPARE(chart->DataDisplayFlag, flags({0, 2, 3}));
}

void TestCharts::curvesContinueWithAGap_data()
{
    QTest::addColumn<PlotFunction>("function");
    QTest::addColumn<QString>("plotName");
    QTest::addColumn<int>("graph");
    QTest::addColumn<int>("field");
    // Paused by its box; empty: by closing the window; "stream": the sensor's
    // data stopped while the window stayed open; "not carried": the output's
    // layout left the field out for a while (its sample still holding the
    // field's last value).
    QTest::addColumn<QString>("boxName");

    // Closing clears the acceleration and angle curves, so only the heave and
    // rate curves can join across a closed window.
    QTest::newRow("heave, window closed") << &DialogChart::RealtimeHeaveDataPlot << "linearAccDataPlot" << 0 << 11
                                          << QString();
    QTest::newRow("heave velocity, window closed")
        << &DialogChart::RealtimeHeaveDataPlot << "linearAccDataPlot" << 1 << 14 << QString();
    QTest::newRow("yaw rate, window closed") << &DialogChart::RealtimeAngRateDataPlot << "angularRateDataPlot" << 2
                                             << 5 << QString();
    QTest::newRow("heave, box off") << &DialogChart::RealtimeHeaveDataPlot << "linearAccDataPlot" << 0 << 11
                                    << "checkBoxHeave";
    QTest::newRow("roll, box off") << &DialogChart::RealtimeAngDataPlot << "angularDataPlot" << 0 << 0
                                   << "checkBoxRoll";
    QTest::newRow("az, box off") << &DialogChart::RealtimeAccDataPlot << "linearDataPlot" << 2 << 17 << "checkBoxAz";
    QTest::newRow("roll, not carried") << &DialogChart::RealtimeAngDataPlot << "angularDataPlot" << 0 << 0
                                       << "not carried";
    QTest::newRow("ay, not carried") << &DialogChart::RealtimeAccDataPlot << "linearDataPlot" << 1 << 16
                                     << "not carried";
    QTest::newRow("heave velocity, not carried")
        << &DialogChart::RealtimeHeaveDataPlot << "linearAccDataPlot" << 1 << 14 << "not carried";
    QTest::newRow("pitch, stream stopped") << &DialogChart::RealtimeAngDataPlot << "angularDataPlot" << 1 << 1
                                           << "stream";
    QTest::newRow("heave, stream stopped") << &DialogChart::RealtimeHeaveDataPlot << "linearAccDataPlot" << 0 << 11
                                           << "stream";
}

// A curve whose recording pauses for 30 s while the sensor swings from +1 to
// -1 continues after a gap: as drawn, nothing of it lies in the paused time.
void TestCharts::curvesContinueWithAGap()
{
    QFETCH(PlotFunction, function);
    QFETCH(QString, plotName);
    QFETCH(int, graph);
    QFETCH(int, field);
    QFETCH(QString, boxName);

    auto chart = makeChart(allCurves());
    const auto feed = [&](double from, double value) {
        for (int i = 0; i <= 20; ++i) {
            chart->at(from + i * 0.5);
            (chart.get()->*function)(oneField(field, QString::number(value)));
        }
    };
    feed(0.0, 1.0);
    if (boxName.isEmpty()) {
        chart->close();
        chart->setActiveStatus(true);
    } else if (boxName == QLatin1String("stream")) {
        chart->streamStopped();
    } else if (boxName == QLatin1String("not carried")) {
        chart->setCarriedFields(~(1u << field));
        for (double t : {20.0, 25.0, 30.0}) {
            chart->at(t);
            (chart.get()->*function)(oneField(field, QStringLiteral("1")));
        }
        chart->setCarriedFields(~0u);
    } else {
        box(*chart, qPrintable(boxName))->setChecked(false);
        chart->at(25.0);
        (chart.get()->*function)(oneField(field, QStringLiteral("0")));
        box(*chart, qPrintable(boxName))->setChecked(true);
    }
    feed(40.0, -1.0);

    QCustomPlot *p = plot(*chart, plotName.toLatin1().constData());
    // Opened again, the chart starts with its first value range: fitted to
    // what it shows, both stretches are in view.
    if (boxName.isEmpty())
        p->findChild<QAction *>(QStringLiteral("actionFitValueAxis"))->trigger();
    const QList<QCPGraphData> got = points(p, graph);
    QCOMPARE(got.size(), 21 + 1 + 21);
    QCOMPARE(got.at(20).key, 10.0);
    QVERIFY(std::isnan(got.at(21).value));
    QCOMPARE(got.at(22).key, 40.0);

    // The curve's own pixels: the chart drawn with it and without it.
    const auto drawn = [p](bool withCurve, int graph) {
        p->graph(graph)->setVisible(withCurve);
        const QImage image = p->toPixmap(600, 300).toImage();
        p->graph(graph)->setVisible(true);
        return image;
    };
    const QImage with = drawn(true, graph), without = drawn(false, graph);
    const auto curvePixels = [&](double fromKey, double toKey) {
        int n = 0;
        const int x0 = int(p->xAxis->coordToPixel(fromKey)), x1 = int(p->xAxis->coordToPixel(toKey));
        for (int x = x0; x <= x1; ++x)
            for (int y = 0; y < with.height(); ++y)
                n += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
        return n;
    };
    QVERIFY(curvePixels(2.0, 8.0) > 0);
    QVERIFY(curvePixels(42.0, 48.0) > 0);
    QCOMPARE(curvePixels(12.0, 38.0), 0);
}

// Closed, the charts ignore samples; opening and closing clear the
// acceleration and angle curves, the heave and rate curves keep theirs.
// Samples redraw their charts together, once per interval however many
// arrived, and a chart that took no sample (no curve checked) is not redrawn.
void TestCharts::replotsOncePerIntervalOnlyChanged()
{
    auto chart = makeChart(flags({0, 8}));
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    QTest::qWait(2 * DialogChart::ReplotIntervalMs); // the replots of showing the window
    QList<std::shared_ptr<QSignalSpy>> replots;
    for (const char *name : PlotNames)
        replots << std::make_shared<QSignalSpy>(plot(*chart, name), &QCustomPlot::afterReplot);

    for (int i = 0; i < 5; ++i) {
        chart->at(1.0 + i * 0.05);
        chart->RealtimeHeaveDataPlot(sampleOf(i));
        chart->RealtimeAccDataPlot(sampleOf(i));
        chart->RealtimeAngDataPlot(sampleOf(i));
        chart->RealtimeAngRateDataPlot(sampleOf(i));
    }
    QVERIFY(chart->hasPendingReplot());
    QCOMPARE(replots.at(2)->count(), 0);
    QTRY_VERIFY(!chart->hasPendingReplot());
    QTest::qWait(2 * DialogChart::ReplotIntervalMs);
    // linearDataPlot (Ax), linearAccDataPlot (heave), angularDataPlot (roll), angularRateDataPlot (rates)
    QCOMPARE(replots.at(0)->count(), 1);
    QCOMPARE(replots.at(1)->count(), 0);
    QCOMPARE(replots.at(2)->count(), 1);
    QCOMPARE(replots.at(3)->count(), 0);
    QCOMPARE(points(plot(*chart, "angularDataPlot"), 0).size(), 5);

    // Nothing new, nothing redrawn.
    QTest::qWait(3 * DialogChart::ReplotIntervalMs);
    QCOMPARE(replots.at(2)->count(), 1);
}

// The charts leave their hidden legend empty and draw the overlay into the
// same buffer as the rest; what they show is the same as with the library's
// defaults.
void TestCharts::replotShortcutsKeepTheLook()
{
    auto chart = makeChart(allCurves());
    chart->resize(900, 600);
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    for (int i = 0; i < 200; ++i) {
        chart->at(i * 0.05);
        const OutputDataType s = sampleOf(std::sin(i * 0.1) * 10.0);
        chart->RealtimeHeaveDataPlot(s);
        chart->RealtimeAccDataPlot(s);
        chart->RealtimeAngDataPlot(s);
        chart->RealtimeAngRateDataPlot(s);
    }
    auto grabAll = [&] {
        QList<QImage> images;
        for (const char *name : PlotNames) {
            QCustomPlot *p = plot(*chart, name);
            p->replot(QCustomPlot::rpImmediateRefresh);
            images << p->grab().toImage();
        }
        return images;
    };
    const QList<QImage> shortcut = grabAll();
    for (const char *name : PlotNames) {
        QCustomPlot *p = plot(*chart, name);
        QCOMPARE(p->legend->itemCount(), 0);
        QCOMPARE(p->layer(QStringLiteral("overlay"))->mode(), QCPLayer::lmLogical);
        for (int g = 0; g < p->graphCount(); ++g)
            p->graph(g)->addToLegend();
        p->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);
    }
    const QList<QImage> defaults = grabAll();
    for (int i = 0; i < shortcut.size(); ++i)
        QVERIFY2(shortcut.at(i) == defaults.at(i), PlotNames[i]);
}

// The charts that took samples redraw together and reach the screen in one
// repaint of the window, not one each.
void TestCharts::chartsRepaintInOnePass()
{
    auto chart = makeChart(allCurves());
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    QTest::qWait(2 * DialogChart::ReplotIntervalMs);

    struct Passes : QObject
    {
        int updates = 0;
        int paints = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            updates += e->type() == QEvent::UpdateRequest && o->isWidgetType();
            paints += e->type() == QEvent::Paint && qobject_cast<QCustomPlot *>(o) != nullptr;
            return false;
        }
    } passes;
    qApp->installEventFilter(&passes);
    chart->at(1.0);
    chart->RealtimeHeaveDataPlot(sampleOf(1));
    chart->RealtimeAccDataPlot(sampleOf(1));
    chart->RealtimeAngDataPlot(sampleOf(1));
    chart->RealtimeAngRateDataPlot(sampleOf(1));
    QTRY_COMPARE(passes.paints, 4);
    QTest::qWait(DialogChart::ReplotIntervalMs);
    qApp->removeEventFilter(&passes);
    QCOMPARE(passes.paints, 4);
    QCOMPARE(passes.updates, 1);
}

void TestCharts::activation()
{
    auto chart = makeChart(allCurves(), false);
    const auto feedAll = [&chart] {
        chart->RealtimeHeaveDataPlot(sampleOf(0));
        chart->RealtimeAccDataPlot(sampleOf(0));
        chart->RealtimeAngDataPlot(sampleOf(0));
        chart->RealtimeAngRateDataPlot(sampleOf(0));
    };
    feedAll();
    QCOMPARE(totalPoints(*chart), 0);

    chart->setActiveStatus(true);
    chart->at(20.0);
    feedAll();
    chart->at(21.0);
    feedAll();
    QCOMPARE(totalPoints(*chart), 22);

    chart->close();
    QVERIFY(!chart->activeStatus);
    feedAll();
    QCOMPARE(plot(*chart, "linearDataPlot")->graph(0)->dataCount(), 0);
    QCOMPARE(plot(*chart, "angularDataPlot")->graph(0)->dataCount(), 0);
    QCOMPARE(plot(*chart, "linearAccDataPlot")->graph(0)->dataCount(), 2);
    QCOMPARE(plot(*chart, "angularRateDataPlot")->graph(0)->dataCount(), 2);

    // The clocks run on from the first start.
    chart->setActiveStatus(true);
    chart->at(30.0);
    feedAll();
    QCOMPARE(points(plot(*chart, "angularDataPlot"), 0).first().key, 10.0);
    QCOMPARE(points(plot(*chart, "linearAccDataPlot"), 0).last().key, 10.0);
}

// Escape closes the window as its close button does: recording stops, and
// the acceleration and angle curves are cleared.
void TestCharts::escapeClosesTheWindow()
{
    auto chart = makeChart(allCurves(), false);
    chart->show();
    chart->setActiveStatus(true);
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    chart->at(1.0);
    chart->RealtimeAngDataPlot(sampleOf(0));
    QTest::keyClick(chart.get(), Qt::Key_Escape);
    QVERIFY(!chart->isVisible());
    QVERIFY(!chart->activeStatus);
    QCOMPARE(plot(*chart, "angularDataPlot")->graph(0)->dataCount(), 0);
}

void TestCharts::trimAtThreshold_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("left");

    // The held points have keys 0, 0.1, 0.2, ...; key < 100 is the first 1000.
    QTest::newRow("1023 points are not trimmed") << 1023 << 400.0 << 1024;
    QTest::newRow("1024 points lose what is older than 300 s") << 1024 << 400.0 << 25;
    QTest::newRow("not before 300 s") << 1024 << 300.0 << 1025;
}

void TestCharts::trimAtThreshold()
{
    QFETCH(int, held);
    QFETCH(double, t);
    QFETCH(int, left);

    auto chart = makeChart(flags({0}));
    chart->at(0);
    chart->RealtimeAngDataPlot(sampleOf(0));
    QCustomPlot *angles = plot(*chart, "angularDataPlot");
    // An unchecked curve is trimmed too.
    for (int g : {0, 1}) {
        angles->graph(g)->data()->clear();
        for (int i = 0; i < held; ++i)
            angles->graph(g)->addData(i * 0.1, 1.0);
    }
    chart->at(t);
    chart->RealtimeAngDataPlot(sampleOf(0));
    QCOMPARE(angles->graph(0)->dataCount(), left);
    QCOMPARE(angles->graph(1)->dataCount(), left - 1);
    if (left < held)
        QVERIFY(points(angles, 0).first().key >= t - 300.0);
}

// Twenty samples a second for half an hour: every curve keeps at most the
// last 300 s and the bytes it holds stay bounded.
void TestCharts::longRunStaysBounded()
{
    auto chart = makeChart(allCurves());
    int most = 0;
    for (int i = 0; i <= 20 * 1800; ++i) {
        chart->at(i * 0.05);
        const OutputDataType s = sampleOf(std::sin(i * 0.01));
        chart->RealtimeHeaveDataPlot(s);
        chart->RealtimeAccDataPlot(s);
        chart->RealtimeAngDataPlot(s);
        chart->RealtimeAngRateDataPlot(s);
        most = std::max(most, plot(*chart, "linearDataPlot")->graph(0)->dataCount());
    }
    QCOMPARE(most, 20 * 300 + 1);
    for (const char *name : PlotNames) {
        QCustomPlot *p = plot(*chart, name);
        for (int g = 0; g < p->graphCount(); ++g) {
            QVERIFY(p->graph(g)->dataCount() <= 20 * 300 + 1);
            QVERIFY(points(p, g).first().key >= 1800.0 - 300.0);
        }
        QCOMPARE(p->xAxis->range().upper, 1800.0);
    }
}

void TestCharts::timeWindowSlidesAndScrolls_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QCPRange>("xRange");
    QTest::addColumn<QCPRange>("zoomWindow");

    QTest::newRow("before the end") << QList<double>{0, 59.9} << QCPRange(0, 60) << QCPRange(0, 600);
    QTest::newRow("at the end") << QList<double>{0, 60} << QCPRange(0, 60) << QCPRange(0, 600);
    QTest::newRow("follows with its width") << QList<double>{0, 60, 61.5} << QCPRange(1.5, 61.5) << QCPRange(0, 600);
    QTest::newRow("window slides past 600 s") << QList<double>{0, 600.5} << QCPRange(540.5, 600.5)
                                              << QCPRange(300, 1200);
    QTest::newRow("and again past 1200 s") << QList<double>{0, 600.5, 1200, 1200.5} << QCPRange(1140.5, 1200.5)
                                           << QCPRange(900, 1800);
    QTest::newRow("one slide per sample after a long gap")
        << QList<double>{0, 3600, 3601} << QCPRange(3541, 3601) << QCPRange(900, 1800);
}

void TestCharts::timeWindowSlidesAndScrolls()
{
    QFETCH(QList<double>, times);
    QFETCH(QCPRange, xRange);
    QFETCH(QCPRange, zoomWindow);

    auto chart = makeChart(allCurves());
    for (double t : times) {
        chart->at(t);
        chart->RealtimeAngDataPlot(sampleOf(0));
        chart->RealtimeAccDataPlot(sampleOf(0));
    }
    for (const char *name : {"angularDataPlot", "linearDataPlot"}) {
        auto *p = static_cast<ZoomWindowPlot *>(plot(*chart, name));
        QCOMPARE(p->xAxis->range().lower, xRange.lower);
        QCOMPARE(p->xAxis->range().upper, xRange.upper);
        QCOMPARE(p->zoomWindow(p->xAxis), zoomWindow);
    }
}

void TestCharts::valueAxisGrows_data()
{
    QTest::addColumn<PlotFunction>("function");
    QTest::addColumn<QString>("plotName");
    QTest::addColumn<int>("field");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QCPRange>("yRange");

    QTest::newRow("roll above") << &DialogChart::RealtimeAngDataPlot << "angularDataPlot" << 0 << QList<double>{5}
                                << QCPRange(-1, 5.1);
    QTest::newRow("then below") << &DialogChart::RealtimeAngDataPlot << "angularDataPlot" << 0
                                << QList<double>{5, -3} << QCPRange(-3.1, 5.1);
    QTest::newRow("inside stays") << &DialogChart::RealtimeAngDataPlot << "angularDataPlot" << 1
                                  << QList<double>{0.5, -0.5} << QCPRange(-1, 1);
    QTest::newRow("never shrinks") << &DialogChart::RealtimeAngDataPlot << "angularDataPlot" << 2
                                   << QList<double>{400, 1} << QCPRange(-1, 400.1);
    QTest::newRow("rates by 1") << &DialogChart::RealtimeAngRateDataPlot << "angularRateDataPlot" << 4
                                << QList<double>{-2} << QCPRange(-3, 1);
    QTest::newRow("heave by 0.001") << &DialogChart::RealtimeHeaveDataPlot << "linearAccDataPlot" << 11
                                    << QList<double>{0.5} << QCPRange(-0.1, 0.501);
    QTest::newRow("heave velocity by 0.01") << &DialogChart::RealtimeHeaveDataPlot << "linearAccDataPlot" << 14
                                            << QList<double>{-0.5} << QCPRange(-0.51, 0.1);
    QTest::newRow("az by 0.1") << &DialogChart::RealtimeAccDataPlot << "linearDataPlot" << 17
                               << QList<double>{9.81} << QCPRange(-0.1, 9.91);
}

void TestCharts::valueAxisGrows()
{
    QFETCH(PlotFunction, function);
    QFETCH(QString, plotName);
    QFETCH(int, field);
    QFETCH(QList<double>, values);
    QFETCH(QCPRange, yRange);

    auto chart = makeChart(allCurves());
    for (double v : values)
        (chart.get()->*function)(oneField(field, QString::number(v)));
    const QCPRange got = plot(*chart, plotName.toLatin1().constData())->yAxis->range();
    QVERIFY2(std::abs(got.lower - yRange.lower) < 1e-5 && std::abs(got.upper - yRange.upper) < 1e-5,
             qPrintable(QStringLiteral("%1 .. %2").arg(got.lower).arg(got.upper)));
}

// After an outlier the value axis keeps its grown range; a double-click on a
// chart, or its context-menu entry, fits the axis to the points inside the
// time span shown, once the outlier has left it.
void TestCharts::valueAxisFitsTheSpanShown()
{
    auto chart = makeChart(allCurves());
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    const auto feed = [&chart](double seconds, const OutputDataType &sample) {
        chart->at(seconds);
        chart->RealtimeHeaveDataPlot(sample);
        chart->RealtimeAngDataPlot(sample);
    };
    OutputDataType normal;
    for (int i = 0; i < OutputDataType::Size; ++i)
        normal[i] = QStringLiteral("0.5");
    OutputDataType outlier = normal;
    outlier[OutputDataType::Roll] = QStringLiteral("1e30");
    outlier[OutputDataType::Heave] = QStringLiteral("-123456.789");

    feed(0.0, normal);
    feed(1.0, outlier);
    for (int t = 2; t <= 30; ++t)
        feed(t, normal);
    QCustomPlot *angles = plot(*chart, "angularDataPlot");
    QCustomPlot *heave = plot(*chart, "linearAccDataPlot");
    const auto near = [](const QCPRange &got, double lower, double upper) {
        return std::abs(got.lower - lower) <= 1e-6 * std::max(1.0, std::abs(lower))
               && std::abs(got.upper - upper) <= 1e-6 * std::max(1.0, std::abs(upper));
    };
    const auto rangeText = [](const QCPRange &r) { return QStringLiteral("%1 .. %2").arg(r.lower).arg(r.upper); };
    QVERIFY2(angles->yAxis->range().upper > 1e29, qPrintable(rangeText(angles->yAxis->range())));

    // The outlier is still in the span shown: a fit keeps it in.
    QTest::mouseDClick(angles, Qt::LeftButton, {}, angles->rect().center());
    QVERIFY2(near(angles->yAxis->range(), 0.4, 1e30 + 0.1), qPrintable(rangeText(angles->yAxis->range())));

    // The span has scrolled past it.
    for (int t = 31; t <= 70; ++t)
        feed(t, normal);
    QVERIFY(angles->xAxis->range().lower > 1.0);
    QTest::mouseDClick(angles, Qt::LeftButton, {}, angles->rect().center());
    QVERIFY2(near(angles->yAxis->range(), 0.4, 0.6), qPrintable(rangeText(angles->yAxis->range())));

    // The heave chart by its context-menu entry, with the span dragged back to
    // hold the outlier and then past it again.
    QAction *fit = heave->findChild<QAction *>(QStringLiteral("actionFitValueAxis"));
    QVERIFY(fit);
    QVERIFY(heave->actions().contains(fit));
    QCOMPARE(heave->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY2(heave->yAxis->range().lower < -123456.0, qPrintable(rangeText(heave->yAxis->range())));
    heave->xAxis->setRange(0.0, 20.0);
    fit->trigger();
    QVERIFY2(near(heave->yAxis->range(), -123456.789 - 0.01, 0.51), qPrintable(rangeText(heave->yAxis->range())));
    heave->xAxis->setRange(40.0, 60.0);
    fit->trigger();
    QVERIFY2(near(heave->yAxis->range(), 0.49, 0.51), qPrintable(rangeText(heave->yAxis->range())));

    // Nothing in the span: the axis stays as it is.
    heave->xAxis->setRange(500.0, 560.0);
    fit->trigger();
    QVERIFY2(near(heave->yAxis->range(), 0.49, 0.51), qPrintable(rangeText(heave->yAxis->range())));

    // New values grow the fitted range again.
    outlier[OutputDataType::Roll] = QStringLiteral("7");
    feed(71.0, outlier);
    QVERIFY2(near(angles->yAxis->range(), 0.4, 7.1), qPrintable(rangeText(angles->yAxis->range())));
}

// Closed and opened again, the charts start with the value ranges of their
// first opening, not those an outlier of the last run grew them to.
void TestCharts::reopenedChartsStartWithFirstRanges()
{
    auto chart = makeChart(allCurves());
    OutputDataType outlier;
    for (int i = 0; i < OutputDataType::Size; ++i)
        outlier[i] = QStringLiteral("-123456.789");
    chart->at(1.0);
    chart->RealtimeHeaveDataPlot(outlier);
    chart->RealtimeAccDataPlot(outlier);
    chart->RealtimeAngDataPlot(outlier);
    chart->RealtimeAngRateDataPlot(outlier);
    chart->close();
    chart->setActiveStatus(true);
    const struct
    {
        const char *name;
        QCPRange range;
    } first[] = {{"angularDataPlot", QCPRange(-1, 1)},
                 {"angularRateDataPlot", QCPRange(-1, 1)},
                 {"linearDataPlot", QCPRange(-0.1, 0.1)},
                 {"linearAccDataPlot", QCPRange(-0.1, 0.1)}};
    for (const auto &f : first) {
        const QCPRange got = plot(*chart, f.name)->yAxis->range();
        QVERIFY2(std::abs(got.lower - f.range.lower) < 1e-6 && std::abs(got.upper - f.range.upper) < 1e-6,
                 qPrintable(QStringLiteral("%1: %2 .. %3").arg(QLatin1String(f.name)).arg(got.lower).arg(got.upper)));
    }
}

void TestCharts::themes_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");

    QTest::newRow("Light after another") << 0 << QColor(0xf0f0f0) << QColor(0x404044);
    QTest::newRow("Dark") << 1 << QColor(0x121218) << QColor(0xd6d6d6);
    QTest::newRow("Blue Cerulean") << 2 << QColor(0x006286) << QColor(0xd6d6d6);
    QTest::newRow("Brown Sand") << 3 << QColor(0x9e8965) << QColor(0x404044);
    QTest::newRow("Blue NCS") << 4 << QColor(0x018bba) << QColor(0x404044);
    QTest::newRow("High Contrast") << 5 << QColor(0xffab03) << QColor(0x181818);
    QTest::newRow("Blue Icy") << 6 << QColor(0xcee7f0) << QColor(0x404044);
    QTest::newRow("unknown value") << 9 << QColor(0xf0f0f0) << QColor(0x404044);
}

void TestCharts::themes()
{
    QFETCH(int, theme);
    QFETCH(QColor, window);
    QFETCH(QColor, text);

    auto chart = makeChart(allCurves());
    chart->updateTheme(theme == ChartThemeDark ? ChartThemeBlueIcy : ChartThemeDark);
    chart->updateTheme(static_cast<ChartTheme>(theme));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(chart->palette().color(group, QPalette::Window), window);
        QCOMPARE(chart->palette().color(group, QPalette::WindowText), text);
    }
    // The curve boxes keep their own colours under every theme.
    QCOMPARE(box(*chart, "checkBoxRoll")->palette().color(QPalette::WindowText), QColor(0x800080));
}

// The same theme again changes nothing; a fresh dialog stands at "Light", so
// "Light" first leaves the platform's palette; an unknown theme is stored.
void TestCharts::themeAppliedOncePerChange()
{
    auto chart = makeChart(allCurves());
    const QPalette platform = chart->palette();
    chart->updateTheme(ChartThemeLight);
    QCOMPARE(chart->palette(), platform);

    struct PaletteChanges : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::PaletteChange;
            return false;
        }
    } changes;
    chart->installEventFilter(&changes);
    chart->updateTheme(ChartThemeBlueCerulean);
    chart->updateTheme(ChartThemeBlueCerulean);
    QCOMPARE(changes.count, 1);

    chart->updateTheme(static_cast<ChartTheme>(9));
    chart->updateTheme(static_cast<ChartTheme>(9));
    QCOMPARE(changes.count, 2);
    QCOMPARE(chart->palette().color(QPalette::Window), QColor(0xf0f0f0));
    chart->removeEventFilter(&changes);
    chart->updateTheme(ChartThemeDark);
    chart->updateTheme(ChartThemeLight);
    QCOMPARE(chart->palette().color(QPalette::Window), QColor(0xf0f0f0));
}

// Each box carries its curve's colour and font; unchecking fades its base.
void TestCharts::boxColours()
{
    auto chart = makeChart(flags({0}));
    const struct
    {
        const char *name;
        QColor colour;
        int points;
    } boxes[] = {
        {"checkBoxRoll", QColor(0x800080), 10},  {"checkBoxPitch", QColor(0xd2691e), 10},
        {"checkBoxYaw", QColor(0xff1493), 10},   {"checkBoxRrate", QColor(0x9400d3), 10},
        {"checkBoxPrate", QColor(0xda70d6), 10}, {"checkBoxYrate", QColor(0xff4500), 10},
        {"checkBoxHeave", QColor(0xff00ff), 10}, {"checkBoxHvVel", QColor(0xffff00), 10},
        {"checkBoxAx", QColor(0x00ffff), 11},    {"checkBoxAy", QColor(0x00ff00), 11},
        {"checkBoxAz", QColor(0x0000ff), 11},
    };
    for (const auto &b : boxes) {
        QCheckBox *cb = box(*chart, b.name);
        for (auto role : {QPalette::WindowText, QPalette::Window, QPalette::Base})
            QCOMPARE(cb->palette().color(role), b.colour);
        QCOMPARE(cb->font().family(), QStringLiteral("Open Sans"));
        QCOMPARE(cb->font().pointSize(), b.points);
    }

    // Graph colours follow the curve table ("green" for Ay, unlike its box).
    QCOMPARE(plot(*chart, "linearDataPlot")->graph(1)->pen().color(), QColor(0x008000));
    QCOMPARE(plot(*chart, "linearAccDataPlot")->graph(1)->pen().color(), QColor(0xffff00));
    QCOMPARE(plot(*chart, "angularRateDataPlot")->graph(2)->pen().color(), QColor(0xff4500));

    QCheckBox *roll = box(*chart, "checkBoxRoll");
    roll->setChecked(false);
    QCOMPARE(roll->palette().color(QPalette::Base).alphaF(), 0.2f);
    QCOMPARE(roll->palette().color(QPalette::Base).rgb(), QColor(0x800080).rgb());
    QCOMPARE(roll->palette().color(QPalette::WindowText), QColor(0x800080));
    roll->setChecked(true);
    QCOMPARE(roll->palette().color(QPalette::Base), QColor(0x800080));
}

void TestCharts::zoomWindowRule_data()
{
    QTest::addColumn<QCPRange>("scaled");
    QTest::addColumn<QCPRange>("window");
    QTest::addColumn<QCPRange>("kept");

    const QCPRange previous(-1, 1);
    QTest::newRow("inside") << QCPRange(-50, 50) << QCPRange(-360, 360) << QCPRange(-50, 50);
    QTest::newRow("clipped both ends") << QCPRange(-500, 400) << QCPRange(-360, 360) << QCPRange(-360, 360);
    QTest::newRow("clipped below") << QCPRange(-12, 3) << QCPRange(-10, 10) << QCPRange(-10, 3);
    QTest::newRow("reversed is sorted") << QCPRange(500, 600) << QCPRange(-360, 360) << QCPRange(360, 500);
    QTest::newRow("nothing left keeps the range") << QCPRange(360, 400) << QCPRange(-360, 360) << previous;
}

void TestCharts::zoomWindowRule()
{
    QFETCH(QCPRange, scaled);
    QFETCH(QCPRange, window);
    QFETCH(QCPRange, kept);
    QCOMPARE(holdInsideZoomWindow(scaled, window, QCPRange(-1, 1)), kept);
}

// The wheel zooms out no further than each axis' window; the values
// themselves may grow the range beyond it; bad windows are refused.
void TestCharts::wheelZoomHeldInsideWindow()
{
    auto chart = makeChart(allCurves());
    chart->resize(1000, 500);
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    auto *angles = static_cast<ZoomWindowPlot *>(plot(*chart, "angularDataPlot"));
    angles->replot(QCustomPlot::rpImmediateRefresh);

    const QPointF centre = angles->axisRect()->rect().center();
    QSignalSpy yChanges(angles->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged));
    const auto wheel = [&](int steps) {
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent e(centre, angles->mapToGlobal(centre), QPoint(), QPoint(0, steps > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(angles, &e);
        }
    };
    wheel(-40);
    QVERIFY(yChanges.size() >= 40);
    QCOMPARE(angles->yAxis->range(), QCPRange(-360, 360));
    QCOMPARE(angles->xAxis->range(), QCPRange(0, 600));
    wheel(3);
    QVERIFY(angles->yAxis->range().size() < 720);

    // Values outside the window still widen the range; the wheel then holds it.
    chart->RealtimeAngDataPlot(oneField(0, QStringLiteral("1000")));
    QVERIFY(angles->yAxis->range().upper > 1000);
    wheel(-1);
    QVERIFY(angles->yAxis->range().upper <= 360);

    // The heave chart has its own, narrower window; an axis never given one has -100 to 100.
    auto *heave = static_cast<ZoomWindowPlot *>(plot(*chart, "linearAccDataPlot"));
    QCOMPARE(heave->zoomWindow(heave->yAxis), QCPRange(-10, 10));
    QCOMPARE(heave->zoomWindow(heave->yAxis2), QCPRange(-100, 100));

    QVERIFY(!heave->setZoomWindow(heave->yAxis, 5, 5, QStringLiteral("empty")));
    QVERIFY(!heave->setZoomWindow(heave->yAxis, -INFINITY, 5, QStringLiteral("infinite")));
    QCOMPARE(heave->zoomWindow(heave->yAxis), QCPRange(-10, 10));
    QVERIFY(heave->setZoomWindow(heave->yAxis, -2, 2, QStringLiteral("narrow")));
    QCOMPARE(heave->zoomWindow(heave->yAxis), QCPRange(-2, 2));
}

void TestCharts::attitudePicture_data()
{
    QTest::addColumn<float>("roll");
    QTest::addColumn<float>("pitch");
    QTest::addColumn<QPointF>("where");
    QTest::addColumn<bool>("ground");

    QTest::newRow("level: sky above") << 0.f << 0.f << QPointF(-60, -30) << false;
    QTest::newRow("level: ground below") << 0.f << 0.f << QPointF(-60, 30) << true;
    QTest::newRow("level: ground below right") << 0.f << 0.f << QPointF(60, 30) << true;
    QTest::newRow("roll 90: ground on the left") << 90.f << 0.f << QPointF(-60, -30) << true;
    QTest::newRow("roll 90: sky on the right") << 90.f << 0.f << QPointF(60, 30) << false;
    QTest::newRow("roll -90: ground on the right") << -90.f << 0.f << QPointF(60, -30) << true;
    QTest::newRow("pitch 90: all ground") << 0.f << 90.f << QPointF(-60, -30) << true;
    QTest::newRow("pitch -90: all sky") << 0.f << -90.f << QPointF(-60, 30) << false;
    QTest::newRow("pitch 20 raises the horizon") << 0.f << 20.f << QPointF(-80, -15) << true;
}

void TestCharts::attitudePicture()
{
    QFETCH(float, roll);
    QFETCH(float, pitch);
    QFETCH(QPointF, where);
    QFETCH(bool, ground);

    AttitudeMeter meter;
    meter.mRoll = roll;
    meter.mPitch = pitch;
    QCOMPARE(groundAt(paint(meter), where), ground);

    // Wider than high: scaled by the height and still centred and round.
    meter.resize(600, 300);
    const QImage wide = paint(meter);
    QCOMPARE(groundAt(wide, where), ground);
    QCOMPARE(wide.pixelColor(20, 150), QColor(Qt::white));
}

void TestCharts::compassPicture_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<QPointF>("needle");
    QTest::addColumn<bool>("arcAtBearing32");

    // The needle's red half, 40 units out from the hub.
    QTest::newRow("north") << 0.0 << QPointF(0, -40) << false;
    QTest::newRow("east") << 90.0 << QPointF(40, 0) << true;
    QTest::newRow("south") << 180.0 << QPointF(0, 40) << true;
    QTest::newRow("north-west") << 315.0 << QPointF(-28.3, -28.3) << true;
    QTest::newRow("negative turns back") << -90.0 << QPointF(-40, 0) << false;
    QTest::newRow("past a full turn unwrapped") << 450.0 << QPointF(40, 0) << true;
}

void TestCharts::compassPicture()
{
    QFETCH(double, heading);
    QFETCH(QPointF, needle);
    QFETCH(bool, arcAtBearing32);

    eCompass compass;
    compass.mHeading = heading;
    const QImage image = paint(compass);
    QVERIFY(redAt(image, needle));
    QVERIFY(!redAt(image, -needle));
    const double b = qDegreesToRadians(32.5);
    QCOMPARE(greenAt(image, QPointF(93 * std::sin(b), -93 * std::cos(b))), arcAtBearing32);
}

// The heading's number stays on the dial: one too long for it is written
// shorter, not cut at the window's edge into another number. Beyond the dial
// the picture is the same as for any short heading.
void TestCharts::compassNumberStaysOnTheDial()
{
    eCompass compass;
    compass.mHeading = 0.0;
    const QImage plain = paint(compass);
    for (double heading : {1e20, -1e300}) {
        compass.mHeading = heading;
        const QImage image = paint(compass);
        const QPoint row = dialPixel(QPointF(0, -54));
        for (int x = dialPixel(QPointF(108, 0)).x(); x < image.width(); ++x) {
            for (int y = row.y() - 8; y <= row.y() + 8; ++y)
                QVERIFY2(image.pixel(x, y) == plain.pixel(x, y), qPrintable(QString::number(heading)));
        }
    }
}

// The instruments turn the sensor's values into QPainter's integer arc
// angles: a value out of all reason (or not a number) must still give an
// angle that draws the same as its turn, never an out-of-range conversion.
void TestCharts::arcAnglesOfAnyValue_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("span");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("in a turn") << -192.5 << -3080 << -3080;
    QTest::newRow("beyond a turn") << 370.0 << 160 << 5760;
    QTest::newRow("far beyond") << -1e300 << static_cast<int>(std::fmod(-1e300, 360.0) * 16) << -5760;
    QTest::newRow("infinite") << inf << 0 << 5760;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0 << 0;
}

void TestCharts::arcAnglesOfAnyValue()
{
    QFETCH(double, degrees);
    QFETCH(int, start);
    QFETCH(int, span);
    QCOMPARE(arcStart(degrees), start);
    QCOMPARE(arcSpan(degrees), span);
}

void TestCharts::cachedPictureEqualsDirect_data()
{
    QTest::addColumn<bool>("compass");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");

    QTest::newRow("attitude level") << false << 0.0 << 0.0 << QSize(400, 400) << 1.0;
    QTest::newRow("attitude rolled, wide") << false << 30.0 << 12.5 << QSize(600, 300) << 1.0;
    QTest::newRow("attitude pitched down, tall, odd") << false << -7.0 << -33.0 << QSize(137, 251) << 1.0;
    QTest::newRow("attitude beyond the scale, ratio 2") << false << 75.0 << 90.0 << QSize(220, 180) << 2.0;
    QTest::newRow("compass north") << true << 0.0 << 0.0 << QSize(400, 400) << 1.0;
    QTest::newRow("compass three digits, tall") << true << 123.4 << 0.0 << QSize(300, 500) << 1.0;
    QTest::newRow("compass negative, wide, odd") << true << -45.0 << 0.0 << QSize(251, 137) << 1.0;
    QTest::newRow("compass ratio 2") << true << 9.96 << 0.0 << QSize(180, 220) << 2.0;
}

// The parts that do not follow the values come from a picture kept per size
// and pixel ratio; composed, the window must look as if drawn part by part
// (a misplaced, missing or differently blended part is off by far more),
// also after a resize and at another pixel ratio, and at a second value drawn
// from the same cache.
void TestCharts::cachedPictureEqualsDirect()
{
    QFETCH(bool, compass);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);

    std::unique_ptr<RasterWindow> window;
    AttitudeMeter *meter = nullptr;
    eCompass *heading = nullptr;
    if (compass)
        window.reset(heading = new eCompass);
    else
        window.reset(meter = new AttitudeMeter);
    const auto setValues = [&](double a, double b) {
        if (heading) {
            heading->mHeading = a;
        } else {
            meter->mRoll = float(a);
            meter->mPitch = float(b);
        }
    };

    // The cache is filled at the first size first, so the resize has to replace it.
    setValues(5, 5);
    paint(*window);

    window->resize(size);
    for (const double shift : {0.0, 17.0}) {
        setValues(first + shift, second - shift);
        const QImage cached = paint(*window, ratio);
        window->setLayerCaching(false);
        const QImage direct = paint(*window, ratio);
        window->setLayerCaching(true);
        QCOMPARE(cached.size(), size * ratio);
        // The window is not cleared first: its opaque first layer covers every pixel.
        QCOMPARE(paint(*window, ratio, Qt::magenta), cached);
        window->setLayerCaching(false);
        QCOMPARE(paint(*window, ratio, Qt::magenta), direct);
        window->setLayerCaching(true);
        QPoint where;
        const int difference = largestDifference(cached, direct, &where);
        // A translucent edge composed through a layer is rounded twice.
        QVERIFY2(difference <= 2, qPrintable(QStringLiteral("channel off by %1 at (%2, %3)")
                                                 .arg(difference)
                                                 .arg(where.x())
                                                 .arg(where.y())));
    }
}

// Shown, the windows paint through their backing store when exposed and
// then, on their 200 ms timer, only when their values changed; hidden they
// do not paint at all.
void TestCharts::instrumentWindowsPaintWhileShown()
{
    CountingMeter meter;
    QTest::qWait(500);
    QCOMPARE(meter.renders, 0);

    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QTRY_VERIFY_WITH_TIMEOUT(meter.renders >= 1, 10000);
    QTest::qWait(300);
    const int exposed = meter.renders;
    QTest::qWait(800); // four timer periods with the same angles
    QCOMPARE(meter.renders, exposed);

    const QImage shown = meter.screen()->grabWindow(meter.winId()).toImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.size(), meter.size() * meter.devicePixelRatio());
    QVERIFY(!groundAt(shown, QPointF(-60, -30)));
    QVERIFY(groundAt(shown, QPointF(-60, 30)));

    // A new angle is drawn by the timer, once.
    meter.mRoll = 90;
    QTRY_COMPARE_WITH_TIMEOUT(meter.renders, exposed + 1, 10000);
    QTest::qWait(600);
    QCOMPARE(meter.renders, exposed + 1);
    QVERIFY(groundAt(meter.screen()->grabWindow(meter.winId()).toImage(), QPointF(-60, -30)));

    meter.resize(300, 300);
    QTRY_VERIFY_WITH_TIMEOUT(meter.renders > exposed + 1, 10000);
    const QImage rolled = meter.screen()->grabWindow(meter.winId()).toImage();
    QCOMPARE(rolled.size(), QSize(300, 300) * meter.devicePixelRatio());
    QVERIFY(groundAt(rolled, QPointF(-60, -30)));

    meter.hide();
    meter.mPitch = 10;
    QTest::qWait(300);
    const int hidden = meter.renders;
    meter.mRoll = -20;
    QTest::qWait(600);
    QCOMPARE(meter.renders, hidden);
}


// A channel spread of a pixel: 0 for a shade of grey.
static int colourfulness(const QColor &c)
{
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}

static int mostColourful(const QImage &image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, colourfulness(image.pixelColor(x, y)));
    return most;
}

void TestCharts::staleInstrumentsLookGrey_data()
{
    QTest::addColumn<bool>("compass");
    QTest::newRow("attitude") << false;
    QTest::newRow("compass") << true;
}

// Stale, an instrument keeps its values but shows them in grey, faded, with
// the reason written across the dial; live again, in its colours.
void TestCharts::staleInstrumentsLookGrey()
{
    QFETCH(bool, compass);
    std::unique_ptr<RasterWindow> window;
    if (compass) {
        auto c = std::make_unique<eCompass>();
        c->mHeading = 120.0;
        window = std::move(c);
    } else {
        auto a = std::make_unique<AttitudeMeter>();
        a->mRoll = 20.0f;
        window = std::move(a);
    }
    const QImage live = paint(*window);
    QVERIFY(mostColourful(live) > 100);

    const QString why = QStringLiteral("No data since 12:34:56: the last values received");
    window->setStale(why);
    QCOMPARE(window->staleText(), why);
    const QImage stale = paint(*window);
    QVERIFY2(mostColourful(stale) <= 8, qPrintable(QString::number(mostColourful(stale))));
    // The reason is written on the band across the lower dial: dark text on light.
    int dark = 0;
    for (int y = 240; y < 300; ++y)
        for (int x = 60; x < 340; ++x)
            dark += stale.pixelColor(x, y).lightness() < 120 ? 1 : 0;
    QVERIFY(dark > 50);

    window->setStale(QString());
    QCOMPARE(paint(*window), live);
}

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
