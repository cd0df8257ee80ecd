#pragma once
// The exact decimal expansion of a binary floating-point value, by integer
// arithmetic alone, and the two roundings that every number text of QUILAR is
// built from. Written for checking the program's texts: it shares no code with
// them and is slow on purpose (no shortcut that could share a mistake).

#include <cstdint>
#include <string>

namespace numcheck {

// abs(x) = 0.digits x 10^exponent exactly; digits has no leading and no trailing
// zeros. Zero has empty digits and exponent 0.
struct Decimal {
  bool negative = false;  // x < 0; a negative zero has no sign
  std::string digits;
  int exponent = 0;
};

// The exact value of mantissa x 2^binary_exponent with the given sign.
Decimal ExactDecimal(bool negative, std::uint64_t mantissa, int binary_exponent);

// The exact value of a finite double or float, from its bit pattern.
Decimal ExactDouble(std::uint64_t bits);
Decimal ExactFloat(std::uint32_t bits);

// Rounds the digit string half-up (on the magnitude, so that an exact tie goes
// away from zero) to at most k digits; a carry through all k digits gives the
// digit 1 and exponent + 1. Trailing zeros are dropped again. Zero stays zero.
Decimal RoundHalfUp(Decimal value, int k);

}  // namespace numcheck
