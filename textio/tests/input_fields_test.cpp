#include "textio/input_fields.h"

#include <fenv.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

namespace quilar {
namespace {

using namespace std::string_literals;

// A record with a key of nine columns in front of the value field.
std::string Rec(const std::string& field) { return "KEY      " + field; }

std::string Show(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c >= ' ' && c <= '~') {
      shown += c;
    } else {
      shown += "\\x" + std::to_string(static_cast<unsigned char>(c));
    }
  }
  return shown;
}

TEST(RecordData, EndsAtFirstCarriageReturnOrLineFeed) {
  const struct {
    std::string record;
    std::string data;
  } rows[] = {
      {"abc", "abc"},   {"abc\n", "abc"},           {"abc\r\n", "abc"},
      {"a\rb\nc", "a"}, {"a\nb\rc", "a"},           {"", ""},
      {"\r\r\r", ""},   {"a\0b\x1a"s, "a\0b\x1a"s}, {"\tx \r\n", "\tx "},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(RecordData(row.record), row.data) << Show(row.record);
  }
}

TEST(ReadKeyBuffer, TakesFirstCharactersPaddedWithBlanks) {
  const struct {
    std::string record;
    std::size_t n;
    std::string buffer;
  } rows[] = {
      {"Kd       1.0", 2, "Kd"},  // exact characters, case kept
      {"K", 2, "K "},             // short record: blank-padded, so it can never equal "Kd"
      {"", 3, "   "},             // empty record
      {"ab\rcd", 4, "ab  "},      // data ends at the carriage return
      {"ab\ncd", 4, "ab  "},      // nothing is taken from the next record
      {"DELTA    1", 2, "DE"},    // the rest of the record is not looked at
      {" INC", 3, " IN"},         // a leading blank stays
  };
  for (const auto& row : rows) {
    std::string buffer(row.n, '?');
    ReadKeyBuffer(row.record, row.n, buffer.data());
    EXPECT_EQ(buffer, row.buffer) << Show(row.record);
  }
}

TEST(ReadTextField, CopiesColumnsTenToTwentyOneExactly) {
  const struct {
    std::string record;
    std::string value;
  } rows[] = {
      {"FILE", "            "},                     // only the key: twelve blanks
      {"FILE     ", "            "},                // data ends at column 9
      {Rec("out.dat"), "out.dat     "},             // filled up with blanks
      {Rec("  a b  "), "  a b       "},             // leading and inner blanks kept
      {Rec("abcdefghijklmnop"), "abcdefghijkl"},    // cut after column 21
      {Rec("abc\r\n"), "abc         "},             // terminators are not copied
      {Rec("ab\rcdefgh"), "ab          "},          // nothing after the carriage return
      {Rec("ab\ncdefgh"), "ab          "},          // nor from the next record
      {Rec("a\0b\x1a\t,"s), "a\0b\x1a\t,      "s},  // every other byte is copied
      {"FILE    xyz", "yz          "},              // column 9 is always skipped
      {"\r        abc", "            "},            // data ended before the field
  };
  for (const auto& row : rows) {
    const TextValue value = ReadTextField(row.record);
    EXPECT_EQ(std::string(value.data(), value.size()), row.value) << Show(row.record);
  }
}

