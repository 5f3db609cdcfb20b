// Pictures of the main window after a read pass against the stand-in sensor,
// for looking at the window without a display: runs the real window and
// worker thread on the offscreen platform and saves QWidget::grab() images.
//
//   trelvix-screenshot OUTPUT_PREFIX [brand]
//
// writes OUTPUT_PREFIX-<tab>.png for every tab, OUTPUT_PREFIX-logging.png for
// the Data tab and the console while data are logged, and
// OUTPUT_PREFIX-settings.png for the settings dialog. brand is one of
// none, Vexlocp, Tarnock, PelmoMarine.
#include "common.h"
#include "mainwindow.h"
#include "offscreenrun.h"
#include "standinsensor.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using offscreenrun::pause;

namespace {

bool save(QWidget *widget, const QString &path)
{
    const bool ok = widget->grab().save(path);
    QTextStream(stdout) << (ok ? "wrote " : "could not write ") << path << '\n';
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_PREFIX [none|Vexlocp|Tarnock|PelmoMarine]\n", argv[0]);
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const QString brand = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Vexlocp");
    s_deployVexlocp = brand == QLatin1String("Vexlocp");
    s_deployTarnock = brand == QLatin1String("Tarnock");
    s_deployForPelmoMarine = brand == QLatin1String("PelmoMarine");

    StandinSensor sensor;
    if (!sensor.start()) {
        std::fprintf(stderr, "no pseudo-terminal for the stand-in\n");
        return 1;
    }
    QTemporaryDir scratch;
    offscreenrun::prepare(scratch, sensor.portName());

    MainWindow window;
    window.show();
    if (!offscreenrun::connectAndRead(window)) {
        std::fprintf(stderr, "the read pass did not end\n");
        return 1;
    }
    auto *send = window.findChild<QPushButton *>(QStringLiteral("pushButtonSendCmd"));
    sensor.startStream(StandinSensor::Protocol::BinaryData, 10);
    pause(1500);

    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    bool ok = true;
    const struct
    {
        int tab;
        const char *name;
    } shots[] = {{0, "serial"}, {1, "ethernet"}, {2, "output-settings"}, {3, "output-protocol"}, {4, "data"}, {5, "command-line"}};
    for (const auto &shot : shots) {
        tabs->setCurrentIndex(shot.tab);
        pause(300);
        ok &= save(&window, prefix + QLatin1Char('-') + QLatin1String(shot.name) + QStringLiteral(".png"));
    }
    // The Data tab while logging: the status text names the file in green and
    // the LED turns; typed commands answer in green and red among the frames.
    tabs->setCurrentIndex(4);
    auto *logging = window.findChild<QAction *>(QStringLiteral("actionDataLogging"));
    window.userSettings()->fileName = scratch.filePath(QStringLiteral("stream.dat"));
    logging->trigger();
    pause(1300);
    auto *command = window.findChild<QLineEdit *>(QStringLiteral("lineEditCommand"));
    for (const char *typed : {"$getfrq#", "$bogus#"}) {
        command->setText(QLatin1String(typed));
        send->click();
        pause(120);
    }
    ok &= save(&window, prefix + QStringLiteral("-logging.png"));
    logging->trigger();

    window.settingsDialog()->show();
    pause(200);
    ok &= save(window.settingsDialog(), prefix + QStringLiteral("-settings.png"));
    window.settingsDialog()->hide();

    sensor.stopStream();
    window.close();
    return ok ? 0 : 1;
}
