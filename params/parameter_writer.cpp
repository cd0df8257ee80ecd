#include "quilar/parameter_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "params/parameter_set.h"
#include "quilar/quoted_text.h"
#include "textio/input_fields.h"

namespace quilar {
namespace {

constexpr std::size_t kLongestKey = 6;

std::size_t FieldWidth(ParameterKind kind) {
  const FieldColumns columns = ValueColumns(kind);
  return static_cast<std::size_t>(columns.last - columns.first + 1);
}

// "a real", "an integer", "a text".
const char* KindName(ParameterKind kind) {
  switch (kind) {
    case ParameterKind::kText:
      return "a text";
    case ParameterKind::kInteger:
      return "an integer";
    case ParameterKind::kReal:
      break;
  }
  return "a real";
}

// A field as the lookup reads it: columns 1 to 9 are never looked at.
std::string AsRecord(std::string_view field) {
  std::string record(static_cast<std::size_t>(kLastSkippedColumn), ' ');
  record += field;
  return record;
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// ---------------------------------------------------------------------------
// How values are shown in messages.

// The shortest decimal that gives the double back, its exponent without
// leading zeros: 1.23456e-7, 0.015, 1234567, 1e+22.
std::string ShowNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::array<char, 40> buffer{};
  char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  std::string text(buffer.data(), end);
  const std::size_t e = text.find('e');
  if (e != std::string::npos) {
    std::size_t digits = e + 2;
    while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
  }
  return text;
}

// "; the nearest values that fit are A ("a") and B ("b")", or the one there is.
std::string NearestValues(const FieldText& field) {
  const auto one = [](const FieldText::Neighbour& n) {
    return ShowNumber(n.value) + " (" + QuotedText(n.text) + ")";
  };
  if (field.below && field.above) {
    return "; the nearest values that fit are " + one(*field.below) + " and " + one(*field.above);
  }
  if (field.below) return "; the nearest value that fits is " + one(*field.below);
  if (field.above) return "; the nearest value that fits is " + one(*field.above);
  return "";
}

// ---------------------------------------------------------------------------
// Reals.

// A decimal number: (-1 if negative) x digits x 10^exponent, the digits
// without leading zeros (zero is "0") and without trailing zeros.
struct Decimal {
  bool negative = false;
  std::string digits = "0";
  int exponent = 0;
};

void Normalize(Decimal& d) {
  const std::size_t first = d.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    d.digits = "0";
    d.exponent = 0;
    return;
  }
  d.digits.erase(0, first);
  while (d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
}

// The shortest digits that read back as the double (the standard library's
// round-trip conversion), with the double's sign (a negative zero keeps it).
Decimal ShortestDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0.0) return d;
  std::array<char, 40> buffer{};
  const char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                        std::fabs(value), std::chars_format::scientific)
                              .ptr;
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e = text.find('e');
  d.digits = std::string(1, text[0]);
  if (e > 2) d.digits += text.substr(2, e - 2);
  int power = 0;
  const std::string_view power_text = text.substr(e + 1);
  const char* const from = power_text.data() + (power_text.front() == '+' ? 1 : 0);
  std::from_chars(from, power_text.data() + power_text.size(), power);
  d.exponent = power - static_cast<int>(d.digits.size()) + 1;
  Normalize(d);
  return d;
}

// The power of ten of the decimal's first digit.
int LeadingPower(const Decimal& d) { return d.exponent + static_cast<int>(d.digits.size()) - 1; }

// The decimal cut to its digits of the powers t and above, rounded towards
// zero or away from it (the neighbours of the decimal among numbers whose last
// digit stands for 10^t).
Decimal OnGrid(const Decimal& d, int t, bool away) {
  if (t <= d.exponent) return d;
  const std::size_t dropped = static_cast<std::size_t>(t - d.exponent);
  Decimal cut = d;
  cut.digits = dropped >= d.digits.size() ? "0" : d.digits.substr(0, d.digits.size() - dropped);
  cut.exponent = t;
  // The last digit of d is no zero, so something was always cut off.
  if (away) {
    std::size_t i = cut.digits.size();
    while (i > 0 && cut.digits[i - 1] == '9') cut.digits[--i] = '0';
    if (i == 0) {
      cut.digits.insert(cut.digits.begin(), '1');
    } else {
      ++cut.digits[i - 1];
    }
  }
  Normalize(cut);
  cut.negative = d.negative;
  return cut;
}