TEST(ReadIntegerField, FollowsTheIntegerRules) {
  constexpr std::int32_t kUnchanged = 777;
  const struct {
    std::string record;
    FieldStatus status;
    std::int32_t value;
  } rows[] = {
      {"INC", FieldStatus::kValue, 0},             // only the key
      {Rec(""), FieldStatus::kValue, 0},           // empty field
      {Rec("         "), FieldStatus::kValue, 0},  // blank field
      {Rec("10"), FieldStatus::kValue, 10},
      {Rec("  1 0    "), FieldStatus::kValue, 10},  // blanks are dropped, not zeros
      {Rec("\t1\t2"), FieldStatus::kValue, 12},     // so are tabs
      {Rec("-007"), FieldStatus::kValue, -7},
      {Rec("+5"), FieldStatus::kValue, 5},
      {Rec("-"), FieldStatus::kValue, 0},  // a sign alone
      {Rec("+"), FieldStatus::kValue, 0},
      {Rec("999999999"), FieldStatus::kValue, 999999999},
      {Rec("-99999999"), FieldStatus::kValue, -99999999},
      {Rec("1234567890"), FieldStatus::kValue, 123456789},  // cut after column 18
      {"INC     12", FieldStatus::kValue, 2},               // column 9 is skipped
      {Rec("1,5"), FieldStatus::kValue, 1},                 // a comma ends the field
      {Rec(",5"), FieldStatus::kValue, 0},
      {Rec("12\r34"), FieldStatus::kValue, 12},  // the data ends the field
      {Rec("12\n34"), FieldStatus::kValue, 12},
      {Rec("3.0"), FieldStatus::kMalformed, kUnchanged},
      {Rec("2.0"), FieldStatus::kMalformed, kUnchanged},
      {Rec("12-3"), FieldStatus::kMalformed, kUnchanged},  // sign after a digit
      {Rec("--5"), FieldStatus::kMalformed, kUnchanged},   // second sign
      {Rec("1a"), FieldStatus::kMalformed, kUnchanged},
      {Rec("ff"), FieldStatus::kMalformed, kUnchanged},  // letters only after #
      {Rec("1E3"), FieldStatus::kMalformed, kUnchanged},
      {Rec("16#1F"), FieldStatus::kValue, 31},
      {Rec("16#1f"), FieldStatus::kValue, 31},  // letters in either case
      {Rec("#ff"), FieldStatus::kValue, 255},
      {Rec("-#ff"), FieldStatus::kValue, -255},
      {Rec("2#101"), FieldStatus::kValue, 5},
      {Rec("036#z"), FieldStatus::kValue, 35},  // the base is a decimal number
      {Rec("#"), FieldStatus::kValue, 0},       // nothing after #
      {Rec("16#"), FieldStatus::kValue, 0},
      {Rec("#FFFFFFFF"), FieldStatus::kValue, -1},  // taken as signed 32-bit
      {Rec("#80000000"), FieldStatus::kValue, INT32_MIN},
      {Rec("#7FFFFFFF"), FieldStatus::kValue, INT32_MAX},
      {Rec("36#zzzzzz"), FieldStatus::kValue, -2118184961},  // 2176782335 - 2^32
      {Rec("1#0"), FieldStatus::kMalformed, kUnchanged},     // base below 2
      {Rec("0#0"), FieldStatus::kMalformed, kUnchanged},
      {Rec("37#1"), FieldStatus::kMalformed, kUnchanged},  // base above 36
      {Rec("8#9"), FieldStatus::kMalformed, kUnchanged},   // digit not below the base
      {Rec("16#G"), FieldStatus::kMalformed, kUnchanged},
      {Rec("16#1#2"), FieldStatus::kMalformed, kUnchanged},  // second #
      {Rec("##"), FieldStatus::kMalformed, kUnchanged},
      {Rec("#-1"), FieldStatus::kMalformed, kUnchanged},       // sign after #
      {Rec("1.6#1"), FieldStatus::kMalformed, kUnchanged},     // base not decimal digits
      {Rec("1\x1a"), FieldStatus::kEndOfFile, kUnchanged},     // code 26 ends the reading
      {Rec("A\x1a"), FieldStatus::kEndOfFile, kUnchanged},     // even after a bad character
      {Rec("1,\x1a"), FieldStatus::kValue, 1},                 // after a comma it is not read
      {Rec("123456789\x1a"), FieldStatus::kValue, 123456789},  // nor beyond column 18
  };
  for (const auto& row : rows) {
    std::int32_t value = kUnchanged;
    EXPECT_EQ(ReadIntegerField(row.record, value), row.status) << Show(row.record);
    EXPECT_EQ(value, row.value) << Show(row.record);
  }
}

constexpr std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

constexpr double kUnchangedReal = 777.25;

struct RealRow {
  std::string record;
  FieldStatus status;
  std::uint64_t bits;  // compared bit for bit, so -0.0 differs from 0.0
};

void ExpectReals(const std::vector<RealRow>& rows) {
  for (const auto& row : rows) {
    double value = kUnchangedReal;
    EXPECT_EQ(ReadRealField(row.record, value), row.status) << Show(row.record);
    EXPECT_EQ(Bits(value), row.bits) << Show(row.record) << " gave " << value;
  }
}

