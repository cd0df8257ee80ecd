#include "textio/decimal_digits.h"

#include <bit>
#include <charconv>
#include <cstdint>

namespace quilar {

namespace {

constexpr std::uint64_t kTenTo16 = 10000000000000000ULL;
constexpr std::uint64_t kTenTo17 = 100000000000000000ULL;

// Writes the 17 decimal digits of n (1e16 <= n < 1e17) into the form.
void PutSeventeenDigits(DigitForm& form, std::uint64_t n) {
  for (int i = 16; i >= 0; --i) {
    form.digits[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  form.count = 17;
}

// An exact tie at 17 digits needs abs(x) = m * 2^e (m odd) to be
// (odd integer) / 2 / 10^s for the digit shift s = 17 - p. That is only
// possible for s >= 0 and e = -(s + 1); then twice the 17-digit integer is
// m * 5^s, an odd number below 2e17, so s is at most 24. Rounding such a tie
// away from zero gives (m * 5^s + 1) / 2. Returns false when abs(x) is no tie.
bool TieAwayFromZero(std::uint64_t bits, DigitForm& form) {
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;
  if (e >= 0) return false;
  const int s = -e - 1;
  if (s > 24) return false;
  std::uint64_t five_to_s = 1;
  for (int i = 0; i < s; ++i) five_to_s *= 5;
  if (m > (2 * kTenTo17 - 1) / five_to_s) return false;
  const std::uint64_t twice = m * five_to_s;
  if (twice < 2 * kTenTo16) return false;
  const std::uint64_t rounded = (twice + 1) / 2;
  if (rounded == kTenTo17) {
    form.digits[0] = '1';
    form.count = 1;
    form.exponent = 17 - s + 1;
  } else {
    PutSeventeenDigits(form, rounded);
    form.exponent = 17 - s;
  }
  return true;
}

// The correctly rounded 17 digits (the library breaks exact ties to even,
// which only matters where TieAwayFromZero has already decided).
void NearestSeventeenDigits(double magnitude, DigitForm& form) {
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 16);
  // text is "d.dddddddddddddddde+XX" (or e-XXX).
  form.digits[0] = text[0];
  for (int i = 1; i < 17; ++i) form.digits[i] = text[i + 1];
  form.count = 17;
  int exponent = 0;
  std::from_chars(text + 20, result.ptr, exponent);
  if (text[19] == '-') exponent = -exponent;
  form.exponent = exponent + 1;
}

void DropTrailingZeros(DigitForm& form) {
  while (form.count > 1 && form.digits[form.count - 1] == '0') --form.count;
}

}  // namespace

// Every number text of the program starts here: abs(x) to 17 significant
// digits, to nearest with exact ties away from zero, no trailing zeros.
DigitForm DecimalDigits(double x) {
  DigitForm form;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);
  if (magnitude_bits == 0) return form;  // zero of either sign: "0", p = 0
  form.negative = (bits >> 63) != 0;
  if (!TieAwayFromZero(magnitude_bits, form)) {
    NearestSeventeenDigits(std::bit_cast<double>(magnitude_bits), form);
  }
  DropTrailingZeros(form);
  return form;
}

// Second rounding of a number text: half-up on the 17-digit string to the
// field's k digits; an all-nines carry becomes a new leading 1 and p + 1.
void RoundDigits(DigitForm& form, int k) {
  if (form.count <= k) return;
  const bool up = form.digits[k] >= '5';
  form.count = k;
  if (up) {
    int i = k - 1;
    while (i >= 0 && form.digits[i] == '9') {
      form.digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++form.digits[i];
    } else {
      form.digits[0] = '1';
      form.count = 1;
      ++form.exponent;
    }
  }
  DropTrailingZeros(form);
}

}  // namespace quilar
