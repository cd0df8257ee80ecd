#pragma once
// The digits of an E15.7 field: a single-precision value's decimal digit form
// (DecimalDigits, 17 digits, exact ties away from zero) rounded half-up to 7
// digits (RoundDigits), as one integer. Exact, and without the 17-digit text
// in the usual case.

#include <bit>
#include <cstdint>

namespace quilar {

struct SevenDigits {
  std::uint32_t digits = 0;   // d1..d7 as an integer, 1000000 to 9999999; 0 for zero
  std::int32_t exponent = 0;  // p: abs(value) rounds to 0.d1...d7 x 10^p; 0 for zero
  bool negative = false;      // the value is below zero (a negative zero is not)
};

// The seven digits by the generic path, DecimalDigits then RoundDigits: the
// reference that the fast path below falls back on and is checked against.
SevenDigits SevenDigitsByDecimalDigits(float value);

namespace seven_digits {

// 10^-46 to 10^51 as the doubles nearest to them (exact up to 10^22).
inline constexpr int kLowestPower = -46;
inline constexpr double kPowersOfTen[] = {
    1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34,
    1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21,
    1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,
    1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,
    1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,
    1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,
    1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,  1e41,  1e42,  1e43,  1e44,
    1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,
};

inline constexpr double PowerOfTen(int k) { return kPowersOfTen[k - kLowestPower]; }

// Per binary exponent e of a float (abs(x) in [2^e, 2^(e+1)), e from -149 to
// 127): k = floor(log10(abs(x))) is k0 = floor(e log10(2)) (which the integer
// product gives exactly over this range) or k0 + 1, the latter exactly when
// abs(x) >= 10^(k0 + 1); and for each, the power of ten 10^(6 - k) that scales
// abs(x) to seven digits before the point.
struct DecadeOfBinade {
  double next_power;  // 10^(k0 + 1)
  double scale_low;   // 10^(6 - k0)
  double scale_high;  // 10^(5 - k0)
  int k0;
};
inline constexpr int kLowestBinade = -149;
inline constexpr int kHighestBinade = 127;
struct DecadeTable {
  DecadeOfBinade row[kHighestBinade - kLowestBinade + 1];
  constexpr DecadeTable() : row{} {
    for (int e = kLowestBinade; e <= kHighestBinade; ++e) {
      const int k0 = (e * 78913) >> 18;
      row[e - kLowestBinade] = {PowerOfTen(k0 + 1), PowerOfTen(6 - k0), PowerOfTen(5 - k0), k0};
    }
  }
};
inline constexpr DecadeTable kDecades;

inline constexpr std::uint32_t kSevenDigitsLow = 1000000;
inline constexpr std::uint32_t kSevenDigitsHigh = 10000000;

// With y = abs(value) x 10^(7 - p) scaled so that 10^6 <= y < 10^7, the two
// roundings together, to 17 digits with ties away from zero and then half-up
// at the eighth, give floor(y + 0.50000000005): the seventh digit goes up
// exactly when the 17-digit form's last ten digits reach 5000000000, that is
// when the exact digits beyond the seventh reach 4999999999.5 x 10^-10.
inline constexpr double kRoundingOffset = 0.50000000005;

// The scaled value is formed in double precision with two roundings (the power
// of ten and the product), each within 2^-53 of the exact value: below 10^7 it
// is within 2.3e-9 of y, and adding the offset costs at most 2^-30 more. Where
// y + offset lies farther than this from a whole number its floor is certain;
// nearer (an exact tie at the eighth digit, say), the generic path decides.
inline constexpr double kUncertain = 1e-8;
inline constexpr double kTwoTo52 = 4503599627370496.0;

}  // namespace seven_digits

// The seven digits of a finite value where they can be had without the
// 17-digit text; false in the rare case that needs it. Inline: the caller is a
// loop over millions of values, which keeps the digits in registers.
inline bool SevenDigitsFast(float value, SevenDigits& result) {
  using namespace seven_digits;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t magnitude = bits & 0x7FFFFFFFU;
  result = SevenDigits{};
  if (magnitude == 0) return true;  // zero of either sign
  const auto x = static_cast<double>(std::bit_cast<float>(magnitude));

  // The binary exponent from the bits: the exponent field, or for a subnormal
  // the position of the highest bit.
  const auto field = static_cast<int>(magnitude >> 23);
  const int binade = field != 0 ? field - 127 : (31 - std::countl_zero(magnitude)) - 149;
  const DecadeOfBinade& decade = kDecades.row[binade - kLowestBinade];
  const bool high = x >= decade.next_power;
  const int k = high ? decade.k0 + 1 : decade.k0;

  // floor(y + offset) with the nearest whole number of y + offset, taken from
  // the low bits of its sum with 2^52, and the (exact) distance to it.
  const double shifted = x * (high ? decade.scale_high : decade.scale_low) + kRoundingOffset;
  const double big = shifted + kTwoTo52;
  const auto nearest = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(big));
  const double off = shifted - (big - kTwoTo52);
  const std::uint32_t whole = nearest - (off < 0.0 ? 1 : 0);
  if (!(off > kUncertain || off < -kUncertain) || whole < kSevenDigitsLow ||
      whole > kSevenDigitsHigh) {
    return false;
  }
  result.negative = (bits >> 31) != 0;
  result.digits = whole;
  result.exponent = k + 1;
  if (whole == kSevenDigitsHigh) {  // all nines carried into a new leading digit
    result.digits = kSevenDigitsLow;
    result.exponent += 1;
  }
  return true;
}

// The seven digits of a finite value.
inline SevenDigits SevenDigitsOf(float value) {
  SevenDigits result;
  if (!SevenDigitsFast(value, result)) result = SevenDigitsByDecimalDigits(value);
  return result;
}

}  // namespace quilar
