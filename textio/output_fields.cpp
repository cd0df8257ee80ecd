#include "textio/output_fields.h"

#include <bit>
#include <cstring>

#include "textio/decimal_digits.h"
#include "textio/seven_digits.h"

namespace quilar {

namespace {

constexpr std::uint64_t kDoubleExponent = 0x7FF0000000000000ULL;
constexpr std::uint64_t kDoubleFraction = 0x000FFFFFFFFFFFFFULL;
constexpr std::uint64_t kDoubleTopFraction = 0x0008000000000000ULL;
constexpr std::uint64_t kDoubleIndefinite = 0xFFF8000000000000ULL;
constexpr std::uint32_t kSingleExponent = 0x7F800000U;
constexpr std::uint32_t kSingleFraction = 0x007FFFFFU;
constexpr std::uint32_t kSingleTopFraction = 0x00400000U;
constexpr std::uint32_t kSingleIndefinite = 0xFFC00000U;

// The eight decimal digits of n < 10^8 as characters, the first in the lowest
// byte (the order of memory): n split into two halves of four digits in 32-bit
// lanes, each half into two of two digits in 16-bit lanes, each of those into
// its two digits, every step done in all lanes by one multiplication.
std::uint64_t EightDigits(std::uint32_t n) {
  const std::uint64_t fours = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;  // /100
  const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
  const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000FULL;  // /10
  const std::uint64_t digits = tens | ((twos - tens * 10) << 8);
  return digits + 0x3030303030303030ULL;
}

// "E-45" to "E+40", the exponent part of an E15.7 field.
constexpr int kLowestExponent = -45;
constexpr int kHighestExponent = 40;
struct ExponentTexts {
  char text[kHighestExponent - kLowestExponent + 1][4];
  constexpr ExponentTexts() : text{} {
    for (int p = kLowestExponent; p <= kHighestExponent; ++p) {
      char* t = text[p - kLowestExponent];
      const int magnitude = p < 0 ? -p : p;
      t[0] = 'E';
      t[1] = p < 0 ? '-' : '+';
      t[2] = static_cast<char>('0' + magnitude / 10);
      t[3] = static_cast<char>('0' + magnitude % 10);
    }
  }
  const char* operator[](int i) const { return text[i]; }
};
constexpr ExponentTexts kExponentTexts;

// The digit at position i of the form (0-based), 0 where the digits have run out.
char DigitAt(const DigitForm& form, int i) { return i < form.count ? form.digits[i] : '0'; }

// Puts the field text right-justified in `width` columns.
void AppendRightJustified(std::string& out, const char* text, const char* end, int width) {
  const auto length = static_cast<int>(end - text);
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(text, end);
}

// ".ddddd" followed by the exponent: "E" with sign and two digits, or (for an
// exponent beyond two digits, reachable only in G12.5) sign and three digits
// without the letter.
char* PutExponentForm(char* out, const DigitForm& form, int digits) {
  if (form.negative) *out++ = '-';
  *out++ = '.';
  for (int i = 0; i < digits; ++i) *out++ = DigitAt(form, i);
  int p = form.exponent;
  const bool three = p > 99 || p < -99;
  if (!three) *out++ = 'E';
  *out++ = p < 0 ? '-' : '+';
  if (p < 0) p = -p;
  if (three) *out++ = static_cast<char>('0' + p / 100);
  *out++ = static_cast<char>('0' + p / 10 % 10);
  *out++ = static_cast<char>('0' + p % 10);
  return out;
}

// A number field that cannot show a number: no sign, the name, then points up
// to the field width.
void AppendNameAndPoints(std::string& out, std::string_view name, int width) {
  out.append(name);
  const auto w = static_cast<std::size_t>(width);
  if (name.size() < w) out.append(w - name.size(), '.');
}

}  // namespace

// Minus sign, then the digits without leading zeros; the magnitude is taken
// unsigned so that -2147483648 has one too.
char* PutIntegerText(char* out, std::int32_t value) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0U - magnitude;
  }
  char reversed[10];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = reversed[--n];
  return out;
}

void AppendIntegerText(std::string& out, std::int32_t value) {
  char text[11];
  out.append(text, PutIntegerText(text, value));
}

