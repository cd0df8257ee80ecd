/*
 * Checks number and text fields against literal expected strings, table by table: each row appends
 * one field to a new string, and the whole string is compared, so blanks count as much as digits.
 * The single and double precision tables serve twice, once for their text and once to see that
 * rendering the same values leaves the floating-point flags alone. A row added to either table is
 * therefore covered by both tests.
 */
#include "textio/output_fields.h"

#include <fenv.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace quilar {
namespace {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// Builds a float from its bits, for values that no plain literal gives, such as a signalling NaN
// or the smallest subnormal.
float Single(std::uint32_t bits) { return std::bit_cast<float>(bits); }
double Double(std::uint64_t bits) { return std::bit_cast<double>(bits); }

struct IntegerRow {
  std::int32_t value;
  int width;  // 0: the bare integer text
  const char* text;
};

// In width 2, -3 just fits, while 100 and -10 need three characters and turn the whole field into
// asterisks; the sign counts towards the width.
const IntegerRow kIntegerRows[] = {
    {0, 0, "0"},
    {-7, 0, "-7"},
    {kMin32, 0, "-2147483648"},
    {0, 2, " 0"},
    {7, 2, " 7"},
    {12, 2, "12"},
    {-3, 2, "-3"},
    {99, 2, "99"},
    {100, 2, "**"},
    {-10, 2, "**"},
    {0, 15, "              0"},
    {1000, 15, "           1000"},
    {kMin32, 15, "    -2147483648"},
    {kMax32, 15, "     2147483647"},
};

TEST(IntegerFields, TextAndIw) {
  for (const IntegerRow& row : kIntegerRows) {
    // The string starts with a character in it, so that a function that overwrote its output
    // instead of appending would fail.
    std::string out = "x";
    if (row.width == 0) {
      AppendIntegerText(out, row.value);
    } else {
      AppendIntegerField(out, row.value, row.width);
    }
    EXPECT_EQ(out, std::string("x") + row.text) << row.value << " I" << row.width;
  }
}

struct SingleRow {
  float value;
  const char* field;
};

// 1234568.5 is the row that tells the two tie rules apart: to even would leave 1234568, half-up
// gives 1234569. The tie at 1234567.5 goes to 1234568 under both.
const SingleRow kE15_7Rows[] = {
    {1.0f, "   .1000000E+01"},
    {0.0f, "   .0000000E+00"},
    {-0.0f, "   .0000000E+00"},
    {-123.456f, "  -.1234560E+03"},
    {0.5f, "   .5000000E+00"},
    {1.0e-12f, "   .1000000E-11"},
    {3.0e15f, "   .3000000E+16"},
    {3600.0f, "   .3600000E+04"},
    {1234567.5f, "   .1234568E+07"},
    {1234568.5f, "   .1234569E+07"},  // half-up, not to even
    {1.0e-38f, "   .9999999E-38"},    // held as 9.9999994E-39
    {3.141593f, "   .3141593E+01"},
    {Single(0x00000001), "   .1401298E-44"},  // smallest subnormal
    {Single(0x7F7FFFFF), "   .3402823E+39"},  // largest
    {Single(0x7F800000), "1#INF.........."},
    {Single(0xFF800000), "1#INF.........."},
    {Single(0xFFC00000), "1#IND.........."},
    {Single(0x7FC00000), "1#QNAN........."},
    {Single(0xFFC00001), "1#QNAN........."},
    {Single(0x7F800001), "1#SNAN........."},  // must not be quieted on the way
};

TEST(E15_7, SinglePrecisionFields) {
  for (const SingleRow& row : kE15_7Rows) {
    std::string out;
    AppendE15_7(out, row.value);
    EXPECT_EQ(out, row.field) << std::bit_cast<std::uint32_t>(row.value);
  }
}

struct DoubleRow {
  double value;
  const char* field;
};

// Values from 0.1 up to 100000 come without an exponent and end in four blanks; other nonzero
// finite values take one. The value before rounding decides, so 99999.5 prints as 100000. with a
// sixth digit. An exponent of three digits takes the place of the E, as in .10000-149.
const DoubleRow kG12_5Rows[] = {
    {0.0, "  .00000    "},
    {-0.0, "  .00000    "},
    {1.0, "  1.0000    "},
    {-1.5, " -1.5000    "},
    {12.5, "  12.500    "},
    {123.456, "  123.46    "},
    {0.5, "  .50000    "},
    {0.1, "  .10000    "},
    {1.03125, "  1.0313    "},  // half-up, not to even
    {1.0 / 24.0, "  .41667E-01"},
    {99999.4, "  99999.    "},
    {99999.5, " 100000.    "},
    {-99999.5, "-100000.    "},
    {0.999996, "  1.0000    "},
    {123456.0, "  .12346E+06"},
    {3.0e15, "  .30000E+16"},
    {0.099999999, "  .10000E+00"},  // form chosen before rounding
    {1.0e-150, "  .10000-149"},
    {-1.0e-300, " -.10000-299"},
    {9.99995e99, "  .10000+101"},  // two exponent digits before rounding, three after
    {Double(0x7FEFFFFFFFFFFFFF), "  .17977+309"},
    {Double(0x0000000000000001), "  .49407-323"},
    {Double(0x7FF0000000000000), "1#INF......."},
    {Double(0xFFF0000000000000), "1#INF......."},
    {Double(0xFFF8000000000000), "1#IND......."},
    {Double(0x7FF8000000000000), "1#QNAN......"},
    {Double(0xFFF8000000000001), "1#QNAN......"},
    {Double(0x7FF0000000000001), "1#SNAN......"},
};

TEST(G12_5, DoublePrecisionFields) {
  for (const DoubleRow& row : kG12_5Rows) {
    std::string out;
    AppendG12_5(out, row.value);
    EXPECT_EQ(out, row.field) << std::bit_cast<std::uint64_t>(row.value);
  }
}

// The model runs with invalid-operation traps enabled; rendering a NaN (even a
// signalling one) must not raise the flag.
TEST(NonFiniteFields, RaiseNoFloatingPointException) {
  // The flags stay set until cleared, so one check after both loops catches a row anywhere in
  // them.
  feclearexcept(FE_ALL_EXCEPT);
  std::string out;
  for (const SingleRow& row : kE15_7Rows) AppendE15_7(out, row.value);
  for (const DoubleRow& row : kG12_5Rows) AppendG12_5(out, row.value);
  EXPECT_FALSE(fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
}

struct TextRow {
  std::string_view text;
  int width;  // 0: the A field
  std::string_view field;
};

// The row of two zero bytes gives its length, since a view made from the bare literal would end at
// the first zero. With a width, short text is padded on the left and long text loses its right
// end.
const TextRow kTextRows[] = {
    {"ab ", 0, "ab "},
    {std::string_view("\0\0", 2), 0, std::string_view("\0\0", 2)},
    {"", 0, ""},
    {"TIME        ", 12, "TIME        "},
    {"TIME", 12, "        TIME"},
    {"ABCDEFGHIJKLMN", 12, "ABCDEFGHIJKL"},
};

TEST(TextFields, AAndAw) {
  for (const TextRow& row : kTextRows) {
    std::string out;
    if (row.width == 0) {
      AppendTextField(out, row.text);
    } else {
      AppendTextField(out, row.text, row.width);
    }
    EXPECT_EQ(out, row.field);
  }
}

}  // namespace
}  // namespace quilar
