#pragma once
// The warnings about a run's parameter file: the traps of its fixed columns
// (params/format_warnings.h) and the values no root and no soil can have
// (params/value_warnings.h). A run gives them, and the checker shows them.

#include <optional>

#include "model/model_state.h"
#include "params/intake_trace.h"
#include "params/parameter_file.h"
#include "params/warning_list.h"

namespace quilar {

// Adds them to `list`, from the completed `trace` of the intake of `file`, with
// the switches of `state` and XLC(INC) of the initial state where the run
// built one. False when the file cannot be read again.
bool AddIntakeWarnings(ParameterFile& file, const IntakeTrace& trace, const ModelParameters& state,
                       std::optional<double> root_start, WarningList& list);

}  // namespace quilar
