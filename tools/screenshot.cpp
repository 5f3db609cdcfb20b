// Pictures of the main window after a read pass against the stand-in sensor,
// for looking at the window without a display: runs the real window and
// worker thread on the offscreen platform and saves QWidget::grab() images.
//
//   trelvix-screenshot OUTPUT_PREFIX [brand]
//
// writes OUTPUT_PREFIX-<tab>.png for the Serial, Data and Command Line tabs
// and OUTPUT_PREFIX-settings.png for the settings dialog. brand is one of
// none, Vexlocp, Tarnock, PelmoMarine.
#include "common.h"
#include "mainwindow.h"
#include "settingsdialog.h"
#include "standinsensor.h"
#include "startup.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

QString g_port;

QList<QStringList> standinPort()
{
    return {SettingsDialog::portItem(g_port, QStringLiteral("Stand-in sensor"), QString(), QString(), g_port, 0, 0)};
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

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

    // Keep the user's settings and the program's folder untouched.
    QTemporaryDir scratch;
    for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, scratch.path());
    MainWindow::setEventLogDirectory(scratch.path());

    registerCrossThreadTypes();
    installDefaultSurfaceFormat();
    registerApplicationFonts();

    StandinSensor sensor;
    if (!sensor.start()) {
        std::fprintf(stderr, "no pseudo-terminal for the stand-in\n");
        return 1;
    }
    g_port = sensor.portName();
    SettingsDialog::setPortLister(&standinPort);

    MainWindow window;
    window.show();
    window.findChild<QAction *>(QStringLiteral("actionConnect"))->trigger();
    auto *send = window.findChild<QPushButton *>(QStringLiteral("pushButtonSendCmd"));
    if (!waitFor([send] { return send->isEnabled(); }, 20000)) {
        std::fprintf(stderr, "the read pass did not end\n");
        return 1;
    }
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
    window.settingsDialog()->show();
    pause(200);
    ok &= save(window.settingsDialog(), prefix + QStringLiteral("-settings.png"));
    window.settingsDialog()->hide();

    sensor.stopStream();
    window.close();
    return ok ? 0 : 1;
}
