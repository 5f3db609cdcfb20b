// What the sensor expects on the wire, written out by hand: the get commands
// of the read-all-settings pass in their order, and the baud rates in the
// order of the serial scan. Tests compare the program's bytes with these, never
// with the program's own tables, so a wrong entry there cannot pass.
#ifndef TRELVIX_TESTS_WIRETABLES_H
#define TRELVIX_TESTS_WIRETABLES_H

#include <QByteArray>
#include <QList>

namespace wire {

// Without CR LF, as the stand-in reports the lines it received.
inline const QList<QByteArray> readPassCommands{
    "$getsrn#", "$getpelmo#", "$getprn#",       "$getfwv#", "$getfrq#", "$getpid#",  "$getbd1#",
    "$getbd2#", "$getbd3#",   "$getbd4#",       "$getprt#", "$getprt#1", "$getprt#2", "$getprt#3",
    "$geteth#", "$getflg#",   "$gethvon#",      "$getrof#", "$getpof#", "$getyof#",  "$getethstatus#",
    "$getsrp#", "$getdsp#",   "$getsip#",       "$getdip#", "$gettemp#", "$getappv#",
};

// Baud codes 0 to 7 name these rates.
inline const QList<int> baudRates{4800, 9600, 19200, 38400, 57600, 115200, 128000, 230400};

} // namespace wire

#endif // TRELVIX_TESTS_WIRETABLES_H
