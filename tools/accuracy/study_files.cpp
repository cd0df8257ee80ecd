/*
 * Makes a copy of a parameter file with one value changed, and hands it over only when nothing
 * else the run reads has moved. WithLayers and WithReal turn the wanted value into a setting,
 * Apply makes the edit, and OtherChanges looks every parameter up in the old and the new bytes and
 * compares them. A refusal carries a message in place of the bytes. ReadFileSettings only reads:
 * it takes a few values from a file and gives the times in seconds.
 */
#include "tools/accuracy/study_files.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "params/parameter_writer.h"

namespace quilar::accuracy {
namespace {

// Every parameter as the lookups read it from `bytes`, whatever the switches:
// a file whose lookups all agree with the user's but for one key is the user's
// run but for that key.
struct ReadBack {
  // The four lists run in step: entry i of each belongs to the i-th of Parameters(), whatever its
  // kind.
  std::vector<LookupStatus> status;
  std::vector<TextValue> texts;
  std::vector<std::int32_t> integers;
  std::vector<double> reals;
};

ReadBack ReadEveryParameter(std::string_view bytes) {
  auto file = std::make_unique<ParameterFile>();
  OpenParameterBytes(*file, bytes);
  ReadBack read;
  for (const ParameterInfo& p : Parameters()) {
    // Fresh zeros for each key fill the two lists its kind does not use, so those entries agree
    // between any two files.
    TextValue text{};
    std::int32_t integer = 0;
    double real = 0.0;
    switch (p.kind) {
      case ParameterKind::kText:
        read.status.push_back(LookupText(*file, p.key, text));
        break;
      case ParameterKind::kInteger:
        read.status.push_back(LookupInteger(*file, p.key, integer));
        break;
      case ParameterKind::kReal:
        read.status.push_back(LookupReal(*file, p.key, real));
        break;
    }
    read.texts.push_back(text);
    read.integers.push_back(integer);
    read.reals.push_back(real);
  }
  CloseParameterFile(*file);
  return read;
}

// The keys, other than `changed`, that the run reads (B only with SWE 2, DE
// only with SWF 0) and whose lookups give another value in `after`.
std::string OtherChanges(std::string_view before, std::string_view after,
                         const std::string& changed) {
  const ReadBack a = ReadEveryParameter(before);
  const ReadBack b = ReadEveryParameter(after);
  // The switches are the edited file's, so an edit that turns one is judged by the keys the new
  // run looks up. They are all set before the comparison starts, since a key's switch may stand
  // after it in the table.
  ModelState switches;
  std::size_t i = 0;
  for (const ParameterInfo& p : Parameters()) {
    if (p.integer != nullptr) switches.*p.integer = a.integers[i];
    ++i;
  }
  std::string keys;
  i = 0;
  for (const ParameterInfo& p : Parameters()) {
    if (!IsLookedUp(p, switches)) {
      ++i;
      continue;
    }
    // The reals are compared by their bits: 0.0 and -0.0 count as a change, two identical NaNs do
    // not.
    const bool same = a.status[i] == b.status[i] && a.texts[i] == b.texts[i] &&
                      a.integers[i] == b.integers[i] &&
                      std::memcmp(&a.reals[i], &b.reals[i], sizeof(double)) == 0;
    if (!same && changed != p.key) keys += (keys.empty() ? "" : ", ") + std::string(p.key);
    ++i;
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
  // An edit can succeed and still alter what another key's lookup finds, so success alone is not
  // enough.
  const std::string others = OtherChanges(bytes, edit.bytes, setting.key);
  if (!others.empty()) {
    out.message = "setting " + setting.key + " would change what the run reads for " + others;
    return out;
  }
  out.ok = true;
  out.bytes = edit.bytes;
  out.text = outcome.field.text;
  return out;
}

}  // namespace

FileSettings ReadFileSettings(std::string_view bytes) {
  auto file = std::make_unique<ParameterFile>();
  OpenParameterBytes(*file, bytes);
  FileSettings s;
  double print_hours = 0.0;
  double final_days = 0.0;
  LookupInteger(*file, "INC", s.layers);
  LookupInteger(*file, "SWC", s.output);
  LookupReal(*file, "LI", s.root_length);
  LookupReal(*file, "DELTA", s.delta);
  LookupReal(*file, "FTD", s.ftd);
  LookupReal(*file, "PRDELH", print_hours);
  LookupReal(*file, "FINTIM", final_days);
  CloseParameterFile(*file);
  // As the run forms them.
  s.print_interval = print_hours * 3600.0;
  // A FINTIM of 2 days becomes 172800 seconds.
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
    if (!field.has_below && !field.has_above) {
      StudyFile out;
      out.message = field.message;
      out.wanted = value;
      return out;
    }
    // A lone neighbour is taken as it is. Between 1.5 and 2.0, 1.6 goes down (0.1 against 0.4),
    // and 1.75, an exact tie, goes down too.
    const bool below =
        field.has_below && (!field.has_above || value - field.below <= field.above - value);
    written = below ? field.below : field.above;
  }
  StudyFile out = Apply(bytes, RealSetting(key, written));
  // The caller gets both numbers, also when the edit is refused, and so can see the shift.
  out.wanted = value;
  out.written = written;
  out.exact = written == value;
  return out;
}

}  // namespace quilar::accuracy