// Offers the mantissa with the exponent that gives its value, each way that
// fits the field: without exponent when it is 0, else with E and with a bare
// sign. False when `take` wants no more.
template <typename Take>
bool OfferWithExponent(const std::string& mantissa, int exponent, Take& take) {
  if (exponent == 0) return mantissa.size() > kRealWidth || take(mantissa);
  const std::string power = std::to_string(exponent);
  for (const std::string& text :
       {mantissa + "E" + power, mantissa + (exponent > 0 ? "+" : "") + power}) {
    if (text.size() <= kRealWidth && !take(text)) return false;
  }
  return true;
}

// Every text of at most seven characters that writes the decimal's digits,
// padded with zeros on either side, with a decimal point in any place or with
// the four implied decimals, and with the exponent that then gives the value,
// written with E or with a bare sign, in that order, to `take` until it
// returns false. All of them write the same decimal, and the field's reader,
// which takes a text's digits and exponent whatever their form, gives all of
// them the same value (or refuses all of them): one reading stands for all.
template <typename Take>
void ForEachRealText(const Decimal& d, Take take) {
  const std::string sign = d.negative ? "-" : "";
  for (std::size_t trailing = 0; trailing < kRealWidth; ++trailing) {
    for (std::size_t leading = 0; leading < kRealWidth; ++leading) {
      const std::string padded = std::string(leading, '0') + d.digits + std::string(trailing, '0');
      if (sign.size() + padded.size() > kRealWidth) break;
      const int t = static_cast<int>(trailing);
      for (std::size_t point = 0; point <= padded.size(); ++point) {
        const int decimals = static_cast<int>(padded.size() - point);
        if (!OfferWithExponent(sign + padded.substr(0, point) + "." + padded.substr(point),
                               d.exponent - t + decimals, take)) {
          return;
        }
      }
      if (leading == 0 && !OfferWithExponent(sign + padded, d.exponent - t + 4, take)) return;
    }
  }
}

// The first of those texts, where one fits.
std::optional<std::string> FirstRealText(const Decimal& d) {
  std::optional<std::string> first;
  ForEachRealText(d, [&first](const std::string& text) {
    first = text;
    return false;
  });
  return first;
}

// The order of preference among texts that give the same double: a decimal
// point (the implied decimals then play no part), an exponent with its letter
// before a bare sign, the shortest, no exponent, no leading point.
auto RealRank(const std::string& text) {
  const std::string_view body =
      std::string_view(text).substr(!text.empty() && (text[0] == '-' || text[0] == '+'));
  const std::size_t at = std::min(body.find_first_of("E+-"), body.size());
  const std::string_view mantissa = body.substr(0, at);
  const bool has_exponent = at < body.size();
  return std::make_tuple(mantissa.find('.') == std::string_view::npos,
                         has_exponent && body[at] != 'E', text.size(), has_exponent,
                         !mantissa.empty() && mantissa.front() == '.', std::string_view(text));
}

bool ReadsAs(const std::string& text, double& value) {
  return ReadRealField(AsRecord(text), value) == FieldStatus::kValue;
}

// The decimals whose texts may give a value, each standing for all its texts
// (ForEachRealText), and a text found elsewhere.
struct RealCandidateTexts {
  std::vector<Decimal> decimals;
  std::optional<std::string> extra;
};

// The best of the candidates' texts that reads back as exactly `value`: of the
// texts of the decimals whose first text reads back as the value (so do all
// their texts) and the extra text where it does, the one of the best rank.
std::optional<std::string> BestRealText(const RealCandidateTexts& candidates, double value) {
  std::optional<std::string> best;
  const auto consider = [&best](const std::string& text) {
    if (!best || RealRank(text) < RealRank(*best)) best = text;
    return true;
  };
  double read = 0.0;
  for (const Decimal& d : candidates.decimals) {
    const std::optional<std::string> first = FirstRealText(d);
    if (!first || !ReadsAs(*first, read) || !SameBits(read, value)) continue;
    ForEachRealText(d, consider);
  }
  if (candidates.extra && ReadsAs(*candidates.extra, read) && SameBits(read, value)) {
    consider(*candidates.extra);
  }
  return best;
}