TEST(ReadRealField, FollowsTheRealRules) {
  constexpr auto kValue = FieldStatus::kValue;
  constexpr auto kBad = FieldStatus::kMalformed;
  const std::uint64_t unchanged = Bits(kUnchangedReal);
  ExpectReals({
      {"Kd", kValue, Bits(0.0)},            // only the key
      {Rec("       "), kValue, Bits(0.0)},  // blank field
      {Rec("1.0"), kValue, Bits(1.0)},
      {Rec("1"), kValue, Bits(0.0001)},  // four implied decimals
      {Rec("10000"), kValue, Bits(1.0)},
      {Rec("12345"), kValue, Bits(1.2345)},
      {Rec("5"), kValue, Bits(0.0005)},
      {Rec("50000"), kValue, Bits(5.0)},
      {Rec("9999999"), kValue, Bits(999.9999)},
      {Rec("0.5"), kValue, Bits(0.5)},
      {Rec("-.5"), kValue, Bits(-0.5)},
      {Rec("+.5"), kValue, Bits(0.5)},
      {Rec("5."), kValue, Bits(5.0)},
      {Rec("1.5E3"), kValue, Bits(1500.0)},
      {Rec("1.5e3"), kValue, Bits(1500.0)},
      {Rec("1.5D3"), kValue, Bits(1500.0)},
      {Rec("1.5d3"), kValue, Bits(1500.0)},
      {Rec("1.5+3"), kValue, Bits(1500.0)},  // a bare sign begins an exponent
      {Rec("1.5E+3"), kValue, Bits(1500.0)},
      {Rec("15E3"), kValue, Bits(1.5)},    // implied decimals also with an exponent
      {Rec("12-3"), kValue, Bits(12e-7)},  // 0.0012 x 10^-3
      {Rec("1e-1"), kValue, Bits(1e-5)},
      {Rec("1 2"), kValue, Bits(0.0012)},  // the blank is dropped
      {Rec("1.0 E-3"), kValue, Bits(0.001)},
      {Rec("\t1.\t5"), kValue, Bits(1.5)},
      {Rec("2,5"), kValue, Bits(0.0002)},        // the comma ends the field after the 2
      {Rec("1.234567"), kValue, Bits(1.23456)},  // cut after column 16
      {"B       1.5", kValue, Bits(0.5)},        // column 9 is skipped
      {Rec("0.3\r\n"), kValue, Bits(0.3)},
      {Rec("0.3\r9"), kValue, Bits(0.3)},  // nothing after the carriage return
      {Rec("1.\n5"), kValue, Bits(1.0)},   // nor from the next record
      {Rec("-"), kValue, Bits(-0.0)},      // a sign alone: zero with its sign
      {Rec("+"), kValue, Bits(0.0)},
      {Rec("."), kValue, Bits(0.0)},
      {Rec("-."), kValue, Bits(-0.0)},
      {Rec("-0"), kValue, Bits(-0.0)},
      {Rec("+E5"), kValue, Bits(0.0)},  // the inserted 0 is the mantissa
      {Rec("-E5"), kValue, Bits(-0.0)},
      {Rec("--5"), kValue, Bits(-0.0)},     // "-0" with the exponent -5
      {Rec("0E99999"), kValue, Bits(0.0)},  // zero mantissa, any exponent
      {Rec("-.0D999"), kValue, Bits(-0.0)},
      {Rec("E5"), kBad, unchanged},
      {Rec("1E"), kBad, unchanged},  // exponent letter without digits
      {Rec("1E+"), kBad, unchanged},
      {Rec("1+"), kBad, unchanged},
      {Rec("1.2.3"), kBad, unchanged},  // second decimal point
      {Rec("ABC"), kBad, unchanged},
      {Rec("1.5F3"), kBad, unchanged},   // not an exponent letter
      {Rec("1.5E3."), kBad, unchanged},  // point in the exponent
      {Rec("1E2E3"), kBad, unchanged},
      {Rec("+-"), kBad, unchanged},
      {Rec("1.\0"s), kBad, unchanged},  // code 0 is an ordinary character
      {Rec("1\x1a"), FieldStatus::kEndOfFile, unchanged},
      {Rec("ABC\x1a"), FieldStatus::kEndOfFile, unchanged},
      {Rec("2,\x1a"), kValue, Bits(0.0002)},
      {Rec("1234567\x1a"), kValue, Bits(123.4567)},  // column 17 is not read
  });
}

