#include "analyses/check/warnings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "analyses/check/derivation_text.h"
#include "analyses/check/record_fields.h"
#include "params/parameter_set.h"
#include "quilar/parameter_writer.h"
#include "textio/record_text.h"

namespace quilar::check {
namespace {

// What a real without a decimal point stands for when read as an everyday
// number (the digits a whole number, then the exponent): "12345-5" 0.12345,
// "1234567" 1234567, "15E3" 15000; and the text that makes the program read
// it, written by the program's own writer, or the nearest values that fit the
// seven columns where none does.
std::string WholeNumberAdvice(const std::string& collected) {
  const std::size_t exponent = collected.find_first_of("EeDd+-", 1);
  std::string everyday = collected.substr(0, exponent);
  if (exponent != std::string::npos) {
    const bool letter =
        std::string_view("EeDd").find(collected[exponent]) != std::string_view::npos;
    everyday.append("e").append(collected.substr(letter ? exponent + 1 : exponent));
  }
  const double meant = std::strtod(everyday.c_str(), nullptr);
  const FieldText field = RealFieldText(meant);
  std::string advice;
  if (field.ok) {
    advice.append("write ").append(QuotedText(field.text)).append(" for ").append(RealText(meant));
    return advice;
  }
  advice.append("no text of the seven columns reads ").append(RealText(meant));
  if (field.has_below && field.has_above) {
    advice.append("; the nearest values that fit are ").append(RealText(field.below));
    advice.append(" (").append(QuotedText(field.below_text)).append(") and ");
    advice.append(RealText(field.above)).append(" (").append(QuotedText(field.above_text));
    advice.append(")");
  }
  return advice;
}

constexpr char kEndOfFileMark = 26;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

const ParameterInfo* KeyNamedIgnoringCase(std::string_view word) {
  for (const ParameterInfo& p : Parameters()) {
    if (SameIgnoringCase(word, p.key)) return &p;
  }
  return nullptr;
}

std::string ValueText(const LookupRecord& r) {
  switch (r.parameter->kind) {
    case ParameterKind::kText:
      return QuotedText(std::string_view(r.text.data(), r.text.size()));
    case ParameterKind::kInteger:
      return std::to_string(r.integer);
    case ParameterKind::kReal:
      return RealText(r.real);
  }
  return {};
}

// Where a key gets its value, for a warning about another record.
std::string WhereKeyReads(const LookupRecord& r) {
  const std::string key = r.parameter->key;
  if (r.fate == Fate::kNotLookedUp) return key + " is not looked up";
  if (r.matched()) return key + " is read from line " + std::to_string(r.line);
  return key + " finds no record and keeps its start value";
}

class Collector {
 public:
  Collector(const IntakeTrace& trace, const ModelParameters& parameters)
      : trace_(trace), parameters_(parameters) {}

  void Add(long line, std::string text) {
    if (warnings_.size() < kMaxWarnings) {
      warnings_.push_back({line, std::move(text)});
    } else {
      ++more_;
    }
  }
  std::size_t more() const { return more_; }

  // The traps of a record that answered a key.
  void AnswerTraps(const LookupRecord& r) {
    const std::string key = r.parameter->key;
    const std::string_view data = r.record;
    const std::string_view word = OwnKey(data);
    if (word != key) {
      const ParameterInfo* other = FindParameter(word);
      Add(r.line, other != nullptr
                      ? key + " takes the " + std::string(other->key) +
                            " record: the first record that begins with " + key + " wins, so " +
                            key + " reads " + ValueText(r)
                      : key + " takes this record, which begins with " + QuotedText(word) +
                            ": any record that begins with " + key + " matches");
    }
    SkippedColumnTraps(r, word);
    const FieldColumns field = ValueColumns(r.parameter->kind);
    const std::string_view columns = RecordColumns(data, field.first, field.last);
    const std::string range = std::to_string(field.first) + "-" + std::to_string(field.last);
    if (r.status == LookupStatus::kMalformed) {
      const bool integer = r.parameter->kind == ParameterKind::kInteger;
      Add(r.line,
          "columns " + range + " hold " + QuotedText(columns) + ", which is no " +
              (integer ? "integer (an integer takes digits and a sign, no point)" : "real") +
              (r.fate == Fate::kRead ? ": the run stops at the lookup of " + key
                                     : ": the run would stop at the lookup of " + key));
      return;
    }
    if (columns.find(kEndOfFileMark) != std::string_view::npos) {
      Add(r.line, "a character of code 26 in columns " + range +
                      " ends the reading like the end of the file: " + key +
                      " keeps its start value");
      return;
    }
    if (r.parameter->kind == ParameterKind::kText) {
      if (columns.find_first_not_of(' ') == std::string_view::npos) {
        Add(r.line, "columns " + range + " are blank: the result file's name is blank, and the " +
                        "program asks for one at the end of the run");
      }
    } else {
      const std::string collected = CollectedValueText(columns);
      if (collected.empty()) {
        Add(r.line, "columns " + range + " hold no value: " + key + " reads 0");
      } else if (r.parameter->kind == ParameterKind::kReal && HasImpliedDecimals(collected)) {
        Add(r.line, "the real " + QuotedText(collected) +
                        " has no decimal point, so its last four digits are decimals: " + key +
                        " reads " + ValueText(r) + " (" + WholeNumberAdvice(collected) + ")");
      }
    }
    BeyondFieldTraps(r, field);
  }

