// The factory-information and About boxes for each brand and for none: their
// titles, texts, pictures, fonts and places, and the version from the build date.
#include "common.h"
#include "mainwindow.h"
#include "settingsdialog.h"
#include "startup.h"
#include "windowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

namespace {

// What a message box showed, taken while it was up.
struct BoxSeen
{
    // False until the polling slot finds a visible QMessageBox; if no box ever came up, every
    // other field keeps its default, so tests check this before anything else.
    bool seen = false;
    QString title;
    QString text;
    QImage icon;
    QFont font;
    QString styleSheet;
    QPoint position;
    int width = 0;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextInteractionFlags interaction;
    bool opensLinks = false;
    bool wrapped = false; // some line of the text is broken over two
};

// Runs the action, answers the box it opens with Ok, and returns what it showed.
BoxSeen runBox(const std::function<void()> &open)
{
    BoxSeen seen;
    // Polling is needed because the box's own event loop blocks open() until it closes; only
    // timers like this one still fire inside that loop.
    QTimer timer;
    timer.setInterval(20);
    // The slot captures seen and timer by reference; both live until open() returns, and the slot
    // runs only while open() is on the stack.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The active modal widget may be null or another dialog, or a box still being shown; those
        // ticks return and the next tick, 20 ms later, tries again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped first so the box is read only once, even if a later tick would come while the Ok
        // click is still being handled.
        timer.stop();
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->iconPixmap().toImage();
        seen.font = box->font();
        seen.styleSheet = box->styleSheet();
        seen.position = box->pos();
        seen.width = box->width();
        seen.format = box->textFormat();
        seen.interaction = box->textInteractionFlags();
        // qt_msgbox_label is the name QMessageBox gives the label that shows its text; without it,
        // opensLinks and wrapped keep their false defaults.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            seen.opensLinks = label->openExternalLinks();
            // Laid out at the width the box gave it, the text needs more
            // height than with unlimited room only when a line wraps.
            QLabel probe;
            probe.setFont(label->font());
            probe.setTextFormat(label->textFormat());
            probe.setText(label->text());
            probe.setWordWrap(true);
            // Example: if every line fits in the label's 300 px width, the height at 300 equals
            // the height at 100000 and wrapped stays false; if one line needs 340 px, the narrow
            // layout has an extra line and wrapped becomes true.
            seen.wrapped = probe.heightForWidth(label->contentsRect().width()) > probe.heightForWidth(100000);
        }
        // Clicking Ok ends the box's event loop, so open() returns and runBox can return what was
        // read.
        box->button(QMessageBox::Ok)->click();
    });
    // Started before open() because open() does not return while the box is up.
    timer.start();
    open();
    return seen;
}

// Builds the image a box is expected to show: the resource scaled to fit inside width by height,
// keeping its aspect ratio, so a 320 by 160 picture into 160 by 100 gives 160 by 80. An empty
// resource gives a null image, matching a box with no picture.
QImage picture(const QString &resource, int width, int height)
{
    if (resource.isEmpty())
        return QImage();
    return QPixmap(resource).scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage();
}

