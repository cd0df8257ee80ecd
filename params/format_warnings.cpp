#include "params/format_warnings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "params/derivation_text.h"
#include "params/record_words.h"
#include "quilar/parameter_writer.h"
#include "quilar/quoted_text.h"
#include "textio/input_fields.h"
#include "textio/real_text.h"
#include "textio/record_text.h"

namespace quilar {
namespace {

constexpr std::size_t kLastSkipped = kLastSkippedColumn;

constexpr char kEndOfFileMark = 26;

// Letters are compared in either case as the program's own characters are:
// ASCII, whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

// One letter away, in any case: one letter more, one less, one other, or two
// neighbours swapped ("IMX", "IMAXX", "IMAC", "IAMX" for IMAX).
bool OneLetterAway(std::string_view word, std::string_view key) {
  if (word.size() > key.size()) std::swap(word, key);
  if (key.size() - word.size() > 1) return false;
  std::size_t i = 0;
  while (i < word.size() && Upper(word[i]) == Upper(key[i])) ++i;
  if (i == word.size()) return key.size() == word.size() + 1;  // one letter more at the end
  const auto same_from = [&](std::size_t w, std::size_t k) {
    return SameIgnoringCase(word.substr(w), key.substr(k));
  };
  if (word.size() < key.size()) return same_from(i, i + 1);  // one letter more inside
  if (same_from(i + 1, i + 1)) return true;                  // one letter other
  return i + 1 < word.size() && Upper(word[i]) == Upper(key[i + 1]) &&
         Upper(word[i + 1]) == Upper(key[i]) && same_from(i + 2, i + 2);  // two swapped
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
  if (r.fate == LookupFate::kNotLookedUp) return key + " is not looked up";
  if (r.matched()) return key + " is read from line " + std::to_string(r.line);
  return key + " finds no record and keeps its start value";
}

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
  if (field.below && field.above) {
    advice.append("; the nearest values that fit are ").append(RealText(field.below->value));
    advice.append(" (").append(QuotedText(field.below->text)).append(") and ");
    advice.append(RealText(field.above->value)).append(" (").append(QuotedText(field.above->text));
    advice.append(")");
  }
  return advice;
}

class Collector {
 public:
  Collector(const IntakeTrace& trace, const ModelParameters& state, WarningList& list)
      : trace_(trace), state_(state), list_(list) {
    for (const ParameterInfo& p : Parameters()) {
      near_[static_cast<unsigned char>(Upper(p.key[0]))].push_back({p.key, &p});
    }
    for (const LookupRecord& r : trace.records()) {
      if (r.matched()) answered_.push_back(r.line);
      if (std::string_view(r.parameter->key).size() >= 2 && r.fate != LookupFate::kNotLookedUp &&
          !r.matched()) {
        missing_.push_back(&r);
      }
    }
    std::sort(answered_.begin(), answered_.end());
  }

  // The traps of a record that answered a key.
  void AnswerTraps(const LookupRecord& r) {
    const std::string key = r.parameter->key;
    const std::string_view data = r.record;
    const std::string_view word = OwnKey(data);
    if (word != key) {
      const ParameterInfo* other = FindParameter(word);
      Add(r.line, key,
          other != nullptr ? key + " takes the " + std::string(other->key) +
                                 " record: the first record that begins with " + key +
                                 " wins, so " + key + " reads " + ValueText(r)
                           : key + " takes this record, which begins with " + QuotedText(word) +
                                 ": any record that begins with " + key + " matches");
    }
    SkippedColumnTraps(r, word);
    // A value that cannot be read stops the run, which says so itself.
    if (r.status == LookupStatus::kMalformed) return;
    const FieldColumns field = ValueColumns(r.parameter->kind);
    const std::string_view columns = RecordColumns(data, field.first, field.last);
    const std::string range = std::to_string(field.first) + "-" + std::to_string(field.last);
    if (columns.find(kEndOfFileMark) != std::string_view::npos) {
      Add(r.line, key,
          "a character of code 26 in columns " + range +
              " ends the reading like the end of the file: " + key + " keeps its start value");
      return;
    }
    if (r.parameter->kind != ParameterKind::kText) {
      const std::string collected = CollectedValueText(columns);
      if (collected.empty()) {
        Add(r.line, key, "columns " + range + " hold no value: " + key + " reads 0");
      } else if (r.parameter->kind == ParameterKind::kReal && HasImpliedDecimals(collected) &&
                 PointTextHolds(r.real)) {
        Add(r.line, key, ImpliedDecimalsText(r, collected));
      }
    }
    BeyondFieldTraps(r, field);
  }