// The texts that may give the value: those of its shortest digits and, for
// the whole grid, those of its two neighbours among the decimals whose last
// digit stands for 10^t, for every t from eight places below its first digit
// to one above it. A decimal that lies between the value and its shortest
// digits reads back as the value itself; so when no text gives the value, the
// nearest number a field can hold on each grid is among these, and the nearest
// of them all is the nearest number a field can hold at all.
RealCandidateTexts RealCandidates(double value, bool whole_grid) {
  const Decimal d = ShortestDecimal(value);
  RealCandidateTexts candidates;
  candidates.decimals.push_back(d);
  if (!whole_grid || value == 0.0) return candidates;
  const int lead = LeadingPower(d);
  for (int t = lead - static_cast<int>(kRealWidth) - 1; t <= lead + 1; ++t) {
    candidates.decimals.push_back(OnGrid(d, t, false));
    candidates.decimals.push_back(OnGrid(d, t, true));
  }
  return candidates;
}

// The best text for a value that `found` already reads back as.
std::string BestTextOf(double value, const std::string& found) {
  RealCandidateTexts candidates = RealCandidates(value, false);
  candidates.extra = found;
  return BestRealText(candidates, value).value_or(found);
}

std::string RealRefusal(double value) {
  return ShowNumber(value) + " cannot be written in the 7 columns of a real field so that " +
         "quilar reads exactly that value";
}

// The largest double below and the smallest above a finite value that no
// field can hold, among what the candidates read as, each with its best text.
FieldText NearestReals(double value, const RealCandidateTexts& candidates) {
  FieldText field;
  for (const Decimal& d : candidates.decimals) {
    const std::optional<std::string> first = FirstRealText(d);
    if (!first) continue;
    const std::string& text = *first;
    double read = 0.0;
    if (!ReadsAs(text, read)) continue;
    if (read < value && (!field.below || read > field.below->value)) {
      field.below = FieldText::Neighbour{read, text};
    }
    if (read > value && (!field.above || read < field.above->value)) {
      field.above = FieldText::Neighbour{read, text};
    }
  }
  for (std::optional<FieldText::Neighbour>* n : {&field.below, &field.above}) {
    if (*n) (*n)->text = BestTextOf((*n)->value, (*n)->text);
  }
  return field;
}

// ---------------------------------------------------------------------------
// Records of a parameter file.

// A record: its first byte, the length of its data (up to its first carriage
// return or line feed) and its line. The records are found one after another
// as they are needed, never all held: a file of millions of short lines costs
// no more memory than its bytes.
struct Record {
  std::size_t start = 0;
  std::size_t data_length = 0;
  long line = 0;
};

std::string_view DataOf(std::string_view bytes, const Record& record) {
  return bytes.substr(record.start, record.data_length);
}

// Whether the key buffer of a record's data (its first n characters, blanks
// where it is shorter) equals the key.
bool KeyBufferIs(std::string_view data, std::string_view key) {
  std::array<char, kLongestKey> buffer{};
  if (key.empty() || key.size() > buffer.size()) return false;
  ReadKeyBuffer(data, key.size(), buffer.data());
  return std::string_view(buffer.data(), key.size()) == key;
}

// The record the program's lookup reads for the key: the first whose key
// buffer equals the key; nothing when there is none.
std::optional<Record> RecordReadFor(std::string_view bytes, std::string_view key) {
  long line = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    const std::string_view data = RecordData(bytes.substr(start, end - start));
    ++line;
    if (KeyBufferIs(data, key)) return Record{start, data.size(), line};
    start = end + 1;
  }
  return std::nullopt;
}

// The file's line end: that of its first line, or of its only line.
std::string_view LineEnd(std::string_view bytes) {
  const std::size_t lf = bytes.find('\n');
  if (lf == std::string_view::npos) {
    return bytes.find('\r') == std::string_view::npos ? "\n" : "\r\n";
  }
  return lf > 0 && bytes[lf - 1] == '\r' ? "\r\n" : "\n";
}

