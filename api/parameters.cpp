// The values a run reads from a parameter file, as the public interface gives
// them: every lookup of the parameter table, on the file's bytes.
#include "quilar/parameters.h"

#include "model/model_state.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"

namespace quilar {

std::vector<ParameterValue> ReadParameters(std::string_view bytes) {
  ParameterFile file;
  OpenParameterBytes(file, bytes);
  ModelParameters state;
  std::vector<ParameterValue> values;
  for (const ParameterInfo& parameter : Parameters()) {
    LookupTrace trace;
    const LookupStatus status = LookupParameter(file, parameter, state, &trace);
    ParameterValue value;
    value.key = parameter.key;
    value.kind = parameter.kind;
    value.found = status == LookupStatus::kFound;
    value.malformed = status == LookupStatus::kMalformed;
    value.line = trace.line_number;
    values.push_back(std::move(value));
  }
  // The values as the lookups left them, and which ones the switches read.
  std::size_t i = 0;
  for (const ParameterInfo& parameter : Parameters()) {
    ParameterValue& value = values[i++];
    value.read = IsLookedUp(parameter, state);
    switch (parameter.kind) {
      case ParameterKind::kText:
        value.text.assign((state.*parameter.text).data(), (state.*parameter.text).size());
        break;
      case ParameterKind::kInteger:
        value.integer = state.*parameter.integer;
        break;
      case ParameterKind::kReal:
        value.real = state.*parameter.real;
        break;
    }
  }
  return values;
}

}  // namespace quilar
