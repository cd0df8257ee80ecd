#include "tests/numcheck/exact_decimal.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace numcheck {
namespace {

// An unsigned integer of up to 2688 bits in 32-bit limbs, lowest first: enough
// for 2^53 x 5^1074, the largest product the expansion of a double needs.
class BigInteger {
 public:
  explicit BigInteger(std::uint64_t value) {
    while (value != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(value);
      value >>= 32;
    }
  }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  // Multiplies by 2^bits, at most 31 bits at a time.
  void ShiftLeft(int bits) {
    for (; bits >= 31; bits -= 31) MultiplyBy(std::uint32_t{1} << 31);
    if (bits > 0) MultiplyBy(std::uint32_t{1} << bits);
  }

  bool IsZero() const { return size_ == 0; }

  // Divides by `divisor` in place and returns the remainder.
  std::uint32_t DivideBy(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = size_; i-- > 0;) {
      const std::uint64_t part = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
    return static_cast<std::uint32_t>(remainder);
  }

  // The decimal digits, most significant first; "" for zero.
  std::string DecimalText() const {
    BigInteger n = *this;
    std::string reversed;
    while (!n.IsZero()) {
      std::uint32_t chunk = n.DivideBy(1000000000u);
      for (int i = 0; i < 9; ++i) {
        reversed.push_back(static_cast<char>('0' + chunk % 10));
        chunk /= 10;
      }
    }
    while (!reversed.empty() && reversed.back() == '0') reversed.pop_back();
    return {reversed.rbegin(), reversed.rend()};
  }

 private:
  std::array<std::uint32_t, 84> limbs_{};
  std::size_t size_ = 0;
};

void DropTrailingZeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

}  // namespace

// mantissa x 2^e: for e >= 0 an integer; for e < 0 it equals
// (mantissa x 5^-e) x 10^e, so the digits of that integer with the point moved
// left by -e places.
Decimal ExactDecimal(bool negative, std::uint64_t mantissa, int binary_exponent) {
  Decimal result;
  if (mantissa == 0) return result;
  result.negative = negative;
  BigInteger n(mantissa);
  int decimal_shift = 0;
  if (binary_exponent >= 0) {
    n.ShiftLeft(binary_exponent);
  } else {
    int fives = -binary_exponent;
    for (; fives >= 13; fives -= 13) n.MultiplyBy(1220703125u);  // 5^13
    for (; fives > 0; --fives) n.MultiplyBy(5);
    decimal_shift = -binary_exponent;
  }
  result.digits = n.DecimalText();
  result.exponent = static_cast<int>(result.digits.size()) - decimal_shift;
  DropTrailingZeros(result.digits);
  return result;
}

Decimal ExactDouble(std::uint64_t bits) {
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return ExactDecimal(negative, fraction, -1074);
  return ExactDecimal(negative, fraction | (std::uint64_t{1} << 52), biased - 1075);
}

Decimal ExactFloat(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t fraction = bits & ((1u << 23) - 1);
  if (biased == 0) return ExactDecimal(negative, fraction, -149);
  return ExactDecimal(negative, fraction | (1u << 23), biased - 150);
}

Decimal RoundHalfUp(Decimal value, int k) {
  if (static_cast<int>(value.digits.size()) <= k) return value;
  const bool up = value.digits[static_cast<std::size_t>(k)] >= '5';
  value.digits.resize(static_cast<std::size_t>(k));
  if (up) {
    int i = k - 1;
    for (; i >= 0 && value.digits[static_cast<std::size_t>(i)] == '9'; --i) {
      value.digits[static_cast<std::size_t>(i)] = '0';
    }
    if (i < 0) {
      value.digits.assign(1, '1');
      ++value.exponent;
    } else {
      ++value.digits[static_cast<std::size_t>(i)];
    }
  }
  DropTrailingZeros(value.digits);
  return value;
}

}  // namespace numcheck