  // Non-blank characters between the word and column 10 are never read; when
  // they run up to column 9 the value has begun too early and lost them.
  void SkippedColumnTraps(const LookupRecord& r, std::string_view word) {
    const std::string_view data = r.record;
    if (word.size() >= kLastSkipped) return;
    const std::string_view skipped = RecordColumns(data, word.size() + 1, kLastSkipped);
    const std::size_t first = skipped.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    const std::size_t last = skipped.find_last_not_of(' ');
    const std::size_t from = word.size() + 1 + first;
    const std::size_t to = word.size() + 1 + last;
    std::string text =
        (from == to ? "column " + std::to_string(from) + " holds "
                    : "columns " + std::to_string(from) + "-" + std::to_string(to) + " hold ") +
        QuotedText(skipped.substr(first, last - first + 1)) +
        ", never read (columns 1 to 9 are skipped)";
    if (to == kLastSkipped && data.size() > kLastSkipped && data[kLastSkipped] != ' ') {
      text += ": the value starts in column " + std::to_string(from) +
              " instead of 10 and loses its first characters";
    }
    if (skipped.find('\t') != std::string_view::npos) {
      text += "; a tab is one column, not a move to a tab stop";
    }
    Add(r.line, r.parameter->key, text + "; " + r.parameter->key + " reads " + ValueText(r));
  }

  void BeyondFieldTraps(const LookupRecord& r, FieldColumns field) {
    const std::string_view data = r.record;
    if (data.size() <= static_cast<std::size_t>(field.last)) return;
    const std::string_view beyond = data.substr(field.last);
    const std::size_t first = beyond.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    const bool runs_on = first == 0 && data[field.last - 1] != ' ';
    Add(r.line, r.parameter->key,
        runs_on ? "the value runs on past column " + std::to_string(field.last) + ": " +
                      QuotedText(beyond.substr(0, beyond.find(' '))) + " from column " +
                      std::to_string(field.last + 1) + " is ignored, " + r.parameter->key +
                      " reads " + ValueText(r)
                : "characters beyond column " + std::to_string(field.last) +
                      " are ignored: " + QuotedText(beyond.substr(first, 24)));
  }

  // The traps of records that answer no key the way they were meant to. Seen
  // for every record of the file, however many millions it has: the keys that
  // could matter are found by the record's first character, and a warning's
  // text is made only while the list keeps warnings.
  void RecordTraps(const ScannedRecord& record) {
    const std::string_view data = record.data;
    const long line = record.line;
    if (data.empty()) return;
    while (next_answer_ < answered_.size() && answered_[next_answer_] < line) ++next_answer_;
    const bool answers = next_answer_ < answered_.size() && answered_[next_answer_] == line;
    if (data.front() == ' ' || data.front() == '\t') {
      const std::size_t begins = data.find_first_not_of(" \t");
      if (begins == std::string_view::npos) return;
      const std::string_view rest = LeadingWord(data.substr(begins));
      if (const ParameterInfo* meant = NamedIgnoringCase(rest)) {
        Add(line, meant->key, [&] {
          return "the record begins with a blank, so no key matches it (a key must begin in "
                 "column 1): " +
                 WhereKeyReads(trace_.Of(meant->key));
        });
        return;
      }
    }
    const std::string_view word = OwnWord(data);
    const ParameterInfo* exact = Exactly(word);
    if (exact == nullptr) {
      if (const ParameterInfo* meant = NamedIgnoringCase(word)) {
        Add(line, meant->key, [&] {
          return QuotedText(word) + " is not the key " + meant->key +
                 " (keys are compared character by character, case included): " +
                 WhereKeyReads(trace_.Of(meant->key));
        });
        return;
      }
      if (answers) return;
      if (const LookupRecord* missing = MissingKeyLike(word)) {
        const std::string key = missing->parameter->key;
        Add(line, key, [&] {
          return QuotedText(word) + " is read by no key: did you mean " + key + "? (" + key +
                 " finds no record and keeps its start value " + ValueText(*missing) + ")";
        });
        return;
      }
      Add(line, "", [&] { return QuotedText(word) + " is read by no key"; });
      return;
    }
    const LookupRecord& r = trace_.Of(exact->key);
    const std::string_view key = exact->key;
    if (r.fate == LookupFate::kNotLookedUp) {
      Add(line, key, [&] {
        const std::string k(key);
        return "this " + k + " record is never read: " + k + " is looked up only when " +
               (k == "B" ? "SWE is 2 (" + BufferPowerRule(state_)
                         : "SWF is 0 (" + DiffusionRule(state_)) +
               ")";
      });
    } else if (r.line != line) {
      Add(line, key, [&] {
        const std::string k(key);
        return "this " + k + " record is never read: " + k + " takes line " +
               std::to_string(r.line) + ", the first record that begins with " + k;
      });
    }
  }

