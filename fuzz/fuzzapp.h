// What the fuzz targets that drive a Worker share: the application object it
// needs, without the debug lines it prints (they would only slow the run
// down), and a check that ends the run.
#ifndef TRELVIX_FUZZ_FUZZAPP_H
#define TRELVIX_FUZZ_FUZZAPP_H

#include <QCoreApplication>

#include <cstdlib>

inline void startQuietApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const auto quiet = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    Q_UNUSED(quiet);
}

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

#endif // TRELVIX_FUZZ_FUZZAPP_H
