#pragma once
// The warnings of a run: about its parameter file once the start-up has read
// it, and at the end of the step loop about its reports of pools below zero.
// A strict run stops instead: before the step loop when its parameter file
// has a warning, after it when a pool went below zero.

#include <cstddef>
#include <optional>
#include <vector>

#include "params/intake_trace.h"
#include "quilar/warning.h"
#include "run/run_driver.h"

namespace quilar {

// After StartUp, whose intake `trace` observed (StartUp's `end`, if any): the
// warnings about the parameter file by line, at most kMaxWarnings of them,
// `more` counting the rest. None when the file could not be opened.
std::vector<Warning> ParameterFileWarnings(Run& run, IntakeTrace& trace,
                                           const std::optional<RunEnd>& end, std::size_t& more);

// "864 reports of pools below zero from TIMED 0.0417: the results are not
// physical", after a step loop that printed any.
std::optional<Warning> PoolWarning(const PoolReports& reports);

// Whether a strict run with warnings about its parameter file stops before
// its step loop, after StartUp's `end`: when the start-up went through or
// ended in an arithmetic fault (an error stop or a failure stays as it is).
bool StopsStrictly(const std::optional<RunEnd>& end);

// The end of a strict run whose parameter file has `warnings` warnings: an
// error stop, with nothing of the start-up's console kept (nothing is run).
RunEnd StrictStop(Run& run, std::size_t warnings);

// The end of a strict run whose pools went below zero: a failure, so that no
// result file is written.
RunEnd StrictFailure(const Run& run);

}  // namespace quilar