// The word a record begins with (its first 16 characters at most): what it
// is the record of.
std::string_view LeadingWord(std::string_view data) {
  const std::string_view word = data.substr(0, std::min(data.find_first_of(" \t"), data.size()));
  return word.substr(0, std::min<std::size_t>(word.size(), 16));
}

// The record's data with `field` in the columns of a field of `width`; what
// stands behind those columns stays in place.
std::string WithField(std::string_view data, std::string_view field, std::size_t width) {
  std::string written(
      data.substr(0, std::min(data.size(), static_cast<std::size_t>(kLastSkippedColumn))));
  written.resize(static_cast<std::size_t>(kLastSkippedColumn), ' ');
  written += field;
  if (data.size() > static_cast<std::size_t>(kLastSkippedColumn) + width) {
    written.resize(static_cast<std::size_t>(kLastSkippedColumn) + width, ' ');
    written += data.substr(static_cast<std::size_t>(kLastSkippedColumn) + width);
  }
  return written;
}

// ---------------------------------------------------------------------------
// Values as users write them.

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of digits from `at` on; `at` moves behind them.
std::size_t SkipDigits(std::string_view text, std::size_t& at) {
  const std::size_t from = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at - from;
}

// [+-] digits [. digits] [e|E [+-] digits], at least one mantissa digit.
bool IsDecimal(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t mantissa = SkipDigits(text, at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += SkipDigits(text, at);
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (SkipDigits(text, at) == 0) return false;
  }
  return at == text.size();
}

bool IsWholeNumber(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  return SkipDigits(text, at) > 0 && at == text.size();
}

// The power of ten just above a decimal's first significant digit (a decimal
// that is out of range lies far from 1, so its sign tells which end).
long long PowerOfDecimal(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  long long power = 0;
  bool significant = false;
  bool after_point = false;
  for (; at < text.size() && (IsDigit(text[at]) || text[at] == '.'); ++at) {
    if (text[at] == '.') {
      after_point = true;
    } else if (significant) {
      power += after_point ? 0 : 1;
    } else if (text[at] != '0') {
      significant = true;
      power += after_point ? 0 : 1;
    } else if (after_point) {
      --power;
    }
  }
  if (at < text.size()) {  // the exponent
    long long exponent = 0;
    const bool negative = text[at + 1] == '-';
    for (++at; at < text.size(); ++at) {
      if (IsDigit(text[at]) && exponent < 100000) exponent = exponent * 10 + (text[at] - '0');
    }
    power += negative ? -exponent : exponent;
  }
  return power;
}

// Whether the record's data reads back as the setting's value.
bool ReadsBack(std::string_view data, const Setting& setting) {
  if (const auto* text = std::get_if<std::string>(&setting.value)) {
    std::string wanted = *text;
    wanted.resize(kTextWidth, ' ');
    const TextValue read = ReadTextField(data);
    return std::string_view(read.data(), read.size()) == wanted;
  }
  if (const auto* integer = std::get_if<std::int64_t>(&setting.value)) {
    std::int32_t read = 0;
    return ReadIntegerField(data, read) == FieldStatus::kValue && read == *integer;
  }
  double read = 0.0;
  return ReadRealField(data, read) == FieldStatus::kValue &&
         SameBits(read, std::get<double>(setting.value));
}

// ---------------------------------------------------------------------------
// The nearest value that fits.

// a - b exactly, as the rounded difference and what the rounding left out
// (Knuth's two-sum; exact in IEEE double without contraction).
std::pair<double, double> ExactDifference(double a, double b) {
  const double d = a - b;
  const double a_part = d + b;
  const double b_part = a_part - d;
  return {d, (a - a_part) + (b_part - b)};
}

// Which of `below` and `above` (finite, around `value`) lies nearer: -1 below,
// 1 above, 0 halfway.
int NearerSide(double value, double below, double above) {
  const auto [down, down_rest] = ExactDifference(value, below);
  const auto [up, up_rest] = ExactDifference(above, value);
  // Rounding keeps the order of the exact differences.
  if (down != up) return down < up ? -1 : 1;
  if (down_rest != up_rest) return down_rest < up_rest ? -1 : 1;
  return 0;
}

