#include "tests/numcheck/field_rules.h"

#include <cstdlib>

#include "tests/numcheck/exact_decimal.h"

namespace numcheck {
namespace {

// Digit i (0-based) of the form, '0' where the digits have run out.
char DigitAt(const Decimal& form, int i) {
  return i < static_cast<int>(form.digits.size()) ? form.digits[static_cast<std::size_t>(i)] : '0';
}

std::string Digits(const Decimal& form, int from, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(DigitAt(form, from + i));
  return text;
}

std::string RightJustified(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// An exponent as its sign and `width` digits with leading zeros.
std::string SignedExponent(int exponent, int width) {
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return (exponent < 0 ? "-" : "+") + digits;
}

// Infinities and NaNs: the name by the bit pattern, points up to the width.
std::string NonFinite(bool fraction_zero, bool indefinite, bool quiet, std::size_t width) {
  std::string text = fraction_zero ? "1#INF" : indefinite ? "1#IND" : quiet ? "1#QNAN" : "1#SNAN";
  return text + std::string(width - text.size(), '.');
}

std::string Sign(const Decimal& form) { return form.negative ? "-" : ""; }

}  // namespace

// E15.7: ".ddddddd", "E", sign and two exponent digits after rounding.
std::string RuleE15_7(std::uint32_t bits) {
  if ((bits & 0x7F800000u) == 0x7F800000u) {
    return NonFinite((bits & 0x7FFFFFu) == 0, bits == 0xFFC00000u, (bits & 0x400000u) != 0, 15);
  }
  const Decimal form = RoundHalfUp(RoundHalfUp(ExactFloat(bits), 17), 7);
  return RightJustified(
      Sign(form) + "." + Digits(form, 0, 7) + "E" + SignedExponent(form.exponent, 2), 15);
}

// G12.5: the form is chosen by the exponent of the 17 digits; below 0.1 and
// from 100000 on ".ddddd" with the exponent (three digits and no letter beyond
// 99), otherwise the rounded digits around the point and four blanks.
std::string RuleG12_5(std::uint64_t bits) {
  if ((bits & 0x7FF0000000000000u) == 0x7FF0000000000000u) {
    return NonFinite((bits & 0xFFFFFFFFFFFFFu) == 0, bits == 0xFFF8000000000000u,
                     (bits & 0x8000000000000u) != 0, 12);
  }
  const Decimal seventeen = RoundHalfUp(ExactDouble(bits), 17);
  const Decimal form = RoundHalfUp(seventeen, 5);
  const int p = seventeen.exponent;
  if (p < 0 || p > 5) {
    const bool wide = form.exponent > 99 || form.exponent < -99;
    return RightJustified(Sign(form) + "." + Digits(form, 0, 5) + (wide ? "" : "E") +
                              SignedExponent(form.exponent, wide ? 3 : 2),
                          12);
  }
  const int before = form.exponent;
  const int after = before < 5 ? 5 - before : 0;
  return RightJustified(
      Sign(form) + Digits(form, 0, before) + "." + Digits(form, before, after) + "    ", 12);
}

// Free-form double text: fixed form with 15 digits after the point when the 17
// digits put 1 to 7 of them before it, else d.ddddddddddddddd, "E", sign and
// three exponent digits; at most 16 significant digits.
std::string RuleFreeFormDouble(std::uint64_t bits) {
  if ((bits & 0x7FF0000000000000u) == 0x7FF0000000000000u) {
    return NonFinite((bits & 0xFFFFFFFFFFFFFu) == 0, bits == 0xFFF8000000000000u,
                     (bits & 0x8000000000000u) != 0, 22);
  }
  const Decimal seventeen = RoundHalfUp(ExactDouble(bits), 17);
  const Decimal form = RoundHalfUp(seventeen, 16);
  const int p = seventeen.exponent;
  if (p >= 1 && p <= 7) {
    return Sign(form) + Digits(form, 0, form.exponent) + "." + Digits(form, form.exponent, 15);
  }
  const int shown = form.digits.empty() ? 0 : form.exponent - 1;
  return Sign(form) + Digits(form, 0, 1) + "." + Digits(form, 1, 15) + "E" +
         SignedExponent(shown, 3);
}

}  // namespace numcheck
