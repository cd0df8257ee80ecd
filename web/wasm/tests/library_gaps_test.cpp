// The forms that web/wasm/library_gaps.h gives the WebAssembly build, held
// against the native C++ library they stand in for: the same text for every
// number tried and the same value and error for every text, over tables of
// edge values and a spread of bit patterns.
//
// Built natively (web/test.sh): g++ -std=c++20 with -I of Debian's Dragonbox.

#include "web/wasm/library_gaps.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace gaps = quilar_library_gaps;

// The text is cut at the returned end pointer because to_chars writes no terminating zero.
std::string Std(float x) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}
template <class Real>
std::string Std(Real x, std::chars_format format) {
  // Fixed notation sets the size: the smallest double, 5e-324, takes "0.", 323 zeros and a digit,
  // 326 characters in all.
  char text[400];
  return std::string(text, std::to_chars(text, text + sizeof text, x, format).ptr);
}
std::string StdScientific(double x, int precision) {
  char text[64];
  return std::string(
      text,
      std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, precision).ptr);
}
// The error code is checked with EXPECT_EQ because the ASSERT forms return without a value and
// cannot stand in a function that returns a string.
template <class Real>
std::string Gap(Real x, gaps::Layout layout) {
  char text[400];
  const auto result = gaps::ToChars(text, text + sizeof text, x, layout);
  EXPECT_EQ(result.ec, std::errc());
  return std::string(text, result.ptr);
}
std::string GapScientific(double x, int precision) {
  char text[64];
  return std::string(text, gaps::ToCharsScientific(text, text + sizeof text, x, precision).ptr);
}

std::vector<float> EdgeFloats() {
  // Holds the limits of the type: the largest float, the smallest normal one and the smallest
  // subnormal. 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216.
  std::vector<float> v = {
      0.0F,        -0.0F,        1.0F,          -1.0F,           0.1F,        1e-3F,  1e-4F,
      1e4F,        1e5F,         123456.0F,     1234567.0F,      12345678.0F, 1e7F,   1e8F,
      16777216.0F, 16777217.0F,  3.4028235e38F, 1.17549435e-38F, 1.4e-45F,    1e-38F, 9.999999e-5F,
      0.0001234F,  123400000.0F, 1000040.375F,  0.017127417F};
  // Every power of two a float can hold, from the smallest subnormal 2^-149 up. At most of them
  // the next float below is nearer than the next above, a special case for shortest digits.
  for (int e = -149; e <= 127; ++e) v.push_back(std::ldexp(1.0F, e));
  // Rounding errors build up with each multiplication, so these values lie near powers of ten and
  // need not equal the literals.
  for (float p = 1e-38F; p < 1e38F; p *= 10.0F) v.push_back(p);
  return v;
}

std::vector<double> EdgeDoubles() {
  std::vector<double> v = {0.0,
                           -0.0,
                           1.0,
                           0.1,
                           1e-5,
                           9.9999e-6,
                           1e15,
                           999999999999999.9,
                           2.6205882352941176e-7,
                           1.98e-5,
                           86400.0,
                           9007199254740992.0,
                           9007199254740993.0,
                           1e23,
                           1.7976931348623157e308,
                           2.2250738585072014e-308,
                           4.9406564584124654e-324,
                           123456789012345.6,
                           0.0005,
                           3.141593,
                           6.283186};
  // Steps of 7 from the smallest subnormal, 2^-1074, give 300 powers, the last being 2^1019.
  for (int e = -1074; e <= 1023; e += 7) v.push_back(std::ldexp(1.0, e));
  for (double p = 1e-300; p < 1e300; p *= 10.0) v.push_back(p);
  return v;
}

TEST(LibraryGaps, ShortestFloatTextsAsTheNativeLibrary) {
  for (const float x : EdgeFloats()) ASSERT_EQ(Gap(x, gaps::Layout::kShorter), Std(x)) << x;
  // Every 997th bit pattern of the finite floats of either sign.
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 997) {
    // The counter has 64 bits because the bound 2^32 does not fit in 32; each pattern below it
    // does, so the cast loses nothing.
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(x)) continue;
    ASSERT_EQ(Gap(x, gaps::Layout::kShorter), Std(x)) << std::hex << bits;
  }
}