// The setting with the nearest value its field can hold, when it cannot hold
// the given one exactly; none where the refusal has no neighbour.
std::optional<Setting> NearestSetting(const Setting& given, const FieldText& refused) {
  if (!refused.below && !refused.above) return std::nullopt;
  bool take_below = refused.below.has_value();
  if (refused.below && refused.above) {
    // Both neighbours of a finite real; halfway, the one below.
    take_below =
        NearerSide(std::get<double>(given.value), refused.below->value, refused.above->value) <= 0;
  }
  const double nearest = take_below ? refused.below->value : refused.above->value;
  if (KindOf(given) == ParameterKind::kInteger) {
    return IntegerSetting(given.key, static_cast<std::int64_t>(nearest));
  }
  return RealSetting(given.key, nearest);
}

// What was written instead of the given value (a number).
std::string RoundedText(const Setting& given, const Setting& written, const FieldText& field) {
  const auto shown = [](const Setting& s) {
    const auto* integer = std::get_if<std::int64_t>(&s.value);
    return integer != nullptr ? std::to_string(*integer) : ShowNumber(std::get<double>(s.value));
  };
  return shown(given) + " cannot be written exactly in its field; the nearest value that fits, " +
         shown(written) + " (" + QuotedText(field.text) + "), was written";
}

// Sets one value into `bytes`; the outcome tells where, or why not.
void SetOne(std::string& bytes, const Setting& given, SettingFit fit, SettingOutcome& outcome) {
  const std::string& key = given.key;
  const ParameterInfo* const parameter = FindParameter(key);
  if (parameter == nullptr) {
    outcome.message = QuotedText(key) + " is not a parameter key of quilar";
    return;
  }
  if (parameter->kind != KindOf(given)) {
    outcome.message =
        key + " takes " + KindName(parameter->kind) + ", not " + KindName(KindOf(given));
    return;
  }
  outcome.written = given;
  outcome.field = SettingFieldText(given);
  if (!outcome.field.ok && fit == SettingFit::kNearest) {
    if (const std::optional<Setting> nearest = NearestSetting(given, outcome.field)) {
      const FieldText field = SettingFieldText(*nearest);
      if (field.ok) {
        outcome.written = *nearest;
        outcome.field = field;
        outcome.rounded = true;
        outcome.message = RoundedText(given, *nearest, field);
      }
    }
  }
  if (!outcome.field.ok) {
    outcome.message = outcome.field.message;
    return;
  }
  const std::size_t width = FieldWidth(parameter->kind);
  if (const std::optional<Record> record = RecordReadFor(bytes, key)) {
    const std::string_view data = DataOf(bytes, *record);
    const std::string line = std::to_string(record->line);
    if (data.size() > key.size() && data[key.size()] != ' ' && data[key.size()] != '\t') {
      const std::string_view word = LeadingWord(data);
      const std::string owner = FindParameter(word) != nullptr
                                    ? "which is the record of " + std::string(word)
                                    : "which begins with " + QuotedText(word);
      outcome.message = "quilar reads " + key + " from line " + line + ", " + owner +
                        "; put a record of " + key + " before that line";
      return;
    }
    bytes.replace(record->start, record->data_length, WithField(data, outcome.field.text, width));
    outcome.line = record->line;
    outcome.ok = true;
    return;
  }

  // A new last record. Another key that begins like this one and has no record
  // of its own would find it first.
  std::string appended = bytes;
  if (!appended.empty() && appended.back() != '\n') {
    appended += appended.back() == '\r' ? std::string_view("\n") : LineEnd(bytes);
  }
  std::string record = key;
  record.resize(static_cast<std::size_t>(kLastSkippedColumn), ' ');
  record += outcome.field.text;
  appended += record;
  appended += LineEnd(bytes);
  for (const ParameterInfo& other : Parameters()) {
    if (other.key == key) continue;
    // Every other key finds the record it found before, unless it had none and
    // finds the new one.
    if (KeyBufferIs(record, other.key) && !RecordReadFor(bytes, other.key)) {
      outcome.message = key +
                        " has no record, and a new one at the end would also be the "
                        "record quilar reads for " +
                        other.key + ", which has none; put a " + "record of " + other.key +
                        " into the file first";
      return;
    }
  }
  outcome.line = static_cast<long>(std::count(appended.begin(), appended.end(), '\n'));
  bytes = std::move(appended);
  outcome.appended = true;
  outcome.ok = true;
}

}  // namespace

