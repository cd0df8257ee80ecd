/*
 * Checks both number formatters: RealText against literal texts, SignificantText mainly against
 * snprintf's %g over a grid of values and digit counts.
 */
#include "textio/real_text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quilar {
namespace {

TEST(RealText, PlainWhereShortAnExponentOtherwise) {
  EXPECT_EQ(RealText(0.0005), "0.0005");
  EXPECT_EQ(RealText(2.620588235294118e-07), "2.620588235294118e-07");
  EXPECT_EQ(RealText(86400.0), "86400");
  EXPECT_EQ(RealText(-0.02), "-0.02");
  EXPECT_EQ(RealText(0.0), "0");
  // The upper bound of the plain range is exclusive, so 1e15 itself already has an exponent.
  EXPECT_EQ(RealText(1e15), "1e+15");
}

// As printf's %g, which the test holds it against in this locale-free build.
TEST(RealText, SignificantDigitsAsPercentG) {
  // Chosen for the branches: zero, values on both sides of the exponent limits, 999.96 whose
  // rounding to 3 digits carries into a new power of ten, and the smallest subnormal.
  const double values[] = {0.0,
                           0.001256637061435917,
                           0.0019634956250000002,
                           1.0 / 24 / 36,
                           12.5,
                           999.96,
                           1234.5,
                           86400.0,
                           1e-5,
                           -3e-7,
                           0.0417,
                           123456789.0,
                           1.5e300,
                           4.940656458412e-324};
  for (const double value : values) {
    // With 1 digit the scientific form has no decimal point; 17 is the most the function accepts.
    for (const int digits : {1, 3, 6, 17}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.*g", digits, value);
      EXPECT_EQ(SignificantText(value, digits), expected) << value << " to " << digits;
    }
  }
  // Literal results, independent of snprintf.
  EXPECT_EQ(SignificantText(0.0011574074074074073, 3), "0.00116");
  EXPECT_EQ(SignificantText(0.0012566370614359172, 6), "0.00125664");
}

}  // namespace
}  // namespace quilar
