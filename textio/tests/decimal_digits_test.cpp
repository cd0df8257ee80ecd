#include "textio/decimal_digits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

namespace quilar {
namespace {

std::string Digits(const DigitForm& form) { return std::string(form.digits, form.count); }

struct DigitsRow {
  double value;
  bool negative;
  const char* digits;
  int exponent;
};

// Exact values of the doubles, rounded by hand to 17 digits.
const DigitsRow kDigitsRows[] = {
    {123.456, false, "123456", 3},
    {0.5, false, "5", 0},
    {1.0, false, "1", 1},
    {-2.5, true, "25", 1},
    {1.0 / 24.0, false, "41666666666666664", -1},
    {0.1, false, "10000000000000001", 0},  // 0.1000000000000000055...
    {2.0 / 3.0, false, "66666666666666663", 0},
    {0.0, false, "0", 0},
    {-0.0, false, "0", 0},
    // Exact ties at the 17th digit go away from zero (the library would pick
    // the even neighbour ...242 and ...312).
    {(4503599627370496.0 + 1.0) / 4.0, false, "11258999068426243", 16},  // ...24.25
    {(4503599627370496.0 + 3.0) / 4.0, false, "11258999068426248", 16},  // ...24.75
    {-0x1p-25, true, "29802322387695313", -7},                           // 2.98023223876953125E-8
    {3 * 0x1p-25, false, "89406967163085938", -7},
    {1e23, false, "99999999999999992", 23},
    {std::bit_cast<double>(std::uint64_t{0x7FEFFFFFFFFFFFFF}), false, "17976931348623157", 309},
    {std::bit_cast<double>(std::uint64_t{1}), false, "49406564584124654", -323},
    // A single-precision value is widened exactly: 1.0E-38 is held as
    // 9.99999935045640392...E-39.
    {static_cast<double>(1.0e-38f), false, "99999993504564039", -38},
};

TEST(DecimalDigits, SeventeenDigitsTiesAwayFromZero) {
  for (const DigitsRow& row : kDigitsRows) {
    const DigitForm form = DecimalDigits(row.value);
    EXPECT_EQ(form.negative, row.negative) << row.value;
    EXPECT_EQ(Digits(form), row.digits) << row.value;
    EXPECT_EQ(form.exponent, row.exponent) << row.value;
  }
}

struct RoundRow {
  const char* digits;
  int exponent;
  int k;
  const char* rounded;
  int rounded_exponent;
};

const RoundRow kRoundRows[] = {
    {"12345", 1, 4, "1235", 1},  // half-up, not to even
    {"12344", 1, 4, "1234", 1},
    {"12349", -3, 4, "1235", -3},
    {"1234499999", 2, 4, "1234", 2},  // only digit k+1 counts
    {"129996", 0, 5, "13", 0},        // carry through two nines
    {"99995", 3, 4, "1", 4},          // carry into a new leading digit
    {"99999999999999995", 7, 16, "1", 8},
    {"123", 3, 5, "123", 3},  // no more digits than k: unchanged
    {"0", 0, 5, "0", 0},
};

TEST(RoundDigits, HalfUpOnTheDigitString) {
  for (const RoundRow& row : kRoundRows) {
    DigitForm form;
    form.count = static_cast<int>(std::string(row.digits).size());
    std::copy(row.digits, row.digits + form.count, form.digits);
    form.exponent = row.exponent;
    RoundDigits(form, row.k);
    EXPECT_EQ(Digits(form), row.rounded) << row.digits << " to " << row.k;
    EXPECT_EQ(form.exponent, row.rounded_exponent) << row.digits << " to " << row.k;
  }
}

}  // namespace
}  // namespace quilar
