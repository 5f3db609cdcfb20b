// The compiled-in resource tree: every picture the program asks for by name
// loads, the fonts register under the families the widgets ask for, and the
// rotating data LED really turns.

#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPixmap>
#include <QTransform>
#include <QtMath>
#include <QtTest>

namespace {

// Angle (degrees, clockwise from the +x axis on screen) of the LED's glare,
// the centroid of its near-white pixels seen from the image centre.
double glareAngle(const QImage& frame)
{
    // Converting to ARGB32 lets pixel() give alpha and colour the same way whatever format the
    // image was stored in.
    const QImage img = frame.convertToFormat(QImage::Format_ARGB32);
    double sx = 0.0, sy = 0.0, sw = 0.0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // The smallest channel is the whiteness, so a pixel counts only if it is mostly opaque
            // and every channel is at least 215.
            const int whiteness = qMin(qMin(qRed(p), qGreen(p)), qBlue(p));
            if (qAlpha(p) < 200 || whiteness < 215)
                continue;
            // Brighter pixels weigh more: a channel minimum of 215 weighs 1 and 255 weighs 41.
            const double w = whiteness - 214;
            // Offsets are from the image centre to the pixel centre: in a 22 px wide image, pixel
            // 0 sits at -10.5.
            sx += w * (x + 0.5 - img.width() / 2.0);
            sy += w * (y + 0.5 - img.height() / 2.0);
            sw += w;
        }
    }
    // With no glare pixels there is no centroid, and NaN tells the caller so.
    if (sw == 0.0)
        return qQNaN();
    // Screen y grows downward, so positive angles turn clockwise; the result lies between -180 and
    // 180.
    return qRadiansToDegrees(std::atan2(sy, sx));
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void namedImageLoads_data();
    void namedImageLoads();
    void everyImageLoads();
    void greenLed45ResolvesWithoutSuffix();
    void dataLedTurnsOneEighthPerFrame();
    void fontsRegister_data();
    void fontsRegister();
};

// Each row gives a picture under :/images and the exact pixel size it must have.
void TestResources::namedImageLoads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    const QSize led(22, 22);
    for (const char* name : {"green-led.png", "green-led-45.png", "gray-led.png", "grey-led-off.png",
                             "red-led.png", "orange-led.png"})
        QTest::newRow(name) << QStringLiteral(":/images/") + QLatin1String(name) << led;

    const QSize icon(32, 32);
    for (const char* name :
         {"Help.png", "disconnectSerial.png", "connectSerial.png", "infoicon.png",
          "serial-port-config.png", "clear.png", "application-exit.png", "disconnectEth2.png",
          "connectEth2.png", "play.png", "pause.png", "update-icon-blue-button-.png", "charticon.png",
          "safari-icon.png", "oceanicon.png", "attitudeMeter.png", "open.png", "data-file-icon.png",
          "Data-Capture.png", "ecompassicon.png"})
        QTest::newRow(name) << QStringLiteral(":/images/") + QLatin1String(name) << icon;

    // Product pictures are shown scaled into 160 x 100, so they keep that shape.
    const QSize product(320, 200);
    // 320 x 200 has the 8:5 shape of the 160 x 100 box the pictures are scaled into.
    for (const char* name :
         {"quenfel.png", "quenfel-lite.png", "OEM-3d.png", "Halvora+.png", "ombrel-125.png"})
        QTest::newRow(name) << QStringLiteral(":/images/") + QLatin1String(name) << product;

    // The logo label stretches its picture to at most 200 x 100.
    QTest::newRow("Pelmo Marine logo.png") << QStringLiteral(":/images/Pelmo Marine logo.png")
                                           << QSize(200, 100);
    QTest::newRow("tarnock.png") << QStringLiteral(":/images/tarnock.png") << QSize(128, 128);
    // Installed as the desktop icon under icons/hicolor/256x256.
    QTest::newRow("trelvix.png") << QStringLiteral(":/images/trelvix.png") << QSize(256, 256);
}

// Loads through QPixmap as the widgets do, then requires the listed size and an alpha channel.
void TestResources::namedImageLoads()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    const QPixmap pixmap(path);
    QVERIFY2(!pixmap.isNull(), qPrintable(path));
    QCOMPARE(pixmap.size(), size);
    QVERIFY(pixmap.hasAlphaChannel());
}

