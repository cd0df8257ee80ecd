/*
 * Reads the study's settings out of a parameter file and makes copies of it with one setting
 * changed. Both editing paths go through Apply, which refuses an edit that would alter another
 * value the run reads, so a run's difference can be put down to the one setting. A refusal comes
 * back as a StudyFile with a message and without ok set.
 */
#include "quilar/accuracy/study_files.h"

#include <cstring>
#include <utility>

#include "quilar/parameters.h"

namespace quilar::accuracy {
namespace {

// Comparing the bytes of the reals tells 0.0 from -0.0 and lets a NaN equal an identical NaN,
// which == would not.
bool SameValue(const ParameterValue& a, const ParameterValue& b) {
  return a.found == b.found && a.malformed == b.malformed && a.integer == b.integer &&
         a.text == b.text && std::memcmp(&a.real, &b.real, sizeof(double)) == 0;
}

// The keys, other than `changed`, that the run reads under the file's switches
// and whose lookups give another value in `after`.
std::string OtherChanges(std::string_view before, std::string_view after,
                         const std::string& changed) {
  const std::vector<ParameterValue> a = ReadParameters(before);
  const std::vector<ParameterValue> b = ReadParameters(after);
  std::string keys;
  // Pairing by index relies on both lists holding the same keys in the same order.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key == changed || !(a[i].read || b[i].read)) continue;
    // A key that starts or stops being read counts as a change even if its value is the same.
    if (a[i].read != b[i].read || !SameValue(a[i], b[i])) {
      keys += (keys.empty() ? "" : ", ") + a[i].key;
    }
  }
  return keys;
}

StudyFile Apply(std::string_view bytes, const Setting& setting) {
  StudyFile out;
  const ParameterFileEdit edit = SetParameters(bytes, {setting});
  const SettingOutcome& outcome = edit.settings.front();
  if (!edit.ok) {
    out.message = outcome.message.empty() ? outcome.field.message : outcome.message;
    return out;
  }
  const std::string others = OtherChanges(bytes, edit.bytes, setting.key);
  if (!others.empty()) {
    out.message = "setting " + setting.key + " would change what the run reads for " + others;
    return out;
  }
  out.ok = true;
  out.bytes = std::move(edit.bytes);
  out.text = outcome.field.text;
  return out;
}

}  // namespace

FileSettings ReadFileSettings(std::string_view bytes) {
  FileSettings s;
  double print_hours = 0.0;
  double final_days = 0.0;
  for (const ParameterValue& p : ReadParameters(bytes)) {
    if (p.key == "INC") s.layers = p.integer;
    if (p.key == "SWC") s.output = p.integer;
    if (p.key == "LI") s.root_length = p.real;
    if (p.key == "DELTA") s.delta = p.real;
    if (p.key == "FTD") s.ftd = p.real;
    if (p.key == "PRDELH") print_hours = p.real;
    if (p.key == "FINTIM") final_days = p.real;
  }
  // As the run forms them.
  s.print_interval = print_hours * 3600.0;
  // PRDELH 0.1 gives 360 s and FINTIM 0.01 gives 864 s.
  s.final_time = final_days * 86400.0;
  return s;
}

StudyFile WithLayers(std::string_view bytes, std::int32_t layers) {
  StudyFile out = Apply(bytes, IntegerSetting("INC", layers));
  out.wanted = out.written = layers;
  return out;
}

StudyFile WithReal(std::string_view bytes, const std::string& key, double value) {
  double written = value;
  const FieldText field = RealFieldText(value);
  if (!field.ok) {
    // The nearer of the two neighbours that the field can hold.
    if (!field.below && !field.above) {
      StudyFile out;
      out.message = field.message;
      out.wanted = value;
      return out;
    }
    // A tie goes to the lower neighbour; a missing neighbour leaves the other one.
    const bool below =
        field.below && (!field.above || value - field.below->value <= field.above->value - value);
    written = below ? field.below->value : field.above->value;
  }
  StudyFile out = Apply(bytes, RealSetting(key, written));
  out.wanted = value;
  out.written = written;
  out.exact = written == value;
  return out;
}

}  // namespace quilar::accuracy