  // Non-blank characters between the word and column 10 are never read; when
  // they run up to column 9 the value has begun too early and lost them.
  void SkippedColumnTraps(const LookupRecord& r, std::string_view word) {
    const std::string_view data = r.record;
    if (word.size() >= static_cast<std::size_t>(kLastSkippedColumn)) return;
    const std::string_view skipped =
        RecordColumns(data, word.size() + 1, static_cast<std::size_t>(kLastSkippedColumn));
    const std::size_t first = skipped.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      const std::size_t last = skipped.find_last_not_of(' ');
      const std::size_t from = word.size() + 1 + first;
      const std::size_t to = word.size() + 1 + last;
      std::string text =
          (from == to ? "column " + std::to_string(from) + " holds "
                      : "columns " + std::to_string(from) + "-" + std::to_string(to) + " hold ") +
          QuotedText(skipped.substr(first, last - first + 1)) +
          ", never read (columns 1 to 9 are skipped)";
      if (to == static_cast<std::size_t>(kLastSkippedColumn) &&
          data.size() > static_cast<std::size_t>(kLastSkippedColumn) &&
          data[static_cast<std::size_t>(kLastSkippedColumn)] != ' ') {
        text += ": the value starts in column " + std::to_string(from) +
                " instead of 10 and loses its first characters";
      }
      if (skipped.find('\t') != std::string_view::npos) {
        text += "; a tab is one column, not a move to a tab stop";
      }
      Add(r.line, text + "; " + r.parameter->key + " reads " + ValueText(r));
    }
  }

  void BeyondFieldTraps(const LookupRecord& r, FieldColumns field) {
    const std::string_view data = r.record;
    if (data.size() <= static_cast<std::size_t>(field.last)) return;
    const std::string_view beyond = data.substr(field.last);
    const std::size_t first = beyond.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    const bool runs_on = first == 0 && data[field.last - 1] != ' ';
    std::string text = runs_on ? "the value runs on past column " + std::to_string(field.last) +
                                     ": " + QuotedText(beyond.substr(0, beyond.find(' '))) +
                                     " from column " + std::to_string(field.last + 1) +
                                     " is ignored, " + r.parameter->key + " reads " + ValueText(r)
                               : "characters beyond column " + std::to_string(field.last) +
                                     " are ignored: " + QuotedText(beyond.substr(first, 24));
    Add(r.line, text);
  }

  // The traps of records that answer no key the way they were meant to.
  void RecordTraps(const ScannedRecord& record) {
    const std::string_view data = record.data;
    const long line = record.line;
    if (data.find_first_not_of(" \t") == std::string_view::npos) return;
    const bool answers = std::any_of(trace_.records().begin(), trace_.records().end(),
                                     [line](const LookupRecord& r) { return r.line == line; });
    if (data.front() == ' ' || data.front() == '\t') {
      const std::string_view rest = data.substr(data.find_first_not_of(" \t"));
      const ParameterInfo* meant = KeyNamedIgnoringCase(LeadingWord(rest));
      if (meant != nullptr) {
        Add(line,
            "the record begins with a blank, so no key matches it (a key must begin in "
            "column 1): " +
                WhereKeyReads(trace_.Of(meant->key)));
        return;
      }
    }
    const std::string_view word = OwnKey(data);
    const ParameterInfo* exact = FindParameter(word);
    if (exact == nullptr) {
      const ParameterInfo* meant = KeyNamedIgnoringCase(word);
      if (meant != nullptr) {
        Add(line, QuotedText(word) + " is not the key " + meant->key +
                      " (keys are compared character by character, case included): " +
                      WhereKeyReads(trace_.Of(meant->key)));
        return;
      }
      if (!answers) Add(line, "no key reads this record");
      return;
    }
    const LookupRecord& r = trace_.Of(exact->key);
    const std::string key = exact->key;
    if (r.fate == Fate::kNotLookedUp) {
      const bool b = key == "B";
      Add(line, "this " + key + " record is never read: " + key + " is looked up only when " +
                    (b ? "SWE is 2 (" + BufferPowerRule(parameters_)
                       : "SWF is 0 (" + DiffusionRule(parameters_)) +
                    ")");
    } else if (r.line != line) {
      Add(line, "this " + key + " record is never read: " + key + " takes line " +
                    std::to_string(r.line) + ", the first record that begins with " + key);
    }
  }

  // By line; a record that answers two keys (BD and B) states a trap once.
  std::vector<Warning> Sorted() {
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    std::vector<Warning> unique;
    for (Warning& w : warnings_) {
      bool repeated = false;
      for (auto u = unique.rbegin(); u != unique.rend() && u->line == w.line; ++u) {
        repeated = repeated || u->text == w.text;
      }
      if (!repeated) unique.push_back(std::move(w));
    }
    return unique;
  }

 private:
  const IntakeTrace& trace_;
  const ModelParameters& parameters_;
  std::vector<Warning> warnings_;
  std::size_t more_ = 0;
};

}  // namespace

bool CollectWarnings(ParameterFile& file, const IntakeTrace& trace,
                     const ModelParameters& parameters, std::vector<Warning>& warnings,
                     std::size_t& more) {
  Collector collector(trace, parameters);
  for (const LookupRecord& r : trace.records()) {
    if (r.matched()) collector.AnswerTraps(r);
  }
  const bool read = ForEachRecord(
      file, [&collector](const ScannedRecord& record) { collector.RecordTraps(record); });
  warnings = collector.Sorted();
  more = collector.more();
  return read;
}

}  // namespace quilar::check
