// The fast seven digits of E15.7 against the generic digit path: a table of
// edge rows, then a few million bit patterns. (bench/e15_7_exhaustive checks
// all 2^32 of them.)
#include "textio/seven_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "textio/output_fields.h"

namespace quilar {
namespace {

struct DigitsRow {
  std::uint32_t bits;
  std::uint32_t digits;
  int exponent;
  bool negative;
};

const DigitsRow kRows[] = {
    {0x00000000, 0, 0, false},          // zero
    {0x80000000, 0, 0, false},          // negative zero: no sign
    {0x00000001, 1401298, -44, false},  // smallest subnormal, 1.4012985E-45
    {0x007FFFFF, 1175494, -37, false},  // largest subnormal
    {0x00800000, 1175494, -37, false},  // smallest normal
    {0x7F7FFFFF, 3402823, 39, false},   // largest, 3.4028235E+38
    {0xFF7FFFFF, 3402823, 39, true},    // its negative
    {0x3F800000, 1000000, 1, false},    // 1.0
    {0x3DCCCCCD, 1000000, 0, false},    // 0.1 as held, 0.100000001
    {0x3F7FFFFF, 9999999, 0, false},    // 0.99999994: no carry
    {0x4B18967F, 9999999, 7, false},    // 9999999.0
    {0x4B800000, 1677722, 8, false},    // 16777216: ...216 rounds up
    {0x4996B43C, 1234568, 7, false},    // 1234567.5, an exact tie: half-up
    {0x4AFFFFFF, 8388608, 7, false},    // 8388607.5, an exact tie: half-up
    {0x47F12060, 1234568, 6, false},    // 123456.75
    {0x3089705F, 1000000, -8, false},   // 9.9999997E-10 carries to a new digit
    {0x3089705E, 9999999, -9, false},   // the float below it does not
    {0x38D1B717, 1000000, -3, false},   // 9.9999997E-05 carries
    {0x501502F9, 1000000, 11, false},   // 1.0E+10 as held
    {0x2EDBE6FF, 1000000, -9, false},   // 1.0E-10 as held
    {0xC2F6E979, 1234560, 3, true},     // -123.456
};

TEST(SevenDigits, EdgeRows) {
  for (const DigitsRow& row : kRows) {
    const float value = std::bit_cast<float>(row.bits);
    const SevenDigits fast = SevenDigitsOf(value);
    const SevenDigits generic = SevenDigitsByDecimalDigits(value);
    EXPECT_EQ(row.digits, fast.digits) << std::hex << row.bits;
    EXPECT_EQ(row.exponent, fast.exponent) << std::hex << row.bits;
    EXPECT_EQ(row.negative, fast.negative) << std::hex << row.bits;
    EXPECT_EQ(generic.digits, fast.digits) << std::hex << row.bits;
    EXPECT_EQ(generic.exponent, fast.exponent) << std::hex << row.bits;
  }
}

TEST(SevenDigits, FieldOfACarryAndOfATie) {
  std::string out;
  AppendE15_7(out, std::bit_cast<float>(0x3089705FU));
  AppendE15_7(out, std::bit_cast<float>(0xCAFFFFFFU));
  EXPECT_EQ("   .1000000E-08  -.8388608E+07", out);
}

// Three million patterns spread over every exponent, both signs.
TEST(SevenDigits, RandomPatternsMatchTheGenericPath) {
  std::mt19937 random(20240607);
  int checked = 0;
  while (checked < 3000000) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    const float value = std::bit_cast<float>(bits);
    if (IsNonFinite(value)) continue;
    ++checked;
    const SevenDigits fast = SevenDigitsOf(value);
    const SevenDigits generic = SevenDigitsByDecimalDigits(value);
    if (fast.digits != generic.digits || fast.exponent != generic.exponent ||
        fast.negative != generic.negative) {
      ADD_FAILURE() << "bits " << std::hex << bits << ": " << std::dec << fast.digits << "E"
                    << fast.exponent << " against " << generic.digits << "E" << generic.exponent;
      return;
    }
  }
}

}  // namespace
}  // namespace quilar
