#include "textio/input_fields.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <charconv>
#include <cstring>
#include <system_error>

namespace quilar {
namespace {

constexpr char kEndOfFileMark = 26;

// The characters of a numeric field after blanks, tabs, a comma and the end of
// the data have done their work: at most the field's width plus the two zeros
// a real may receive.
struct ValueText {
  std::array<char, kIntegerWidth + 2> chars{};
  std::size_t length = 0;

  std::string_view view() const { return {chars.data(), length}; }
  void push(char c) { chars[length++] = c; }
};

// The columns of a value field that the data still holds; reading beyond the
// data's end gives nothing.
std::string_view HeldFieldColumns(std::string_view record, std::size_t width) {
  const std::string_view data = RecordData(record);
  if (data.size() <= static_cast<std::size_t>(kLastSkippedColumn)) return {};
  return data.substr(static_cast<std::size_t>(kLastSkippedColumn), width);
}

// Collects a numeric field into its value text: blanks and tabs are dropped, a
// comma ends the field, a code 26 ends the reading like the end of the file.
// A real puts a 0 after a leading sign and before a leading decimal point, so
// that a bare sign or point still reads as zero.
bool CollectValueText(std::string_view columns, bool is_real, ValueText& text) {
  for (const char c : columns) {
    if (c == ' ' || c == '\t') continue;
    if (c == ',') break;
    if (c == kEndOfFileMark) return false;
    if (is_real && text.length == 0 && (c == '+' || c == '-')) {
      text.push(c);
      text.push('0');
      continue;
    }
    if (is_real && text.length == 0 && c == '.') text.push('0');
    text.push(c);
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// The value of c as a digit of bases up to 36 (letters in either case stand for
// 10 to 35), or 36 when it is no digit at all.
unsigned DigitValue(char c) {
  if (IsDigit(c)) return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a') + 10;
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10;
  return 36;
}

// Reads the digits of `text` in `base`, none at all giving 0. Fails on a
// character that is not a digit of the base or on a value above `limit`.
bool ReadDigits(std::string_view text, unsigned base, std::uint64_t limit, std::uint64_t& value) {
  value = 0;
  for (const char c : text) {
    const unsigned digit = DigitValue(c);
    if (digit >= base) return false;
    value = value * base + digit;
    if (value > limit) return false;
  }
  return true;
}

// An integer value text: optional sign, then decimal digits, or base#digits, or
// #hexdigits. The based forms reach up to 4294967295 and are taken as a 32-bit
// pattern (#FFFFFFFF is -1); a minus sign negates that pattern modulo 2^32.
// Nine columns cannot hold a minus sign together with a pattern at or above
// 2^31, so in a field the minus always meets a positive value. Decimal digits
// stay within the 32-bit range, -2147483648 included.
FieldStatus ParseInteger(std::string_view text, std::int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t hash = text.find('#');
  if (hash == std::string_view::npos) {
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (!ReadDigits(text, 10, limit, magnitude)) return FieldStatus::kMalformed;
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    return FieldStatus::kValue;
  }
  std::uint64_t base = 16;
  const std::string_view base_digits = text.substr(0, hash);
  if (!base_digits.empty()) {
    if (!ReadDigits(base_digits, 10, 36, base) || base < 2) return FieldStatus::kMalformed;
  }
  std::uint64_t magnitude = 0;
  // A second # is no digit of any base, so ReadDigits refuses it.
  if (!ReadDigits(text.substr(hash + 1), static_cast<unsigned>(base), 4294967295u, magnitude)) {
    return FieldStatus::kMalformed;
  }
  const auto pattern = static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  return FieldStatus::kValue;
}

// A real value text split by its syntax: the significant mantissa digits and the
// power of ten that scales them, with the implied decimals already applied.
struct DecimalValue {
  bool negative = false;
  std::array<char, kRealWidth + 2> digits{};
  std::size_t digit_count = 0;  // leading zeros are not kept
  long long exponent = 0;
};

// Reads an optionally signed exponent of at least one digit up to the end of
// the text. Its size saturates: anything that large is far outside a double.
bool ParseExponent(std::string_view text, long long& exponent) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  long long magnitude = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    if (magnitude < 100000) magnitude = magnitude * 10 + (c - '0');
  }
  exponent = negative ? -magnitude : magnitude;
  return true;
}

// The syntax of a real: sign, mantissa of at least one digit with at most one
// point, then an exponent led by E, e, D or d, or by a bare sign. Without a
// point the last four mantissa digits are decimals, exponent or not.
bool ParseRealSyntax(std::string_view text, DecimalValue& decimal) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    decimal.negative = text[pos] == '-';
    ++pos;
  }
  bool has_point = false;
  std::size_t mantissa_digits = 0;
  long long decimals = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.') {
      if (has_point) return false;
      has_point = true;
    } else if (IsDigit(c)) {
      ++mantissa_digits;
      if (has_point) ++decimals;
      if (c != '0' || decimal.digit_count > 0) decimal.digits[decimal.digit_count++] = c;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return false;
  long long exponent = 0;
  if (pos < text.size()) {
    const char c = text[pos];
    if (IsExponentLetter(c)) {
      ++pos;
    } else if (c != '+' && c != '-') {
      return false;
    }
    if (!ParseExponent(text.substr(pos), exponent)) return false;
  }
  decimal.exponent = exponent - (has_point ? decimals : 4);
  return true;
}