TEST(ReadRealField, RoundsToNearestDoubleAtTheEdgesOfTheRange) {
  constexpr auto kValue = FieldStatus::kValue;
  constexpr auto kBad = FieldStatus::kMalformed;
  const std::uint64_t unchanged = Bits(kUnchangedReal);
  ExpectReals({
      // 10^23 and 7 x 10^22 lie exactly halfway between two doubles: ties go to
      // the even one.
      {Rec("1.E23"), kValue, 0x44B52D02C7E14AF6},
      {Rec("7.E22"), kValue, 0x44ADA56A4B0835C0},
      {Rec("1.1E-1"), kValue, Bits(0.11)},
      {Rec("8.9E307"), kValue, Bits(8.9e307)},
      {Rec("1.7E308"), kValue, Bits(1.7e308)},
      {Rec("179E310"), kValue, Bits(1.79e308)},  // 0.0179 x 10^310
      {Rec("-17E311"), kValue, Bits(-1.7e308)},
      {Rec("1.8E308"), kBad, unchanged},  // above the largest double
      {Rec("18E311"), kBad, unchanged},
      {Rec("-.2E309"), kBad, unchanged},
      {Rec("9E99999"), kBad, unchanged},
      {Rec("3.E-308"), kValue, Bits(3e-308)},
      {Rec("1.E-310"), kValue, Bits(1e-310)},        // subnormal
      {Rec("5.E-324"), kValue, 0x0000000000000001},  // the smallest subnormal
      {Rec("3.E-324"), kValue, 0x0000000000000001},  // nearer to it than to zero
      {Rec("-5E-320"), kValue, 0x8000000000000001},
      {Rec("2.E-324"), kValue, Bits(0.0)},   // nearer to zero
      {Rec("-2E-320"), kValue, Bits(-0.0)},  // keeping its sign
      {Rec("1E-9999"), kValue, Bits(0.0)},
      {Rec("-1E-999"), kValue, Bits(-0.0)},
  });
}

// The run traps division by zero, invalid operation and overflow; reading a
// real must neither trap nor leave any flag behind.
TEST(ReadRealField, RaisesNoFloatingPointException) {
  std::feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  const struct {
    const char* field;
    FieldStatus status;
  } rows[] = {
      {"9E99999", FieldStatus::kMalformed}, {"1.8E308", FieldStatus::kMalformed},
      {"1E-9999", FieldStatus::kValue},     {"5.E-324", FieldStatus::kValue},
      {"2.E-324", FieldStatus::kValue},     {"1.E23", FieldStatus::kValue},
      {"0.1", FieldStatus::kValue},         {"179E310", FieldStatus::kValue},
  };
  int flags = 0;
  for (const auto& row : rows) {
    double value = 0.0;
    EXPECT_EQ(ReadRealField(Rec(row.field), value), row.status) << row.field;
    flags |= std::fetestexcept(FE_ALL_EXCEPT);
  }
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(flags, 0);
}

TEST(CollectedValueText, ImpliedDecimalsOnlyWithoutAPoint) {
  EXPECT_TRUE(HasImpliedDecimals("5"));
  EXPECT_TRUE(HasImpliedDecimals("-15E3"));
  EXPECT_TRUE(HasImpliedDecimals("12-3"));
  EXPECT_FALSE(HasImpliedDecimals("5.0"));
  EXPECT_FALSE(HasImpliedDecimals("-.5E3"));
  EXPECT_FALSE(HasImpliedDecimals("0"));  // zero is zero with or without decimals
  EXPECT_FALSE(HasImpliedDecimals(""));
}

TEST(CollectedValueText, AsTheProgramCollectsIt) {
  EXPECT_EQ(CollectedValueText(" 1 2  "), "12");
  EXPECT_EQ(CollectedValueText("2,5"), "2");
  EXPECT_EQ(CollectedValueText("1\x1a"
                               "5"),
            "1");
}

}  // namespace
}  // namespace quilar
