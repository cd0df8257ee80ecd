/*
 * Gathers the value warnings, then the format warnings; only the latter are given the file, so
 * their result is returned.
 */
#include "params/intake_warnings.h"

#include "params/format_warnings.h"
#include "params/value_warnings.h"

namespace quilar {

bool AddIntakeWarnings(ParameterFile& file, const IntakeTrace& trace, const ModelParameters& state,
                       std::optional<double> root_start, WarningList& list) {
  AddValueWarnings(trace, root_start, list);
  return AddFormatWarnings(file, trace, state, list);
}

}  // namespace quilar