FieldText RealFieldText(double value) {
  FieldText field;
  if (std::isnan(value)) {
    field.message = "NaN cannot be written in a real field: it is not a number";
    return field;
  }
  if (std::isinf(value)) {
    const double largest = std::copysign(std::numeric_limits<double>::max(), value);
    // Beyond the largest double: the nearest value is the largest's own text
    // where it has one, else the largest's nearest on the side of the value.
    const FieldText inner = RealFieldText(largest);
    std::optional<FieldText::Neighbour>& side = value > 0 ? field.below : field.above;
    if (inner.ok) {
      side = FieldText::Neighbour{largest, inner.text};
    } else {
      side = value > 0 ? inner.below : inner.above;
    }
    field.message = ShowNumber(value) + " cannot be written in a real field: it is beyond " +
                    "the largest double" + NearestValues(field);
    return field;
  }
  if (std::optional<std::string> text = BestRealText(RealCandidates(value, false), value)) {
    field.ok = true;
    field.text = std::move(*text);
    return field;
  }
  const RealCandidateTexts texts = RealCandidates(value, true);
  if (std::optional<std::string> text = BestRealText(texts, value)) {
    field.ok = true;
    field.text = std::move(*text);
    return field;
  }
  field = NearestReals(value, texts);
  field.message = RealRefusal(value) + NearestValues(field);
  return field;
}

FieldText IntegerFieldText(std::int64_t value) {
  FieldText field;
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  if (value < kLow || value > kHigh) {
    const std::int64_t nearest = value < kLow ? kLow : kHigh;
    const FieldText inner = IntegerFieldText(nearest);
    (value < kLow ? field.above : field.below) =
        FieldText::Neighbour{static_cast<double>(nearest), inner.text};
    field.message = std::to_string(value) + " cannot be written in an integer field: quilar's " +
                    "integers are signed 32-bit, from -2147483648 to 2147483647" +
                    NearestValues(field);
    return field;
  }
  // Nine columns hold the decimal digits of -99999999 to 999999999; # with the
  // 32-bit pattern in hexadecimal holds every value.
  std::array<char, 16> hex{};
  const auto pattern = static_cast<std::uint32_t>(value);
  char* const end = std::to_chars(hex.data(), hex.data() + hex.size(), pattern, 16).ptr;
  std::string hex_text = "#" + std::string(hex.data(), end);
  std::transform(hex_text.begin(), hex_text.end(), hex_text.begin(),
                 [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
  for (const std::string& text : {std::to_string(value), hex_text}) {
    if (text.size() > kIntegerWidth) continue;
    std::int32_t read = 0;
    if (ReadIntegerField(AsRecord(text), read) == FieldStatus::kValue && read == value) {
      field.ok = true;
      field.text = text;
      return field;
    }
  }
  field.message = std::to_string(value) + " cannot be written in the 9 columns of an integer field";
  return field;
}

FieldText TextFieldText(std::string_view value) {
  FieldText field;
  if (value.size() > kTextWidth) {
    field.message = QuotedText(value) + " is longer than the 12 characters of a text field";
    return field;
  }
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    field.message = QuotedText(value) + " holds a line end, which would end the record";
    return field;
  }
  const TextValue read = ReadTextField(AsRecord(value));
  std::string wanted(value);
  wanted.resize(kTextWidth, ' ');
  if (std::string_view(read.data(), read.size()) != wanted) {
    field.message = QuotedText(value) + " cannot be written in a text field";
    return field;
  }
  field.ok = true;
  field.text = std::string(value);
  return field;
}

FieldText SettingFieldText(const Setting& setting) {
  if (const auto* text = std::get_if<std::string>(&setting.value)) return TextFieldText(*text);
  if (const auto* integer = std::get_if<std::int64_t>(&setting.value)) {
    return IntegerFieldText(*integer);
  }
  return RealFieldText(std::get<double>(setting.value));
}

SettingText ReadSetting(std::string_view key, std::string_view text) {
  SettingText read;
  const ParameterInfo* const parameter = FindParameter(key);
  if (parameter == nullptr) {
    read.message = QuotedText(key) + " is not a parameter key of quilar";
    return read;
  }
  switch (parameter->kind) {
    case ParameterKind::kText:
      read.setting = TextSetting(std::string(key), std::string(text));
      break;
    case ParameterKind::kInteger: {
      if (!IsWholeNumber(text)) {
        read.message = QuotedText(text) + " is not a whole number";
        return read;
      }
      const std::string_view digits = text.substr(text.front() == '+');
      std::int64_t value = 0;
      const auto [end, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (error != std::errc() || end != digits.data() + digits.size()) {
        read.message = QuotedText(text) + " is far beyond the integers of quilar (-2147483648 to " +
                       "2147483647)";
        return read;
      }
      read.setting = IntegerSetting(std::string(key), value);
      break;
    }
    case ParameterKind::kReal: {
      if (!IsDecimal(text)) {
        read.message = QuotedText(text) + " is not a decimal number";
        return read;
      }
      const std::string_view number = text.substr(text.front() == '+');
      double value = 0.0;
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), value);
      if (error == std::errc::result_out_of_range) {
        read.message =
            QuotedText(text) + (PowerOfDecimal(number) > 0
                                    ? " is too large for a double"
                                    : " is too close to zero for a double (it would be 0)");
        return read;
      }
      if (error != std::errc() || end != number.data() + number.size()) {
        read.message = QuotedText(text) + " is not a decimal number";
        return read;
      }
      read.setting = RealSetting(std::string(key), value);
      break;
    }
  }
  read.ok = true;
  return read;
}

