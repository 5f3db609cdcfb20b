// Shared set-up for tests that open the program's windows: their files kept in
// a scratch folder, the stand-in's terminal listed as a serial port, answers
// for modal boxes, and a few small look-ups.
#ifndef TRELVIX_TESTS_WINDOWFIXTURE_H
#define TRELVIX_TESTS_WINDOWFIXTURE_H

#include "common.h"
#include "mainwindow.h"
#include "settingsdialog.h"
#include "standinsensor.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

// Points every QSettings file, of each format and scope, into dir.
inline void keepSettingsIn(const QTemporaryDir &dir)
{
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, dir.path());
}

// Keeps all a window writes outside itself in dir: the settings, the event
// log, and the log's fallback folder, which lies under the data home.
inline void keepWindowFilesIn(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    keepSettingsIn(dir);
    MainWindow::setEventLogDirectory(dir.path());
}

// The program's settings store, under the names the program must use.
inline QSettings programSettings()
{
    return QSettings(QStringLiteral("Vexlo_IMU_TERMINAL"), QStringLiteral("IMU_Configuration"));
}

inline QVariant storedValue(const QString &key)
{
    return programSettings().value(QStringLiteral("userCurrentSettings/") + key);
}

inline void storeValue(const QString &key, const QVariant &value)
{
    programSettings().setValue(QStringLiteral("userCurrentSettings/") + key, value);
}

inline QString eventLogFile(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("errorLogger.txt"));
}

// The event log's lines, without their line ends; none when there is no log.
inline QStringList eventLogLines(const QTemporaryDir &dir)
{
    QFile file(eventLogFile(dir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

inline bool hasLineStartingWith(const QStringList &lines, const QString &start)
{
    for (const QString &line : lines)
        if (line.startsWith(start))
            return true;
    return false;
}

// The ports the settings dialog lists once SettingsDialog::setPortLister(&listedPorts)
// is set: what the test puts here.
inline QList<QStringList> g_ports;

inline QList<QStringList> listedPorts()
{
    return g_ports;
}

// The stand-in's terminal as the platform would list a port: by its name
// under /dev ("pts/3"), with the path as its system location.
inline QString portNameOf(const StandinSensor &sensor)
{
    return QString(sensor.portName()).remove(QRegularExpression(QStringLiteral("^/dev/")));
}

inline QStringList portItemOf(const StandinSensor &sensor)
{
    return SettingsDialog::portItem(portNameOf(sensor), QString(), QString(), QString(), sensor.portName(), 0, 0);
}

// Sets the build's brand flags: "Vexlocp", "Tarnock", "PelmoMarine", or none.
inline void setBrand(const QString &brand)
{
    s_deployVexlocp = brand == QLatin1String("Vexlocp");
    s_deployTarnock = brand == QLatin1String("Tarnock");
    s_deployForPelmoMarine = brand == QLatin1String("PelmoMarine");
}

template <typename T>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

inline bool sameImage(const QPixmap &shown, const char *resource)
{
    return shown.toImage() == QPixmap(QLatin1String(resource)).toImage();
}

// Answers the modal boxes and dialogs a test opens, so that none blocks it.
// start() in init(), stop() in cleanup(): answers still waiting then go.
class ModalAnswers
{
public:
    void start() { m_owner = std::make_unique<QObject>(); }
    void stop() { m_owner.reset(); }

    // Also a receiver for the test's own connections that must end with it.
    QObject *context() const { return m_owner.get(); }

    // Runs `answer` on each visible modal widget, every 20 ms, until it
    // returns true for one.
    void answer(std::function<bool(QWidget *)> answer)
    {
        auto *timer = new QTimer(m_owner.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && answer(modal))
                timer->stop();
        });
        timer->start();
    }

    // Answers the next message box with Ok and records its title and text.
    void answerMessageBox(QString *title, QString *text)
    {
        answer([title, text](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return false;
            *title = box->windowTitle();
            *text = box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
    }

private:
    std::unique_ptr<QObject> m_owner;
};

#endif // TRELVIX_TESTS_WINDOWFIXTURE_H