// Reads every file in the tree with QImageReader so a failure shows the reader's error, and count
// > 0 stops an empty tree from passing.
void TestResources::everyImageLoads()
{
    int count = 0;
    QDirIterator it(QStringLiteral(":/images"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + QLatin1String(": ") + reader.errorString()));
        ++count;
    }
    QVERIFY(count > 0);
}

void TestResources::greenLed45ResolvesWithoutSuffix()
{
    const QString name = QStringLiteral(":/images/green-led-45");
    // Given a name with no file behind it, QImageReader tries the suffixes of its supported
    // formats, and the name it settles on must be the .png file.
    QImageReader reader(name);
    QVERIFY(reader.canRead());
    QCOMPARE(reader.fileName(), QStringLiteral(":/images/green-led-45.png"));

    const QPixmap bySearch(name);
    const QPixmap byFullName(QStringLiteral(":/images/green-led-45.png"));
    QVERIFY(!bySearch.isNull());
    QCOMPARE(bySearch.toImage(), byFullName.toImage());
}

void TestResources::dataLedTurnsOneEighthPerFrame()
{
    // Built the way the main window builds its eight frames.
    QList<QPixmap> frames;
    // The transform accumulates, so each pass rotates another 90 degrees: the plain and 45-degree
    // pictures alternate at 90, 180, 270 and 360 degrees, and the glare should turn 45 degrees
    // from each frame to the next.
    QTransform transform;
    for (int i = 0; i < 4; ++i) {
        transform.rotate(90.0, Qt::ZAxis);
        frames.append(QPixmap(QStringLiteral(":/images/green-led.png"))
                          .transformed(transform, Qt::SmoothTransformation));
        frames.append(QPixmap(QStringLiteral(":/images/green-led-45"))
                          .transformed(transform, Qt::SmoothTransformation));
    }
    QCOMPARE(frames.size(), 8);

    for (int i = 0; i < frames.size(); ++i) {
        // Turns by multiples of 90 degrees keep the 22 x 22 size.
        QCOMPARE(frames.at(i).size(), QSize(22, 22));
        const double here = glareAngle(frames.at(i).toImage());
        // The modulo also compares the last frame with the first, closing the circle.
        const double next = glareAngle(frames.at((i + 1) % frames.size()).toImage());
        QVERIFY2(!qIsNaN(here), "the LED has no glare to show its turn");
        // Adding 720 before fmod keeps the step in 0 to 360: here 170 and next -145 give fmod(405,
        // 360) = 45.
        double step = std::fmod(next - here + 720.0, 360.0);
        QVERIFY2(qAbs(step - 45.0) < 10.0,
                 qPrintable(QStringLiteral("frame %1 -> %2 turns %3 degrees").arg(i).arg(i + 1).arg(step)));
    }
}

void TestResources::fontsRegister_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("family");

    // The start-up registers OpenSans-Light.ttf by name, and reports the
    // families of the last file whose name holds "Regular".
    QVERIFY(QFile::exists(QStringLiteral(":/fonts/Open_Sans/OpenSans-Light.ttf")));
    const QStringList sourceCode =
        QDir(QStringLiteral(":/fonts/Source_Code_Pro")).entryList({QStringLiteral("*.ttf")});
    QVERIFY(!sourceCode.filter(QStringLiteral("Regular")).isEmpty());

    // Each font folder is paired with the family its files must register under.
    const QList<QPair<QString, QString>> folders = {
        {QStringLiteral(":/fonts/Open_Sans"), QStringLiteral("Open Sans")},
        {QStringLiteral(":/fonts/Source_Code_Pro"), QStringLiteral("Source Code Pro")},
    };
    for (const auto& folder : folders) {
        const QStringList files = QDir(folder.first).entryList({QStringLiteral("*.ttf")});
        QVERIFY2(!files.isEmpty(), qPrintable(folder.first));
        for (const QString& file : files) {
            const QString path = folder.first + QLatin1Char('/') + file;
            // Naming the row by path makes a failure name the font file.
            QTest::newRow(qPrintable(path)) << path << folder.second;
        }
    }
}

void TestResources::fontsRegister()
{
    QFETCH(QString, path);
    QFETCH(QString, family);

    // addApplicationFont returns -1 when the file cannot be loaded; otherwise the family must be
    // listed both for this font and in the whole database.
    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY2(id >= 0, qPrintable(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QVERIFY2(families.contains(family), qPrintable(families.join(QLatin1String(", "))));
    QVERIFY(QFontDatabase::families().contains(family));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