// The double nearest to digits x 10^exponent. std::from_chars rounds correctly
// (ties to even), gives subnormals, and reports overflow and underflow to zero
// as out of range without touching the value; which of the two it was follows
// from the decimal size. The floating-point environment is held around it so
// that no flag it may raise can trap or stay behind for the caller.
FieldStatus ConvertDecimal(const DecimalValue& decimal, double& value) {
  double magnitude = 0.0;
  if (decimal.digit_count > 0) {
    // The value lies in [10^(size-1), 10^size): far beyond the double range
    // the answer is known without converting.
    const long long size = decimal.exponent + static_cast<long long>(decimal.digit_count);
    if (size > 400) return FieldStatus::kMalformed;
    if (size >= -400) {
      std::array<char, 32> text{};
      std::memcpy(text.data(), decimal.digits.data(), decimal.digit_count);
      char* end = text.data() + decimal.digit_count;
      *end++ = 'e';
      end = std::to_chars(end, text.data() + text.size(), decimal.exponent).ptr;
      std::fenv_t environment;
      std::feholdexcept(&environment);
      const std::from_chars_result result = std::from_chars(text.data(), end, magnitude);
      std::fesetenv(&environment);
      if (result.ec == std::errc::result_out_of_range) {
        if (size > 0) return FieldStatus::kMalformed;
        magnitude = 0.0;
      } else if (result.ec != std::errc()) {
        return FieldStatus::kMalformed;
      }
    }
  }
  value = decimal.negative ? -magnitude : magnitude;
  return FieldStatus::kValue;
}

}  // namespace

std::string CollectedValueText(std::string_view field) {
  std::string value;
  for (const char c : field) {
    if (c == ' ' || c == '\t') continue;
    if (c == ',' || c == kEndOfFileMark) break;
    value += c;
  }
  return value;
}

// The mantissa ends at an exponent letter or at a sign that follows a digit.
bool HasImpliedDecimals(std::string_view collected) {
  bool nonzero_digit = false;
  for (std::size_t i = 0; i < collected.size(); ++i) {
    const char c = collected[i];
    if (c == '.') return false;
    if (IsExponentLetter(c)) break;
    if ((c == '+' || c == '-') && i > 0) break;
    if (c >= '1' && c <= '9') nonzero_digit = true;
  }
  return nonzero_digit;
}

// A record's data ends at its first carriage return or line feed.
std::string_view RecordData(std::string_view record) {
  const std::size_t end = record.find_first_of("\r\n");
  return end == std::string_view::npos ? record : record.substr(0, end);
}

// The key buffer: the first n characters as they are, blanks where the data is
// shorter, so that a short record can still equal a key only through blanks.
void ReadKeyBuffer(std::string_view data, std::size_t n, char* buffer) {
  const std::string_view record = RecordData(data);
  const std::size_t taken = record.size() < n ? record.size() : n;
  std::copy_n(record.begin(), taken, buffer);
  std::fill(buffer + taken, buffer + n, ' ');
}

// Columns 10 to 21 copied byte for byte (code 0 and code 26 included), blanks
// where the data ends.
TextValue ReadTextField(std::string_view data) {
  TextValue value;
  value.fill(' ');
  const std::string_view columns = HeldFieldColumns(data, value.size());
  std::copy(columns.begin(), columns.end(), value.begin());
  return value;
}

// Columns 10 to 18 as an integer; an empty value text is 0.
FieldStatus ReadIntegerField(std::string_view data, std::int32_t& value) {
  ValueText text;
  if (!CollectValueText(HeldFieldColumns(data, kIntegerWidth), false, text)) {
    return FieldStatus::kEndOfFile;
  }
  return ParseInteger(text.view(), value);
}

// Columns 10 to 16 as a real with four implied decimals; an empty value text
// is 0.0.
FieldStatus ReadRealField(std::string_view data, double& value) {
  ValueText text;
  if (!CollectValueText(HeldFieldColumns(data, kRealWidth), true, text)) {
    return FieldStatus::kEndOfFile;
  }
  if (text.length == 0) {
    value = 0.0;
    return FieldStatus::kValue;
  }
  DecimalValue decimal;
  if (!ParseRealSyntax(text.view(), decimal)) return FieldStatus::kMalformed;
  return ConvertDecimal(decimal, value);
}

}  // namespace quilar
