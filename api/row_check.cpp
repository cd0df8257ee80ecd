// A row of an ensemble is run only when its file is what it should be: every
// swept value set by the exact writer and read back by the run's lookups as
// exactly that value, every other parameter the run reads as in the base file.
#include "api/row_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <utility>
#include <variant>

#include "params/parameter_set.h"
#include "quilar/quoted_text.h"
#include "results/result_file.h"

namespace quilar::detail {
namespace {

// The shortest text that gives the double back.
std::string NumberText(double value) {
  // The longest shortest form of a double takes 24 characters, so the conversion cannot run out of
  // room. to_chars writes no terminating zero, hence the string is built from both ends.
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

std::string Shown(const ParameterValue& value) {
  switch (value.kind) {
    case ValueKind::kText:
      return QuotedText(value.text);
    case ValueKind::kInteger:
      return std::to_string(value.integer);
    case ValueKind::kReal:
      break;
  }
  return NumberText(value.real);
}

std::string Shown(const Setting& setting) {
  if (const auto* text = std::get_if<std::string>(&setting.value)) return QuotedText(*text);
  if (const auto* integer = std::get_if<std::int64_t>(&setting.value)) {
    return std::to_string(*integer);
  }
  return NumberText(std::get<double>(setting.value));
}

// The kind of a decides for both, so the two must be lookups of the same parameter. Reals are
// compared by their bits: 0.0 and -0.0 differ, while a NaN equals a NaN of the same bits.
bool SameValue(const ParameterValue& a, const ParameterValue& b) {
  switch (a.kind) {
    case ValueKind::kText:
      return a.text == b.text;
    case ValueKind::kInteger:
      return a.integer == b.integer;
    case ValueKind::kReal:
      break;
  }
  return std::bit_cast<std::uint64_t>(a.real) == std::bit_cast<std::uint64_t>(b.real);
}

// Whether the lookup gives the setting's value: a text as the run reads it,
// filled up with blanks to its 12 characters.
bool Intended(const ParameterValue& read, const Setting& setting) {
  if (read.status != LookupStatus::kFound || read.kind != KindOf(setting)) return false;
  if (const auto* text = std::get_if<std::string>(&setting.value)) {
    std::string filled = *text;
    // A text of two characters gets ten blanks; one longer than 12 is cut to its first 12 before
    // it is compared.
    filled.resize(12, ' ');
    return read.text == filled;
  }
  if (const auto* integer = std::get_if<std::int64_t>(&setting.value)) {
    return read.integer == *integer;
  }
  return std::bit_cast<std::uint64_t>(read.real) ==
         std::bit_cast<std::uint64_t>(std::get<double>(setting.value));
}

bool Unreadable(LookupStatus status) {
  return status == LookupStatus::kMalformed || status == LookupStatus::kDeviceFailure;
}

// A value that was not found has no line to name, so the message speaks of the start value
// instead.
std::string Source(const ParameterValue& value) {
  if (value.status == LookupStatus::kNotFound) return "its start value";
  return "line " + std::to_string(value.line);
}

const char* ReadWhen(const std::string& key) {
  const ParameterInfo* parameter = FindParameter(key);
  return parameter != nullptr ? ReadCondition(*parameter) : "";
}

}  // namespace

// The typed settings come first, then the texts that could be read as settings, each group in the
// row's order. A text that cannot be read is left out of the result, and is reported only if the
// caller passes `refused`.
std::vector<Setting> RowSettings(const EnsembleRow& row,
                                 std::vector<std::pair<std::string, std::string>>* refused) {
  std::vector<Setting> settings;
  settings.reserve(row.settings.size() + row.texts.size());
  settings.insert(settings.end(), row.settings.begin(), row.settings.end());
  for (const RowText& text : row.texts) {
    SettingText read = ReadSetting(text.key, text.text);
    if (read.ok) {
      settings.push_back(std::move(read.setting));
    } else if (refused != nullptr) {
      refused->emplace_back(text.key, std::move(read.message));
    }
  }
  return settings;
}

// The row is counted from 0 in the refusal's field but from 1 in its text: row 0 with key K and
// message M gives "row 1, key K: M". The text is put together before key and message are moved
// from.
EnsembleRefusal RowRefusal(std::size_t row, std::string key, std::string message, bool about_key) {
  EnsembleRefusal refusal;
  refusal.row = static_cast<std::int64_t>(row);
  refusal.text = "row " + std::to_string(row + 1);
  if (about_key) refusal.text += ", key " + key;
  refusal.text += ": " + message;
  refusal.key = std::move(key);
  refusal.message = std::move(message);
  return refusal;
}

// Sets the row's values in the base bytes, looks every parameter up again in the result and
// compares that with the settings and with the base reading. Problems are gathered, not thrown.
// Since the file is filled in even when the comparison finds refusals, a caller must go by the
// refusals and not by whether there is a file.
RowCheck CheckRow(const Ensemble& ensemble, const BaseReading& base, std::size_t row) {
  RowCheck check;
  std::vector<std::pair<std::string, std::string>> refused;
  const std::vector<Setting> settings = RowSettings(ensemble.rows[row], &refused);
  for (auto& [key, message] : refused) {
    check.refusals.push_back(RowRefusal(row, std::move(key), std::move(message), true));
  }
  // The values that could be read are set all the same, so that every
  // problem of the row is told at once.
  ParameterFileEdit edit = SetParameters(base.bytes, settings, ensemble.fit);
  for (const SettingOutcome& outcome : edit.settings) {
    if (outcome.ok) continue;
    check.refusals.push_back(RowRefusal(row, outcome.key, outcome.message, true));
    check.refusals.back().field = outcome.field;
  }
  // If a setting failed, the edited bytes do not hold the whole row, and comparing them would only
  // report consequences of the refusals already gathered. The file, inc and swc then keep their
  // initial values.
  if (!check.refusals.empty()) return check;

  // What the run must read back: each value as written (the nearest that
  // fits where one was rounded).
  std::vector<Setting> written;
  for (const SettingOutcome& outcome : edit.settings) {
    written.push_back(outcome.written);
    // A rounded value is no refusal: the comparison below uses the value as written, and the
    // rounding is handed on with the field's text and its message.
    if (outcome.rounded) {
      check.rounded.push_back(
          {row, outcome.key, outcome.written, outcome.field.text, outcome.message});
    }
  }
  const std::vector<ParameterValue> read = ReadParameters(edit.bytes);
  std::vector<std::string> swept;
  for (const Setting& setting : written) swept.push_back(setting.key);
  // Sorted, so that the message does not depend on the order in which the row gives its settings.
  std::sort(swept.begin(), swept.end());
  std::string setting_words = "setting";
  for (const std::string& key : swept) setting_words += " " + key;

  for (std::size_t i = 0; i < read.size(); ++i) {
    const ParameterValue& now = read[i];
    // The two readings are paired by position, so base.lookups must hold the same parameters in
    // the same order as ReadParameters gives them.
    const ParameterValue& before = base.lookups[i];
    // Both switches are taken from the edited file, so a row that sweeps one of them gets its own
    // value here and not the base file's.
    if (now.key == "INC") check.inc = now.integer;
    if (now.key == "SWC") check.swc = now.integer;
    const auto setting = std::find_if(written.begin(), written.end(),
                                      [&](const Setting& s) { return s.key == now.key; });
    if (setting != written.end()) {
      if (!Intended(now, *setting)) {
        check.refusals.push_back(RowRefusal(
            row, now.key,
            "quilar would read " + Shown(now) + " instead of the intended value " + Shown(*setting),
            true));
      } else if (!now.read) {
        std::string message = "quilar does not read " + now.key +
                              " under this row's switches: it reads " + now.key + " " +
                              ReadWhen(now.key);
        // The value arrived as it should but has no effect on the run. Depending on unread_keys
        // this refuses the row or leaves only a message in check.unread.
        if (ensemble.unread_keys == UnreadKeys::kRefuse) {
          check.refusals.push_back(RowRefusal(row, now.key, std::move(message), true));
        } else {
          check.unread.push_back(std::move(message));
        }
      }
      // A swept parameter is meant to differ from the base file, so it must not reach the
      // comparison with it.
      continue;
    }
    // What the run does not read under this row's switches cannot alter it, even if its line
    // changed or is malformed.
    if (!now.read) continue;
    if (Unreadable(now.status)) {
      // This refuses the row even where the base file has the same unreadable value. The row did
      // not set this key, so the text does not name it as one of the row's keys.
      check.refusals.push_back(RowRefusal(
          row, now.key,
          "quilar cannot read the value of " + now.key + " at line " + std::to_string(now.line),
          false));
    } else if (now.status != before.status || !SameValue(now, before)) {
      check.refusals.push_back(RowRefusal(row, now.key,
                                          setting_words + " would also change what quilar reads " +
                                              "for " + now.key + ": " + Source(now) +
                                              " instead of " + Source(before),
                                          false));
    }
  }

  std::array<char, 12> file{};
  for (const ParameterValue& value : read) {
    if (value.key == "FILE") {
      std::copy_n(value.text.begin(), std::min<std::size_t>(file.size(), value.text.size()),
                  file.begin());
    }
  }
  // A result_name of nothing but blanks counts as none.
  const bool named = ensemble.result_name && !TrimBlanks(*ensemble.result_name).empty();
  if (ResultFileName(file).empty() && !named) {
    check.refusals.push_back(RowRefusal(
        row, "FILE",
        "FILE is blank, so the run would ask for the result file's name; give the ensemble "
        "a result_name",
        false));
  }
  // Moved last, because the lookups and the settings' outcomes above still need the edit.
  check.file = std::move(edit.bytes);
  return check;
}

}  // namespace quilar::detail
