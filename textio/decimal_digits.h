#pragma once
// The decimal digit form of a number, from which every number text of the
// program is built: abs(x) = 0.d1 d2 ... dn x 10^exponent.

namespace quilar {

struct DigitForm {
  bool negative = false;    // x < 0 (a negative zero has no sign)
  int count = 1;            // number of digits, 1 to 17
  char digits[17] = {'0'};  // ASCII '0'..'9'; d1 is not '0' unless x is zero
  int exponent = 0;         // p; zero has p = 0
};

// abs(x) rounded to 17 significant digits (ties away from zero), trailing zeros
// dropped. x must be finite. A single-precision value is widened exactly first.
DigitForm DecimalDigits(double x);

// Rounds the form half-up on its digit string to at most k significant digits,
// carrying into a new leading digit (and exponent + 1) when all k were 9.
// Trailing zeros that the rounding leaves are dropped again.
void RoundDigits(DigitForm& form, int k);

}  // namespace quilar
