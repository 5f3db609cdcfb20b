// The program's command line: the export of a data log, which runs without a
// window or display, and the options of a replay in the window.
#ifndef TRELVIX_COMMANDLINE_H
#define TRELVIX_COMMANDLINE_H

#include <QString>

#include <optional>

namespace commandline {

// Whether the arguments ask for work without a window (--export, --help).
bool runsWithoutWindow(int argc, char **argv);

// Runs that work: makes its own QCoreApplication and returns the exit status.
int runWithoutWindow(int argc, char **argv);

// A replay asked for with --replay.
struct ReplayRequest
{
    QString log;
    QString protocol; // empty or "auto": detected
    double frequency = 0;
    QByteArray customFormat; // of a Custom layout: format bytes in hexadecimal
    QByteArray customHeader;
};

// Reads the window's arguments (the application exists). Returns the exit
// status of a usage error, after a line on standard error; else fills replay
// when --replay is given.
std::optional<int> readWindowArguments(std::optional<ReplayRequest> &replay);

} // namespace commandline

#endif // TRELVIX_COMMANDLINE_H
