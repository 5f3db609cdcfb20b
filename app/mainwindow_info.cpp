// The factory-information and About boxes. Both are built on the spot from the
// current identity record and brand, shown modally and dropped when closed.
#include "mainwindow.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>

namespace {

const char tarnockManufacturer[] = "Manufacturer : TARNOCK, Kaigata 7, 6002 Havnby, Norway";
const char pelmoManufacturer[] = "Manufacturer : Pelmo Marine Systems Ltd.";
const char tarnockDownloadPage[] = "https://www.tarnock.example/download-center";

QFont boxFont(int points)
{
    QFont font(QStringLiteral("Open Sans"), points);
    font.setWeight(QFont::Medium);
    return font;
}

QPixmap scaledPicture(const QString &resource, int width, int height)
{
    return QPixmap(resource).scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Product picture of the maker's and the first OEM brand by hardware id.
QString productPicture(const QString &hardwareId)
{
    switch (hardwareId.toInt()) {
    case 31:
    case 32:
    case 40:
        return QStringLiteral(":/images/quenfel.png");
    case 56:
    case 61:
        return QStringLiteral(":/images/OEM-3d.png");
    default:
        return QStringLiteral(":/images/Halvora+.png");
    }
}

// The width a box's title bar needs. Its font is the desktop's: a fourth
// more than the application's leaves room for a larger one, and the rest is
// for the icon and the buttons beside the title.
int titleRoom(const QString &title)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(title) * 5 / 4 + 150;
}

} // namespace

void MainWindow::ImuFactoryInformation()
{
    QString title = tr("IMU Factory Info");
    QString model = factorysettings.partNr;
    QString serial = factorysettings.serialNr;
    QString manufacturer = QString::fromLatin1(tarnockManufacturer);

    if (s_deployForPelmoMarine) {
        if (model.startsWith(QLatin1String("XJV")))
            model.replace(QLatin1String("XJV"), QLatin1String("PELMO"));
        else if (model.startsWith(QLatin1String("VIV")))
            model.replace(QLatin1String("VIV"), QLatin1String("PELMO"));
        serial = factorysettings.oemSerial;
        manufacturer = QString::fromLatin1(pelmoManufacturer);
    } else {
        model = QStringLiteral("Quenfel-") + factorysettings.partNr;
    }

    QString text = tr("<br></br><br></br>"
                      "<font color='Blue' style='font-family:Consolas'>Product Model: %1</font><br></br>"
                      "<font color='Blue' style='font-family:Consolas'>IMU SN : %2</font><br></br>"
                      "<font color='Blue' style='font-family:Consolas'>IMU FW : %3</font><br></br>"
                      "<font color='Blue' style='font-family:Consolas'>APP VR : %4</font><br></br>"
                      "<font color='Blue' style='font-family:Consolas'>Compass Safe distance : (\u22655m)</font><br></br>"
                      "<font color='Blue' style='font-family:Consolas'>%5</font>")
                       .arg(model, serial, factorysettings.fwv, factorysettings.appv, manufacturer);

    QString picture;
    if (s_deployVexlocp || s_deployTarnock) {
        picture = productPicture(factorysettings.hardwareId);
    } else if (s_deployForPelmoMarine) {
        picture = QStringLiteral(":/images/quenfel-lite.png");
    } else {
        title = tr("Ombrel Factory Info");
        picture = QStringLiteral(":/images/ombrel-125.png");
        text = tr("<br></br><br></br><font color='Blue'> SN : %1</font>").arg(factorysettings.serialNr);
    }

    QMessageBox box(this);
    box.setWindowTitle(title);
    box.setIconPixmap(scaledPicture(picture, 160, 100));
    box.setText(text);
    box.setFont(boxFont(11));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width: 100px}"));
    // A message box wraps its text at half the screen, cutting the values
    // mid-word: give the text the width of its longest line instead.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text() == text) {
            label->setWordWrap(false);
            label->setMinimumWidth(label->sizeHint().width());
        }
    }
    box.move(x() + width() / 2 - 125, y() + 80);
    box.exec();
}

void MainWindow::about()
{
    const QString firstSentence = QStringLiteral(
        "<br>The <b>IMU Trelvix</b> is an advanced Terminal software that uses the Serial Port or/and Ethernet "
        "for testing, configuration and logging with the MRU.</br>");
    QString body;
    if (s_deployTarnock) {
        body = firstSentence + QStringLiteral("<br>The IMU Trelvix is available to download and use for free.</br>")
               + QStringLiteral("<br>Check out the latest release from our <a href=\"%1\">Download Center</a>.</br>")
                     .arg(QLatin1String(tarnockDownloadPage));
    } else if (s_deployForPelmoMarine) {
        body = firstSentence;
    }

    QMessageBox box(this);
    box.setWindowTitle(tr("About IMU Trelvix"));
    box.setTextFormat(Qt::RichText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                | Qt::LinksAccessibleByKeyboard);
    box.setText(QStringLiteral("<center>Version %1</center>").arg(TrelvixVersionDateBase) + m_buildText + body);
    box.setFont(boxFont(9));
    // A box is as wide as its text; a short text leaves too little room for
    // the title, which the window manager then cuts to "Ab...vix".
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleRoom(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    if (s_deployVexlocp) {
        // the maker's own brand shows no picture
    } else if (s_deployForPelmoMarine) {
        box.setIconPixmap(scaledPicture(QStringLiteral(":/images/Pelmo Marine logo.png"), 100, 60));
    } else if (s_deployTarnock) {
        box.setIconPixmap(scaledPicture(QStringLiteral(":/images/tarnock.png"), 64, 64));
    }
    box.move(x() + width() / 4, y() + 80);
    box.exec();
}