ValueKind KindOf(const Setting& setting) {
  if (std::holds_alternative<std::string>(setting.value)) return ValueKind::kText;
  if (std::holds_alternative<std::int64_t>(setting.value)) return ValueKind::kInteger;
  return ValueKind::kReal;
}

Setting RealSetting(std::string key, double value) { return {std::move(key), value}; }

Setting IntegerSetting(std::string key, std::int64_t value) { return {std::move(key), value}; }

Setting TextSetting(std::string key, std::string value) {
  return {std::move(key), std::move(value)};
}

ParameterFileEdit SetParameters(std::string_view bytes, const std::vector<Setting>& settings,
                                SettingFit fit) {
  ParameterFileEdit edit;
  edit.settings.resize(settings.size());
  std::vector<std::size_t> order(settings.size());
  for (std::size_t i = 0; i < settings.size(); ++i) {
    order[i] = i;
    edit.settings[i].key = settings[i].key;
  }
  std::stable_sort(order.begin(), order.end(), [&settings](std::size_t a, std::size_t b) {
    return settings[a].key.size() < settings[b].key.size();
  });
  std::string file(bytes);
  bool all = true;
  for (const std::size_t i : order) {
    SettingOutcome& outcome = edit.settings[i];
    const bool twice = std::any_of(settings.begin(), settings.begin() + i,
                                   [&](const Setting& s) { return s.key == settings[i].key; });
    if (twice) {
      outcome.message = settings[i].key + " is set twice";
    } else {
      SetOne(file, settings[i], fit, outcome);
    }
    all = all && outcome.ok;
  }
  if (!all) return edit;

  // The proof: the program's own lookup of each key finds a record that reads
  // back as its value (of the record, the lookup keeps every field's columns).
  // Default-initialised, so that the read buffer's pages are not all touched.
  const std::unique_ptr<ParameterFile> written(new ParameterFile);
  OpenParameterBytes(*written, file);
  ModelParameters state;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    LookupTrace trace;
    const bool found = LookupParameter(*written, *FindParameter(settings[i].key), state, &trace) ==
                       LookupStatus::kFound;
    if (!found || trace.line_number < 1 || !ReadsBack(trace.record, edit.settings[i].written)) {
      SettingOutcome& outcome = edit.settings[i];
      outcome.ok = false;
      outcome.message =
          "the record written for " + settings[i].key + " does not read back as its value";
      return edit;
    }
  }
  edit.ok = true;
  edit.bytes = std::move(file);
  return edit;
}

}  // namespace quilar
