// The chart dialog on a clock of the caller's own, for the tools that fill
// its charts faster than real time.
#ifndef TRELVIX_TOOLS_CLOCKEDCHART_H
#define TRELVIX_TOOLS_CLOCKEDCHART_H

#include "dialogchart.h"

class ClockedChart : public DialogChart
{
public:
    qint64 now = 0; // milliseconds since the epoch

protected:
    qint64 currentMSecsSinceEpoch() const override { return now; }
};

#endif
