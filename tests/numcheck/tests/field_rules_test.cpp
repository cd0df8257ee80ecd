// The oracle of the number texts on the rows of the field tables, so that a
// mismatch in the exhaustive check points at the program and not at the rules.

#include "tests/numcheck/field_rules.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace numcheck {
namespace {

// The argument's type picks the overload, so a float row yields the 32-bit pattern and a double
// row the 64-bit one.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// 1234567.5 is exact in a float, so its eighth digit is a tie and goes up to .1234568; 1.0E-38f
// lies just below 1E-38, hence .9999999E-38 and not .1000000E-37.
TEST(FieldRules, E15_7) {
  const struct {
    float value;
    const char* field;
  } rows[] = {
      {1.0f, "   .1000000E+01"},       {0.0f, "   .0000000E+00"},
      {-0.0f, "   .0000000E+00"},      {-123.456f, "  -.1234560E+03"},
      {0.5f, "   .5000000E+00"},       {1.0E-12f, "   .1000000E-11"},
      {3.0E+15f, "   .3000000E+16"},   {3600.0f, "   .3600000E+04"},
      {1234567.5f, "   .1234568E+07"}, {1.0E-38f, "   .9999999E-38"},
      {3.141593f, "   .3141593E+01"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.field, RuleE15_7(Bits(row.value))) << row.value;
  // An infinity loses its sign, because the rule looks only at its zero fraction bits.
  EXPECT_EQ("1#INF..........", RuleE15_7(Bits(-std::numeric_limits<float>::infinity())));
  // Only this pattern gives 1#IND; with the sign bit clear the same fraction gives 1#QNAN.
  EXPECT_EQ("1#IND..........", RuleE15_7(0xFFC00000u));
  EXPECT_EQ("1#QNAN.........", RuleE15_7(0x7FC00000u));
  EXPECT_EQ("1#SNAN.........", RuleE15_7(0x7F800001u));
  // The smallest subnormal, 1.4012984643e-45.
  EXPECT_EQ("   .1401298E-44", RuleE15_7(1u));
}

// The exponent of the 17 digits picks the form before the rounding to 5: 99999.5 stays fixed
// though it carries to 100000, and 0.099999999 keeps the exponent form though it becomes
// .10000E+00.
TEST(FieldRules, G12_5) {
  const struct {
    double value;
    const char* field;
  } rows[] = {
      {0.0, "  .00000    "},         {1.0, "  1.0000    "},      {-1.5, " -1.5000    "},
      {12.5, "  12.500    "},        {123.456, "  123.46    "},  {0.5, "  .50000    "},
      {0.1, "  .10000    "},         {1.0 / 24, "  .41667E-01"}, {99999.4, "  99999.    "},
      {99999.5, " 100000.    "},     {123456.0, "  .12346E+06"}, {3.0E+15, "  .30000E+16"},
      {0.099999999, "  .10000E+00"}, {1.0E-150, "  .10000-149"}, {0.999996, "  1.0000    "},
  };
  for (const auto& row : rows) EXPECT_EQ(row.field, RuleG12_5(Bits(row.value))) << row.value;
  EXPECT_EQ("1#IND.......", RuleG12_5(0xFFF8000000000000u));
}

// 9999999.5 and 10000000.0 lie on either side of the limit of 7 digits before the point. Zero has
// no digits, so its exponent is shown as 0 rather than -1.
TEST(FieldRules, FreeFormDouble) {
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {12.5, "12.500000000000000"},
      {-123.456, "-123.456000000000000"},
      {100.0, "100.000000000000000"},
      {9999999.5, "9999999.500000000000000"},
      {10000000.0, "1.000000000000000E+007"},
      {0.1, "1.000000000000000E-001"},
      {2.0 / 3, "6.666666666666666E-001"},
      {3.0E+15, "3.000000000000000E+015"},
      {1.0E-12, "1.000000000000000E-012"},
      {-0.0, "0.000000000000000E+000"},
      {std::numeric_limits<double>::max(), "1.797693134862316E+308"},
      {-9999999.999999998, "-9999999.999999998000000"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.text, RuleFreeFormDouble(Bits(row.value))) << row.value;
  }
  // Non-finite texts are filled to 22 characters, while finite ones get no padding.
  EXPECT_EQ("1#INF.................",
            RuleFreeFormDouble(Bits(std::numeric_limits<double>::infinity())));
}

}  // namespace
}  // namespace numcheck
