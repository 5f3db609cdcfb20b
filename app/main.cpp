// Program entry: prepares the application and runs the main window.
#include "commandline.h"
#include "common.h"
#include "mainwindow.h"
#include "startup.h"

#include <QApplication>
#include <QLocale>

int qMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::optional<commandline::ReplayRequest> replay;
    if (const std::optional<int> status = commandline::readWindowArguments(replay))
        return *status;
    QLocale::setDefault(QLocale(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory));

    registerCrossThreadTypes();
    installDefaultSurfaceFormat();
    registerApplicationFonts();
    installApplicationIcon();

    // The brand is chosen when the program is built.
#if defined(TRELVIX_BRAND_Vexlocp)
    s_deployVexlocp = true;
#elif defined(TRELVIX_BRAND_Tarnock)
    s_deployTarnock = true;
#elif defined(TRELVIX_BRAND_PelmoMarine)
    s_deployForPelmoMarine = true;
#endif

    MainWindow window(nullptr);
    window.show();
    if (replay)
        window.replayFromCommandLine(replay->log, replay->protocol, replay->frequency, replay->customFormat,
                                     replay->customHeader);
    return QApplication::exec();
}

int main(int argc, char **argv)
{
    // An export needs no window and no display: it runs before any is made.
    if (commandline::runsWithoutWindow(argc, argv))
        return commandline::runWithoutWindow(argc, argv);
    return qMain(argc, argv);
}