// Iw: right-justified integer text; a text longer than w (an I2 label index of
// 100 or more, or -10 or less) shows w asterisks instead.
void AppendIntegerField(std::string& out, std::int32_t value, int width) {
  char text[11];
  const char* end = PutIntegerText(text, value);
  if (end - text > width) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  AppendRightJustified(out, text, end, width);
}

// E15.7 of a result value: 7 digits rounded from the 17-digit form, no digit
// before the point, "E" and a two-digit exponent (single-precision exponents
// lie between -44 and +39).
namespace {

[[gnu::always_inline]] inline char* PutE15_7Form(char* out, const SevenDigits& form) {
  std::memcpy(out, form.negative ? "  -." : "   .", 4);
  // The point and the seven digits in one go: the eight digits of a number
  // below 10^7 begin with a 0, which the point replaces.
  const std::uint64_t point_and_digits =
      (EightDigits(form.digits) & ~std::uint64_t{0xFF}) | std::uint64_t{'.'};
  std::memcpy(out + 3, &point_and_digits, 8);
  std::memcpy(out + 11, kExponentTexts[form.exponent - kLowestExponent], 4);
  return out + 15;
}

[[gnu::noinline]] char* PutNonFiniteE15_7(char* out, float value) {
  const std::string_view name = NonFiniteName(value);
  std::memcpy(out, name.data(), name.size());
  std::memset(out + name.size(), '.', 15 - name.size());
  return out + 15;
}

}  // namespace

char* PutE15_7(char* out, float value) {
  if (IsNonFinite(value)) return PutNonFiniteE15_7(out, value);
  SevenDigits form;
  if (!SevenDigitsFast(value, form)) return PutE15_7Form(out, SevenDigitsByDecimalDigits(value));
  return PutE15_7Form(out, form);
}

void AppendE15_7(std::string& out, float value) {
  char text[15];
  out.append(text, PutE15_7(text, value));
}

// G12.5 of a console value. The form is chosen by the exponent before rounding:
// exponent form below 0.1 and from 100000 on, fixed form otherwise, where the
// rounded digits (possibly carried to one more) stand before the point, as many
// of the five as remain after it, then four blanks for the missing exponent.
void AppendG12_5(std::string& out, double value) {
  if (IsNonFinite(value)) {
    AppendNonFinite(out, value, 12);
    return;
  }
  DigitForm form = DecimalDigits(value);
  const int unrounded_exponent = form.exponent;
  RoundDigits(form, 5);
  char text[16];
  char* end = text;
  if (unrounded_exponent < 0 || unrounded_exponent > 5) {
    end = PutExponentForm(text, form, 5);
  } else {
    const int before = form.exponent;
    const int after = before < 5 ? 5 - before : 0;
    if (form.negative) *end++ = '-';
    for (int i = 0; i < before; ++i) *end++ = DigitAt(form, i);
    *end++ = '.';
    for (int i = 0; i < after; ++i) *end++ = DigitAt(form, before + i);
    for (int i = 0; i < 4; ++i) *end++ = ' ';
  }
  AppendRightJustified(out, text, end, 12);
}

void AppendTextField(std::string& out, std::string_view text) { out.append(text); }

// Aw: a shorter text is preceded by blanks, a longer one keeps its first w bytes.
void AppendTextField(std::string& out, std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() < w) {
    out.append(w - text.size(), ' ');
    out.append(text);
  } else {
    out.append(text.substr(0, w));
  }
}

void AppendNonFinite(std::string& out, double value, int width) {
  AppendNameAndPoints(out, NonFiniteName(value), width);
}

bool IsNonFinite(double value) {
  return (std::bit_cast<std::uint64_t>(value) & kDoubleExponent) == kDoubleExponent;
}

bool IsNonFinite(float value) {
  return (std::bit_cast<std::uint32_t>(value) & kSingleExponent) == kSingleExponent;
}

std::string_view NonFiniteName(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if ((bits & kDoubleFraction) == 0) return "1#INF";
  if (bits == kDoubleIndefinite) return "1#IND";
  return (bits & kDoubleTopFraction) != 0 ? "1#QNAN" : "1#SNAN";
}

std::string_view NonFiniteName(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if ((bits & kSingleFraction) == 0) return "1#INF";
  if (bits == kSingleIndefinite) return "1#IND";
  return (bits & kSingleTopFraction) != 0 ? "1#QNAN" : "1#SNAN";
}

}  // namespace quilar
