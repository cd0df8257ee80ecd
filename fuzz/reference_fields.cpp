#include "fuzz/reference_fields.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace quilar_fuzz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

// The characters of the field that count: columns 10 on, `width` of them, up to
// the end of the record's data; blanks and tabs dropped, a comma ends the field,
// code 26 ends the reading (false).
bool ValueText(std::string_view record, std::size_t width, std::string& text) {
  const std::size_t data_end = record.find_first_of("\r\n");
  if (data_end != std::string_view::npos) record = record.substr(0, data_end);
  const std::string_view field = record.size() > 9 ? record.substr(9, width) : std::string_view();
  for (const char c : field) {
    if (c == 26) return false;
    if (c == ',') break;
    if (c != ' ' && c != '\t') text.push_back(c);
  }
  return true;
}

// Digits of `base` (letters of either case for 10 to 35) into `value`;
// false for any other character or a value above `limit`.
bool Digits(std::string_view text, unsigned base, unsigned long long limit,
            unsigned long long& value) {
  value = 0;
  for (const char c : text) {
    unsigned digit = 99;
    if (IsDigit(c)) digit = static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') digit = static_cast<unsigned>(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z') digit = static_cast<unsigned>(c - 'A') + 10;
    if (digit >= base) return false;
    value = value * base + digit;
    if (value > limit) return false;
  }
  return true;
}

}  // namespace

// [sign] digits, or [sign] [base] # digits of the base (base 16 without one),
// the based forms as 32-bit patterns.
ReferenceStatus ReferenceInteger(std::string_view record, std::int32_t& value) {
  std::string text;
  if (!ValueText(record, 9, text)) return ReferenceStatus::kEndOfFile;
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (!rest.empty() && IsSign(rest.front())) rest.remove_prefix(1);
  unsigned long long magnitude = 0;
  const std::size_t hash = rest.find('#');
  if (hash == std::string_view::npos) {
    if (!Digits(rest, 10, 2147483648ull, magnitude)) return ReferenceStatus::kMalformed;
    if (magnitude == 2147483648ull && !negative) return ReferenceStatus::kMalformed;
  } else {
    unsigned long long base = 16;
    const std::string_view base_text = rest.substr(0, hash);
    if (!base_text.empty() && (!Digits(base_text, 10, 36, base) || base < 2)) {
      return ReferenceStatus::kMalformed;
    }
    if (!Digits(rest.substr(hash + 1), static_cast<unsigned>(base), 4294967295ull, magnitude)) {
      return ReferenceStatus::kMalformed;
    }
  }
  const auto pattern = static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  return ReferenceStatus::kValue;
}

// After a leading sign a 0 is put, before a leading point a 0; then [sign]
// mantissa (digits, at most one point) and an exponent (E, e, D or d and
// [sign] digits, or sign and digits). Without a point the last four mantissa
// digits are decimals. The value is the decimal rounded to the nearest double;
// beyond the largest double the field is malformed.
ReferenceStatus ReferenceReal(std::string_view record, double& value) {
  std::string raw;
  if (!ValueText(record, 7, raw)) return ReferenceStatus::kEndOfFile;
  if (raw.empty()) {
    value = 0.0;
    return ReferenceStatus::kValue;
  }
  std::string text;
  if (IsSign(raw[0]) || raw[0] == '.') {
    if (IsSign(raw[0])) text.push_back(raw[0]);
    text.push_back('0');
    text.append(raw.begin() + (IsSign(raw[0]) ? 1 : 0), raw.end());
  } else {
    text = raw;
  }
  std::size_t i = 0;
  std::string number;  // sign and all mantissa digits, for strtod
  if (IsSign(text[i])) number.push_back(text[i++]);
  long long decimals = -1;
  std::size_t digits = 0;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      if (decimals >= 0) return ReferenceStatus::kMalformed;
      decimals = 0;
    } else {
      number.push_back(text[i]);
      ++digits;
      if (decimals >= 0) ++decimals;
    }
  }
  if (digits == 0) return ReferenceStatus::kMalformed;
  long long exponent = 0;
  if (i < text.size()) {
    if (std::string_view("EeDd").find(text[i]) != std::string_view::npos)
      ++i;
    else if (!IsSign(text[i]))
      return ReferenceStatus::kMalformed;
    bool negative = false;
    if (i < text.size() && IsSign(text[i])) negative = text[i++] == '-';
    if (i == text.size()) return ReferenceStatus::kMalformed;
    for (; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return ReferenceStatus::kMalformed;
      exponent = exponent * 10 + (text[i] - '0');  // at most 6 digits in 7 columns
    }
    if (negative) exponent = -exponent;
  }
  exponent -= decimals >= 0 ? decimals : 4;
  number.push_back('e');
  number.append(std::to_string(exponent));
  const double result = std::strtod(number.c_str(), nullptr);
  if (std::isinf(result)) return ReferenceStatus::kMalformed;
  value = result;
  return ReferenceStatus::kValue;
}

}  // namespace quilar_fuzz
