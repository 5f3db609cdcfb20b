/*
 * Prepares the process before any window exists: it registers meta-type names for the records sent
 * across threads, sets the default OpenGL surface format, sets the window icon and desktop entry
 * name, and registers the bundled fonts. Each function is a separate step with no shared state.
 */
#include "startup.h"

#include "common.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QHostAddress>
#include <QMetaType>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace {

template <typename T>
void registerOnce(const char *name)
{
    // A name already known to the meta-type system is skipped, so running the registration a
    // second time registers nothing twice.
    if (!QMetaType::fromName(name).isValid())
        qRegisterMetaType<T>(name);
}

} // namespace

void registerCrossThreadTypes()
{
    registerOnce<OutputDataType>("OutputDataType");
    registerOnce<OutputProtocolType>("OutputProtocolType");
    registerOnce<QHostAddress>("QHostAddress");
    registerOnce<UserSettingsType>("UserSettingsType");
    registerOnce<FactorySettingsT>("FactorySettingsT");
}

void installDefaultSurfaceFormat()
{
    QSurfaceFormat format;
    // Only desktop OpenGL asks for a 4.3 core profile; an OpenGL ES backend keeps the default
    // version.
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGL) {
        format.setVersion(4, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    }
    format.setDepthBufferSize(24);
    format.setSamples(4);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

void installApplicationIcon()
{
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/trelvix.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("trelvix"));
}

void registerApplicationFonts()
{
    QStringList files{QStringLiteral(":/fonts/Open_Sans/OpenSans-Light.ttf")};
    for (const QString &folder : {QStringLiteral(":/fonts/Open_Sans"), QStringLiteral(":/fonts/Source_Code_Pro")}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            files << dir.filePath(name);
    }

    // A font that cannot be registered only falls back to a system font.
    int lastRegular = -1;
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        // A failed registration returns -1, so lastRegular holds the id of the last file whose
        // path has "Regular". Its families are logged only when that id is valid.
        if (file.contains(QLatin1String("Regular")))
            lastRegular = id;
    }
    if (lastRegular >= 0)
        qDebug() << QFontDatabase::applicationFontFamilies(lastRegular);
}