TEST(LibraryGaps, FixedAndScientificDoubleTextsAsTheNativeLibrary) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 random(13);
  std::vector<double> values = EdgeDoubles();
  for (int i = 0; i < 100000; ++i) {
    // Random bits spread the values over all exponents, where a uniform draw would give hardly any
    // tiny ones. About one pattern in 2048 is an infinity or NaN and is dropped.
    const double x = std::bit_cast<double>(random());
    if (std::isfinite(x)) values.push_back(x);
  }
  for (int i = 0; i < 100000; ++i) {  // the checker's plain range
    // The shift leaves 53 bits, which a double holds exactly, and scaling by 2^-53 gives a
    // fraction from 0 up to but not including 1. The power of ten runs from 10^-5 to 10^15. The
    // remainder is cast to int before 5 is taken off, since an unsigned 0 - 5 would wrap.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -53) *
                     std::pow(10.0, static_cast<int>(random() % 21) - 5));
  }
  for (const double x : values) {
    ASSERT_EQ(Gap(x, gaps::Layout::kScientific), Std(x, std::chars_format::scientific)) << x;
    ASSERT_EQ(Gap(x, gaps::Layout::kShorter), Std(x, std::chars_format{})) << x;
    // Larger magnitudes, such as 2^1019 or the largest double, are compared in the other notations
    // only.
    if (std::fabs(x) < 1e300) {
      ASSERT_EQ(Gap(x, gaps::Layout::kFixed), Std(x, std::chars_format::fixed)) << x;
    }
    // Sixteen digits after the point make 17 significant ones, enough to tell any two doubles
    // apart. The sign is taken off first, so this form is compared for non-negative values only.
    ASSERT_EQ(GapScientific(std::fabs(x), 16), StdScientific(std::fabs(x), 16)) << x;
  }
  // Floats need their own pass because their shortest digits differ: 0.1F gives 0.1, but the same
  // value widened to double needs 0.10000000149011612.
  for (const float x : EdgeFloats()) {
    ASSERT_EQ(Gap(x, gaps::Layout::kFixed), Std(x, std::chars_format::fixed)) << x;
    ASSERT_EQ(Gap(x, gaps::Layout::kScientific), Std(x, std::chars_format::scientific)) << x;
  }
}

template <class Real>
void ExpectSameReading(const std::string& text) {
  // Both start from the same marker, as from_chars leaves its target unchanged on an error. The
  // comparison of values below then also covers what a failed reading leaves behind.
  Real got = Real(-7);
  Real want = Real(-7);
  const auto g = gaps::FromChars(text.data(), text.data() + text.size(), got);
  const auto w = std::from_chars(text.data(), text.data() + text.size(), want);
  EXPECT_EQ(g.ec, w.ec) << text;
  // Offsets show that both readers stopped at the same character.
  EXPECT_EQ(g.ptr - text.data(), w.ptr - text.data()) << text;
  using Bits = std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>;
  // Comparing bits tells -0 from 0 and lets equal NaNs match, which == would not.
  EXPECT_EQ(std::bit_cast<Bits>(got), std::bit_cast<Bits>(want)) << text;
}

TEST(LibraryGaps, ReadingAsTheNativeLibrary) {
  // The texts the parameter reader forms: digits, "e", an exponent; over and
  // under the range, subnormal, halfway.
  const std::vector<std::string> texts = {"1e0",
                                          "13e-4",
                                          "198e-7",
                                          "0e5",
                                          "00000e-3",
                                          "17976931348623157e292",
                                          "17976931348623159e292",
                                          "1e309",
                                          "1e400",
                                          "2e-324",
                                          "3e-324",
                                          "24703282292062327e-340",
                                          "24703282292062328e-340",
                                          "1e-400",
                                          "9007199254740993e0",
                                          "123456789012345678901234567890e-10",
                                          "5e-1",
                                          "1e39",
                                          "34028235e31",
                                          "34028236e31",
                                          "1e-46",
                                          "7e-46",
                                          "14e-46",
                                          "-13e-4",
                                          "e5",
                                          "",
                                          "x",
                                          ".5",
                                          "1.",
                                          "inf",
                                          "nan"};
  for (const std::string& t : texts) {
    // Each text is read as both types because their limits differ: 1e39 fits a double but
    // overflows a float. 17976931348623157e292 is the largest double, while the text ending in 159
    // overflows. 24703282292062327e-340 lies just under half the smallest subnormal double and the
    // one ending in 328 just over, so they round to different sides.
    ExpectSameReading<double>(t);
    ExpectSameReading<float>(t);
  }
  std::mt19937_64 random(26);
  for (int i = 0; i < 200000; ++i) {
    // Up to 17 digits with an exponent from -360 to 339, so the products pass both ends of the
    // double range and, far more often, those of the float range.
    const std::string t = std::to_string(random() % 100000000000000000ULL) + "e" +
                          std::to_string(static_cast<int>(random() % 700) - 360);
    ExpectSameReading<double>(t);
    ExpectSameReading<float>(t);
  }
}

}  // namespace
