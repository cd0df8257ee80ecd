#pragma once
// Values that no root and no soil can have, each warned about where the run
// uses it under the file's switches: a root radius R or length LI not above 0;
// a soil volume V not above the root's own volume; IMAX, KM or CLI below 0; a
// liquid fraction T below 0 or above 1; BD and Kd below 0 where SWE 0 derives
// B from them, B below 0 where SWE 2 reads it; DL and FL below 0 where SWF 1
// derives DE from them, DE below 0 where SWF 0 reads it; CMIN above the
// concentration next to the root at the start (CLI for the uniform start
// profile); DELTA, FTD or PRDELH not above 0 in a run that goes on past its
// start (FINTIM above 0), FTD below 0 in any. A value of 0 that a division of
// the model meets is also an arithmetic fault, which the run reports itself;
// the warning comes before it. A value that cannot be read at all stops the
// run and gets no warning here.

#include <optional>

#include "params/intake_trace.h"
#include "params/warning_list.h"

namespace quilar {

// Adds the warnings about the values of the lookups in `trace` (completed) to
// `list`. `root_start` is XLC(INC) of the initial state, where the run built
// one.
void AddValueWarnings(const IntakeTrace& trace, std::optional<double> root_start,
                      WarningList& list);

}  // namespace quilar
