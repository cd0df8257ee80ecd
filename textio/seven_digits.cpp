/*
 * Packs a float's digits, rounded to seven, into one integer through the general decimal digit
 * form.
 */
#include "textio/seven_digits.h"

#include "textio/decimal_digits.h"

namespace quilar {

SevenDigits SevenDigitsByDecimalDigits(float value) {
  DigitForm form = DecimalDigits(static_cast<double>(value));
  RoundDigits(form, 7);
  SevenDigits result;
  result.negative = form.negative;
  result.exponent = form.exponent;
  if (form.digits[0] == '0') return result;  // zero
  std::uint32_t digits = 0;
  // The form may hold fewer than seven digits; missing ones count as zero, so 0.5 with the single
  // digit 5 gives 5000000.
  for (int i = 0; i < 7; ++i) digits = digits * 10 + (i < form.count ? form.digits[i] - '0' : 0);
  result.digits = digits;
  return result;
}

}  // namespace quilar
