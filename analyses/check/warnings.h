#pragma once
// The checker's warnings: the run's own about the parameter file (the library's
// rules, params/intake_warnings.h), with what only a check tells besides: a
// real read through its implied decimals where no text with a point holds it
// (the writer's "12345-5", or digits such as "1234567" meant as a whole
// number), a value that cannot be read, where the run will stop, and a blank
// FILE, for which the run will ask for a name.

#include <cstddef>
#include <optional>
#include <vector>

#include "model/model_state.h"
#include "params/intake_trace.h"
#include "params/parameter_file.h"
#include "quilar/warning.h"

namespace quilar::check {

// The warnings by line: the run's own, and with them what only a check tells;
// of the records' warnings at most kMaxWarnings each, the `more` counting the
// rest.
struct CheckWarnings {
  std::vector<Warning> run;
  std::size_t more_of_run = 0;
  std::vector<Warning> all;
  std::size_t more = 0;
};

// `root_start` is XLC(INC) of the initial state, where the start-up built one.
// Returns false when the file cannot be read again.
bool CollectWarnings(ParameterFile& file, const IntakeTrace& trace, const ModelParameters& parameters,
                     std::optional<double> root_start, CheckWarnings& warnings);

}  // namespace quilar::check
