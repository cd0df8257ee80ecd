// The values a run reads from a parameter file, as the public interface gives
// them: every lookup of the parameter table, on the file's bytes.
#include "quilar/parameters.h"

#include "model/model_state.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "textio/input_fields.h"

namespace quilar {

namespace {

// Every parameter looked up in the open file, in the order of the lookups, and
// which of them the switches read.
std::vector<ParameterValue> LookUpAll(ParameterFile& file) {
  ModelState state;
  std::vector<ParameterValue> values;
  for (const ParameterInfo& parameter : Parameters()) {
    LookupTrace trace;
    const LookupStatus status = LookupParameter(file, parameter, state, &trace);
    ParameterValue value;
    value.key = parameter.key;
    value.kind = parameter.kind;
    value.status = status;
    value.found = status == LookupStatus::kFound;
    value.malformed = status == LookupStatus::kMalformed;
    value.line = trace.line_number;
    values.push_back(std::move(value));
  }
  CloseParameterFile(file);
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

}  // namespace

std::vector<ParameterValue> ReadParameters(std::string_view bytes) {
  ParameterFile file;
  OpenParameterBytes(file, bytes);
  return LookUpAll(file);
}

std::optional<std::vector<ParameterValue>> ReadParameterFile(const std::string& path) {
  ParameterFile file;
  if (OpenParameterFile(file, path.c_str()) != OpenStatus::kOpened) return std::nullopt;
  return LookUpAll(file);
}

FieldValue ReadValueField(ValueKind kind, std::string_view field) {
  // Columns 1 to 9 are skipped: the field stands behind nine blanks.
  std::string record(kSkippedColumns, ' ');
  record.append(field);
  FieldValue value;
  switch (kind) {
    case ValueKind::kText: {
      const TextValue text = ReadTextField(record);
      value.text.assign(text.data(), text.size());
      break;
    }
    case ValueKind::kInteger:
      value.status = ReadIntegerField(record, value.integer);
      break;
    case ValueKind::kReal:
      value.status = ReadRealField(record, value.real);
      break;
  }
  return value;
}

}  // namespace quilar