// The lines of a rich text as a reader sees them.
QStringList shownLines(const QString &richText)
{
    QTextDocument doc;
    doc.setHtml(richText);
    // The <br></br> pairs at the start of a box text become empty lines; SkipEmptyParts drops
    // them, so the first entry is the first value shown.
    return doc.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Each function opens a real MainWindow for one brand, runs one box through runBox and compares
// what it showed with the row's expectations.
class TestInfoBoxes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        keepWindowFilesIn(m_dir);
        // Gives the settings dialog an empty list in place of the platform's ports.
        SettingsDialog::setPortLister([] { return QList<QStringList>(); });
        registerCrossThreadTypes();
        registerApplicationFonts();
    }

    void cleanup()
    {
        // The brand is set for the whole process; resetting it after each row keeps a brand from
        // carrying into the next row or function.
        setBrand(QString());
    }

    void factoryBox_data()
    {
        QTest::addColumn<QString>("brand");
        // Rows with false leave part number and hardware id empty, and the window gets no identity
        // at all.
        QTest::addColumn<bool>("identity"); // false: no identity answer yet
        QTest::addColumn<QString>("partNr");
        QTest::addColumn<QString>("hardwareId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("picture");

        const QString tarnock = QStringLiteral("Manufacturer : TARNOCK, ");
        const QString pelmo = QStringLiteral("Manufacturer : Pelmo Marine Systems Ltd.");
        const QString compass = QStringLiteral("Compass Safe distance : (\u22655m)");
        // The six lines a branded box shows, in order; only the model, serial and maker differ by
        // row, while firmware and app version come from the identity set in factoryBox.
        auto lines = [&](const QString &model, const QString &serial, const QString &maker) {
            return QStringList{"Product Model: " + model, "IMU SN : " + serial, "IMU FW : Nov 18 2026 10:11:12",
                               "APP VR : 2.4.1", compass, maker};
        };
        const QString title = QStringLiteral("IMU Factory Info");

        QTest::newRow("maker, hardware 40") << "Vexlocp" << true << "XJV-1234" << "40" << title
                                            << lines("Quenfel-XJV-1234", "SN-1", tarnock) << ":/images/quenfel.png";
        QTest::newRow("maker, hardware 61") << "Vexlocp" << true << "XJV-1234" << "61" << title
                                            << lines("Quenfel-XJV-1234", "SN-1", tarnock) << ":/images/OEM-3d.png";
        QTest::newRow("maker, hardware 13") << "Vexlocp" << true << "VIV-9" << "13" << title
                                            << lines("Quenfel-VIV-9", "SN-1", tarnock) << ":/images/Halvora+.png";
        QTest::newRow("maker, long part number") << "Vexlocp" << true << "XJV-MRU-100" << "40" << title
                                                 << lines("Quenfel-XJV-MRU-100", "SN-1", tarnock)
                                                 << ":/images/quenfel.png";
        // With no identity, the fields stay blank or hold placeholders and the picture is the one
        // listed for this row, not one chosen by hardware id.
        QTest::newRow("maker, before any identity")
            << "Vexlocp" << false << "" << "" << title
            << QStringList{"Product Model: Quenfel-", "IMU SN : __ __ __ __", "IMU FW :", "APP VR :", compass, tarnock}
            << ":/images/Halvora+.png";
        QTest::newRow("Tarnock, hardware 32") << "Tarnock" << true << "XJV-1234" << "32" << title
                                              << lines("Quenfel-XJV-1234", "SN-1", tarnock) << ":/images/quenfel.png";
        QTest::newRow("Tarnock, hardware 56") << "Tarnock" << true << "XJV-1234" << "56" << title
                                              << lines("Quenfel-XJV-1234", "SN-1", tarnock) << ":/images/OEM-3d.png";
        QTest::newRow("Pelmo, XJV") << "PelmoMarine" << true << "XJV-1234" << "40" << title
                                    << lines("PELMO-1234", "OEM-7", pelmo) << ":/images/quenfel-lite.png";
        QTest::newRow("Pelmo, every VIV") << "PelmoMarine" << true << "VIV-2VIV" << "40" << title
                                          << lines("PELMO-2PELMO", "OEM-7", pelmo) << ":/images/quenfel-lite.png";
        // A part number without the prefixes of the rows above is shown unchanged as the model.
        QTest::newRow("Pelmo, other prefix") << "PelmoMarine" << true << "GYR7XJV" << "40" << title
                                             << lines("GYR7XJV", "OEM-7", pelmo) << ":/images/quenfel-lite.png";
        // Without a brand the box has its own title and a single serial line, with no model,
        // versions or maker.
        QTest::newRow("no brand") << QString() << true << "XJV-1234" << "40" << "Ombrel Factory Info"
                                  << QStringList{" SN : SN-1"} << ":/images/ombrel-125.png";
    }

    void factoryBox()
    {
        QFETCH(QString, brand);
        QFETCH(bool, identity);
        QFETCH(QString, partNr);
        QFETCH(QString, hardwareId);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        QFETCH(QString, picture);
        setBrand(brand);

        MainWindow w;
        // A fixed place for the window, so the box's position can be checked against the window's
        // geometry.
        w.move(120, 90);
        w.show();
        if (identity) {
            FactorySettingsT id;
            id.partNr = partNr;
            id.serialNr = QStringLiteral("SN-1");
            id.oemSerial = QStringLiteral("OEM-7");
            id.hardwareId = hardwareId;
            id.fwv = QStringLiteral("Nov 18 2026 10:11:12");
            id.appv = QStringLiteral("2.4.1");
            // Called only when the row has an identity; otherwise the box is built from a window
            // that never received one.
            w.enableSpecialHardwareFeature(id);
        }

        const BoxSeen box = runBox([&w] { w.ImuFactoryInformation(); });
        QVERIFY(box.seen);
        QCOMPARE(box.title, title);
        const QStringList shown = shownLines(box.text);
        if (brand.isEmpty()) {
            // The unbranded text is compared whole, since it is short and has no address that
            // could vary.
            QCOMPARE(box.text, QStringLiteral("<br></br><br></br><font color='Blue'> SN : SN-1</font>"));
        } else {
            QVERIFY(box.text.startsWith(QStringLiteral("<br></br><br></br><font color='Blue' ")));
            // One such font tag per line, six in all, matching the six lines that shownLines
            // finds.
            QCOMPARE(box.text.count(QStringLiteral("<font color='Blue' style='font-family:Consolas'>")), 6);
            QCOMPARE(shown.size(), 6);
            // The last line goes on with the company's address.
            for (int i = 0; i < 5; ++i)
                QCOMPARE(shown.at(i).trimmed(), lines.at(i));
            // Only the start of the last line is compared, because the maker's address follows it.
            QVERIFY2(shown.at(5).startsWith(lines.at(5)), qPrintable(shown.at(5)));
        }
        // Every value stays on one line, the manufacturer's address too.
        QVERIFY(!box.wrapped);
        // ::picture names the free function, which the local QString picture hides inside this
        // method.
        QCOMPARE(box.icon, ::picture(picture, 160, 100));
        QVERIFY(!box.icon.isNull() && box.icon.width() <= 160 && box.icon.height() <= 100);
        QCOMPARE(box.font.family(), QStringLiteral("Open Sans"));
        QCOMPARE(box.font.pointSize(), 11);
        QCOMPARE(box.font.weight(), QFont::Medium);
        QCOMPARE(box.styleSheet, QStringLiteral("QPushButton{min-width: 100px}"));
        // Example: with the window at x 120 and 800 wide, the box's left edge is 120 + 400 - 125 =
        // 395, and its top is 80 below the window's.
        QCOMPARE(box.position, QPoint(w.x() + w.width() / 2 - 125, w.y() + 80));
    }

    void aboutBox_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QStringList>("body"); // the lines after the version and build
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("pictureBox");

        const QString first = QStringLiteral("The IMU Trelvix is an advanced Terminal software that uses the Serial "
                                             "Port or/and Ethernet for testing, configuration and logging with the MRU.");
        // These rows expect no body lines and no picture: an empty resource makes picture() return
        // a null image, the same as a box without one.
        QTest::newRow("maker") << "Vexlocp" << QStringList() << QString() << QSize();
        QTest::newRow("no brand") << QString() << QStringList() << QString() << QSize();
        QTest::newRow("Tarnock") << "Tarnock"
                                 << QStringList{first, "The IMU Trelvix is available to download and use for free.",
                                                "Check out the latest release from our Download Center."}
                                 << ":/images/tarnock.png" << QSize(64, 64);
        QTest::newRow("Pelmo") << "PelmoMarine" << QStringList{first} << ":/images/Pelmo Marine logo.png"
                               << QSize(100, 60);
    }

    void aboutBox()
    {
        QFETCH(QString, brand);
        QFETCH(QStringList, body);
        QFETCH(QString, picture);
        QFETCH(QSize, pictureBox);
        setBrand(brand);

        MainWindow w;
        w.move(140, 60);
        w.show();
        const BoxSeen box = runBox([&w] { w.about(); });
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("About IMU Trelvix"));
        const QString head = QStringLiteral("<center>Version %1</center>").arg(TrelvixVersionDateBase) + w.buildText();
        QVERIFY2(box.text.startsWith(head), qPrintable(box.text));
        const QStringList shown = shownLines(box.text);
        QCOMPARE(shown.mid(0, 2), (QStringList{"Version " + TrelvixVersionDateBase,
                                                QStringLiteral("Build %1.%2-WIN").arg(QT_VERSION_STR).arg(QT_POINTER_SIZE * 8)}));
        QCOMPARE(shown.mid(2), body);
        // The bold program name appears only in branded texts that have a body.
        QCOMPARE(box.text.contains(QStringLiteral("<b>IMU Trelvix</b>")), !body.isEmpty());
        QCOMPARE(box.text.contains(QStringLiteral(">Download Center</a>")), brand == QLatin1String("Tarnock"));

        QCOMPARE(box.format, Qt::RichText);
        QCOMPARE(box.interaction, Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        QVERIFY(box.opensLinks);
        QCOMPARE(box.icon, ::picture(picture, pictureBox.width(), pictureBox.height()));
        QCOMPARE(box.font.family(), QStringLiteral("Open Sans"));
        QCOMPARE(box.font.pointSize(), 9);
        QCOMPARE(box.font.weight(), QFont::Medium);
        // Unlike the factory box, this one is placed a quarter of the window's width from its left
        // edge, 80 below its top.
        QCOMPARE(box.position, QPoint(w.x() + w.width() / 4, w.y() + 80));
        // Wide enough for its title beside the title bar's buttons, whatever
        // little text it holds.
        const int titleWidth = QFontMetrics(QApplication::font()).horizontalAdvance(box.title);
        // 150 is the room the check leaves for the title bar's buttons beside the title's own
        // width.
        QVERIFY2(box.width >= titleWidth + 150, qPrintable(QStringLiteral("%1 < %2 + 150").arg(box.width).arg(titleWidth)));
    }

    void versionFromBuildDate_data()
    {
        QTest::addColumn<QByteArray>("compilerDate");
        QTest::addColumn<QString>("monthDay");
        // The compiler's date pads a one-digit day with a space; the month and day both come out
        // as two digits, so Mar 5 gives 03.05.
        QTest::newRow("single-digit day") << QByteArray("Mar  5 2024") << "03.05";
        QTest::newRow("two-digit day") << QByteArray("Nov 18 2025") << "11.18";
        QTest::newRow("first month, last day") << QByteArray("Jan 31 2026") << "01.31";
        QTest::newRow("last month, first day") << QByteArray("Dec  1 2030") << "12.01";
    }

    void versionFromBuildDate()
    {
        QFETCH(QByteArray, compilerDate);
        QFETCH(QString, monthDay);
        QCOMPARE(buildDateMonthDay(compilerDate.constData()), monthDay);
        // Checks this very build: a build dated Nov 18 must have TrelvixVersionDateBase equal to
        // 7.11.18.
        QCOMPARE(TrelvixVersionDateBase, QStringLiteral("7.") + buildDateMonthDay(__DATE__));
    }
};

QTEST_MAIN(TestInfoBoxes)
#include "tst_infoboxes.moc"