 private:
  void Add(long line, std::string_view key, std::string text) {
    list_.Add(line, key, std::move(text));
  }
  template <class Text>
  void Add(long line, std::string_view key, Text&& text) {
    if (list_.full()) {
      list_.Add(line, key, {});
    } else {
      list_.Add(line, key, text());
    }
  }

  // A key with its length known.
  struct Candidate {
    std::string_view key;
    const ParameterInfo* parameter;
  };

  // The keys whose first letter is the character's in either case.
  const std::vector<Candidate>& Near(char c) const {
    return near_[static_cast<unsigned char>(Upper(c))];
  }

  // OwnKey, among the keys that begin with the record's first character.
  std::string_view OwnWord(std::string_view data) const {
    std::string_view own;
    for (const Candidate& c : Near(data.front())) {
      const std::string_view key = c.key;
      if (!data.starts_with(key) || key.size() <= own.size()) continue;
      const char next = data.size() > key.size() ? data[key.size()] : ' ';
      if (std::string_view(" \t0123456789+-.,").find(next) != std::string_view::npos) own = key;
    }
    return own.empty() ? LeadingWord(data) : own;
  }

  const ParameterInfo* Exactly(std::string_view word) const {
    if (word.empty()) return nullptr;
    for (const Candidate& c : Near(word.front())) {
      if (word == c.key) return c.parameter;
    }
    return nullptr;
  }

  const ParameterInfo* NamedIgnoringCase(std::string_view word) const {
    if (word.empty()) return nullptr;
    for (const Candidate& c : Near(word.front())) {
      if (SameIgnoringCase(word, c.key)) return c.parameter;
    }
    return nullptr;
  }

  // A key of two letters or more that the run looks up and finds no record
  // for, one letter away from the word.
  const LookupRecord* MissingKeyLike(std::string_view word) const {
    if (word.size() < 2) return nullptr;
    for (const LookupRecord* r : missing_) {
      if (OneLetterAway(word, r->parameter->key)) return r;
    }
    return nullptr;
  }

  const IntakeTrace& trace_;
  const ModelParameters& state_;
  WarningList& list_;
  std::array<std::vector<Candidate>, 256> near_;
  std::vector<long> answered_;  // the lines of the records that answered a key
  std::size_t next_answer_ = 0;
  std::vector<const LookupRecord*> missing_;  // keys looked up that found no record
};

}  // namespace

bool PointTextHolds(double value) {
  const FieldText field = RealFieldText(value);
  return field.ok && field.text.find('.') != std::string::npos;
}

std::string ImpliedDecimalsText(const LookupRecord& r, const std::string& collected) {
  return "the real " + QuotedText(collected) +
         " has no decimal point, so its last four digits are decimals: " + r.parameter->key +
         " reads " + ValueText(r) + " (" + WholeNumberAdvice(collected) + ")";
}

bool AddFormatWarnings(ParameterFile& file, const IntakeTrace& trace, const ModelParameters& state,
                       WarningList& list) {
  Collector collector(trace, state, list);
  for (const LookupRecord& r : trace.records()) {
    if (r.matched()) collector.AnswerTraps(r);
  }
  return ForEachRecord(
      file, [&collector](const ScannedRecord& record) { collector.RecordTraps(record); });
}

}  // namespace quilar
