// Shared by the tools that run the real main window against the stand-in
// sensor without a display (screenshot, soak): a scratch place for settings
// and the event log, the stand-in's terminal as the only listed port, the
// window's start-up steps, and waiting on the event loop.
#ifndef TRELVIX_TOOLS_OFFSCREENRUN_H
#define TRELVIX_TOOLS_OFFSCREENRUN_H

#include "mainwindow.h"
#include "settingsdialog.h"
#include "startup.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace offscreenrun {

inline QString &standinPath()
{
    static QString path;
    return path;
}

inline QList<QStringList> standinPortList()
{
    const QString &path = standinPath();
    return {SettingsDialog::portItem(path, QStringLiteral("Stand-in sensor"), QString(), QString(), path, 0, 0)};
}

// Keeps the user's settings and the program's folder untouched, does what the
// program's start does before its window, and lists only the stand-in's port.
inline void prepare(const QTemporaryDir &scratch, const QString &standinPortPath)
{
    for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, scratch.path());
    MainWindow::setEventLogDirectory(scratch.path());
    registerCrossThreadTypes();
    installDefaultSurfaceFormat();
    registerApplicationFonts();
    installApplicationIcon();
    standinPath() = standinPortPath;
    SettingsDialog::setPortLister(&standinPortList);
}

// Runs the event loop for ms milliseconds, sleeping while there is nothing to
// do, so that waiting costs no CPU time of its own.
inline void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        pause(20);
    }
    return true;
}

// Connects the window to the listed port and waits for the read pass to end.
inline bool connectAndRead(MainWindow &window)
{
    window.findChild<QAction *>(QStringLiteral("actionConnect"))->trigger();
    auto *send = window.findChild<QPushButton *>(QStringLiteral("pushButtonSendCmd"));
    return waitFor([send] { return send->isEnabled(); }, 20000);
}

} // namespace offscreenrun

#endif
