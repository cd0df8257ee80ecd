/*
 * Checks the way from a value to the bytes of a parameter file. The first tests turn single
 * numbers and texts into the text of a fixed-width field, or into a refusal that names the nearest
 * values that fit. The ReadSetting test turns what a user typed into a typed setting. The
 * SetParameters tests then put such settings into a whole file, where the field texts, the
 * lookup's rule of matching only the key's own characters and the file's line ends all come
 * together. An edit either gives the complete new bytes or none.
 */
#include "quilar/parameter_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "params/parameter_set.h"

namespace quilar {
namespace {

using namespace std::string_literals;

// Infinity is a legal argument of RealFieldText: it has no text of its own but does have a
// neighbour on its finite side.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Comparing bits tells -0.0 from 0.0, which == treats as equal, so a lost sign of zero shows up.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// ---------------------------------------------------------------------------
// Real fields: {value, text} where a text fits, and the neighbours where none
// does.

TEST(RealFieldText, ChoosesTheClearestTextThatReadsBackExactly) {
  // A field has seven columns, and digits without a point carry four implied decimals: "12345-5"
  // is 1.2345 times 10^-5, and "1234567" is 123.4567. A text with a point is preferred while one
  // fits. 123456 takes exactly seven columns as "123456.", but 1000000 with its point would take
  // eight and becomes "1.E6".
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {0.0, "0."},
      {-0.0, "-0."},
      {1.0, "1."},
      {-2.5, "-2.5"},
      {0.5, ".5"},
      {0.015, ".015"},
      {3e-7, "3.E-7"},
      {1.98e-5, "1.98E-5"},
      {3600.0, "3600."},
      {123456.0, "123456."},
      {1e6, "1.E6"},
      {1e22, "1.E22"},
      {1.7e308, "1.7E308"},
      {5e-324, "5.E-324"},  // the smallest double
      {1e-300, "1.E-300"},
      {-1e-300, "-1.-300"},  // a letter would leave no room
      // Only the four implied decimals fit: no point, then E before a bare sign.
      {1.2345e-5, "12345-5"},
      {123.4567, "1234567"},
      {-12.3456, "-123456"},
      {1234500.0, "12345E6"},
      {1.2345e-7, "12345-7"},
  };
  for (const auto& row : rows) {
    const FieldText field = RealFieldText(row.value);
    EXPECT_TRUE(field.ok) << row.value << ": " << field.message;
    EXPECT_EQ(field.text, row.text) << row.value;
    // A message belongs to a refusal only, so a value that fits must leave it empty.
    EXPECT_TRUE(field.message.empty()) << row.value;
  }
}

// The neighbours are ordered by value, not by magnitude: for a negative number `below` is the one
// further from zero. How far apart they lie depends on the digits that fit. 1.23456e-7 needs two
// columns for its exponent, which leaves five digits and so 1.2345e-7 and 1.2346e-7. The sum 0.1 +
// 0.2 lies just above 0.3, and the next value up is ".300001", six decimals behind the point.
TEST(RealFieldText, NamesTheNearestValuesThatFitWhereNoneDoes) {
  const struct {
    double value;
    double below;
    const char* below_text;
    double above;
    const char* above_text;
    // Where this is nullptr, the row checks the neighbours but not the wording.
    const char* message;
  } rows[] = {
      {1.23456e-7, 1.2345e-7, "12345-7", 1.2346e-7, "12346-7",
       "1.23456e-7 cannot be written in the 7 columns of a real field so that quilar reads "
       "exactly that value; the nearest values that fit are 1.2345e-7 (\"12345-7\") and "
       "1.2346e-7 (\"12346-7\")"},
      {1234567.0, 1234500.0, "12345E6", 1234600.0, "12346E6",
       "1234567 cannot be written in the 7 columns of a real field so that quilar reads exactly "
       "that value; the nearest values that fit are 1234500 (\"12345E6\") and 1234600 "
       "(\"12346E6\")"},
      // A minus sign leaves six columns: four digits are all that fit.
      {-1.23456e-7, -1.235e-7, "-1235-6", -1.234e-7, "-1234-6",
       "-1.23456e-7 cannot be written in the 7 columns of a real field so that quilar reads "
       "exactly that value; the nearest values that fit are -1.235e-7 (\"-1235-6\") and "
       "-1.234e-7 (\"-1234-6\")"},
      {1234.567, 1234.56, "1234.56", 1234.57, "1234.57", nullptr},
      {0.1 + 0.2, 0.3, ".3", 0.300001, ".300001", nullptr},
  };
  for (const auto& row : rows) {
    const FieldText field = RealFieldText(row.value);
    EXPECT_FALSE(field.ok) << row.value;
    EXPECT_TRUE(field.text.empty());
    // Asserted, because the lines below read through both neighbours and an empty one must end the
    // test first.
    ASSERT_TRUE(field.below && field.above) << row.value;
    EXPECT_EQ(Bits(field.below->value), Bits(row.below)) << row.value;
    EXPECT_EQ(field.below->text, row.below_text) << row.value;
    EXPECT_EQ(Bits(field.above->value), Bits(row.above)) << row.value;
    EXPECT_EQ(field.above->text, row.above_text) << row.value;
    if (row.message != nullptr) {
      EXPECT_EQ(field.message, row.message);
    }
  }
}

// "179E310" reads as 0.0179 * 10^310 = 1.79e308. A further digit would need an eighth column, and
// 180 in its place would be beyond the largest double, about 1.797e308. The sign takes one more
// column, so the negative end is "-17E311", which is 0.0017 * 10^311 = 1.7e308.
TEST(RealFieldText, BeyondTheDoublesOnlyOneSideHasANeighbour) {
  const struct {
    double value;
    bool has_below;
    bool has_above;
    double nearest;
    const char* text;
  } rows[] = {
      // Three digits fit with the implied decimals, two with a point.
      {std::numeric_limits<double>::max(), true, false, 1.79e308, "179E310"},
      {kInf, true, false, 1.79e308, "179E310"},
      {-kInf, false, true, -1.7e308, "-17E311"},  // six columns after the sign
  };
  for (const auto& row : rows) {
    const FieldText field = RealFieldText(row.value);
    EXPECT_FALSE(field.ok);
    EXPECT_EQ(field.below.has_value(), row.has_below) << row.value;
    EXPECT_EQ(field.above.has_value(), row.has_above) << row.value;
    // The rows expect a neighbour on one side only, so has_below is enough to pick the side to
    // compare.
    const std::optional<FieldText::Neighbour>& nearest = row.has_below ? field.below : field.above;
    ASSERT_TRUE(nearest) << row.value;
    EXPECT_EQ(Bits(nearest->value), Bits(row.nearest)) << row.value;
    EXPECT_EQ(nearest->text, row.text) << row.value;
  }
  // NaN has no order among the numbers, so there is neither a value below nor one above it to
  // offer.
  const FieldText nan = RealFieldText(std::nan(""));
  EXPECT_FALSE(nan.ok || nan.below || nan.above);
  EXPECT_EQ(nan.message, "NaN cannot be written in a real field: it is not a number");
}

// ---------------------------------------------------------------------------
// Integer and text fields.

TEST(IntegerFieldText, DecimalWhereItFitsElseHexadecimal) {
  // The change comes at ten characters. 999999999 and -99999999 take nine and stay decimal;
  // 1000000000 and -100000000 take ten and become "#" with eight hexadecimal digits. Negative
  // numbers are written there as their 32-bit two's complement: 2^32 - 100000000 is FA0A1F00.
  const struct {
    std::int64_t value;
    const char* text;
  } rows[] = {
      {0, "0"},
      {10, "10"},
      {-7, "-7"},
      {999999999, "999999999"},
      {-99999999, "-99999999"},
      {1000000000, "#3B9ACA00"},
      {-100000000, "#FA0A1F00"},
      {2147483647, "#7FFFFFFF"},
      {-2147483648, "#80000000"},
      {-1, "-1"},
  };
  for (const auto& row : rows) {
    const FieldText field = IntegerFieldText(row.value);
    EXPECT_TRUE(field.ok) << row.value;
    EXPECT_EQ(field.text, row.text) << row.value;
  }
}

// The argument is 64 bits wide so that a number just outside the 32-bit range arrives unchanged
// and can be named in the message. The only neighbour is the end of the range on that side. It is
// held as a double, which represents both ends exactly.
TEST(IntegerFieldText, BeyondThirtyTwoBitsTheNearestIsTheEnd) {
  const FieldText high = IntegerFieldText(2147483648);
  EXPECT_FALSE(high.ok);
  ASSERT_TRUE(high.below);
  EXPECT_FALSE(high.above);
  EXPECT_EQ(high.below->value, 2147483647.0);
  EXPECT_EQ(high.below->text, "#7FFFFFFF");
  EXPECT_EQ(high.message,
            "2147483648 cannot be written in an integer field: quilar's integers are signed "
            "32-bit, from -2147483648 to 2147483647; the nearest value that fits is 2147483647 "
            "(\"#7FFFFFFF\")");
  const FieldText low = IntegerFieldText(std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(low.ok || low.below);
  ASSERT_TRUE(low.above);
  EXPECT_EQ(low.above->value, -2147483648.0);
  EXPECT_EQ(low.above->text, "#80000000");
}

// Blanks count towards the twelve characters and are not trimmed: "  lead trail " has thirteen
// with its blanks and is refused. Line ends are refused whatever the length, because either one
// ends the data of a record. The message shows them escaped, so it stays on one line.
TEST(TextFieldText, AtMostTwelveCharactersWithoutLineEnds) {
  const struct {
    std::string value;
    bool ok;
    std::string message;
  } rows[] = {
      {"k.r", true, ""},
      {"", true, ""},
      {"twelve chars", true, ""},
      {"  lead trail ", false,
       "\"  lead trail \" is longer than the 12 characters of a text field"},
      {"thirteen char", false,
       "\"thirteen char\" is longer than the 12 characters of a text field"},
      {"a\x1a\0b"s, true, ""},  // code 26 and code 0 are read like any character
      {"a\nb", false, "\"a\\nb\" holds a line end, which would end the record"},
      {"a\rb", false, "\"a\\rb\" holds a line end, which would end the record"},
  };
  for (const auto& row : rows) {
    const FieldText field = TextFieldText(row.value);
    EXPECT_EQ(field.ok, row.ok) << row.value;
    // A text is passed through unchanged, without padding; filling up the columns is left to the
    // edit of the record.
    EXPECT_EQ(field.text, row.ok ? row.value : "") << row.value;
    EXPECT_EQ(field.message, row.message) << row.value;
    // Nearness has no meaning for texts, so a refused one offers no neighbours.
    EXPECT_FALSE(field.below || field.above);
  }
}

// ---------------------------------------------------------------------------
// Values as users write them.

TEST(ReadSetting, TakesTheKindOfTheKeysParameter) {
  // The key decides how the text is read, so "10" for INC is an integer and "3e-7" for IMAX a
  // real. A nonzero number that would become 0 is refused, while "-0" is a real zero that keeps
  // its sign. An integer only has to fit 64 bits here: 3000000000 passes, although its field
  // cannot hold it, and IntegerFieldText is the one to refuse it.
  const struct {
    const char* key;
    std::string text;
    ParameterKind kind;
    double real;
    std::int64_t integer;
    const char* message;  // nullptr when the text stands for a value
  } rows[] = {
      {"IMAX", "3e-7", ParameterKind::kReal, 3e-7, 0, nullptr},
      {"IMAX", "+.5", ParameterKind::kReal, 0.5, 0, nullptr},
      {"IMAX", "1.", ParameterKind::kReal, 1.0, 0, nullptr},
      {"IMAX", "-0", ParameterKind::kReal, -0.0, 0, nullptr},
      {"IMAX", "1.2345E-5", ParameterKind::kReal, 1.2345e-5, 0, nullptr},
      {"IMAX", "0.1000000000000000055511151231257827", ParameterKind::kReal, 0.1, 0, nullptr},
      {"IMAX", "4.9e-324", ParameterKind::kReal, 4.9e-324, 0, nullptr},
      {"IMAX", "1e-400", ParameterKind::kReal, 0, 0,
       "\"1e-400\" is too close to zero for a double (it would be 0)"},
      {"IMAX", "-0.0001e-320", ParameterKind::kReal, 0, 0,
       "\"-0.0001e-320\" is too close to zero for a double (it would be 0)"},
      {"IMAX", "1e400", ParameterKind::kReal, 0, 0, "\"1e400\" is too large for a double"},
      {"IMAX", "18e307", ParameterKind::kReal, 0, 0, "\"18e307\" is too large for a double"},
      {"IMAX", "abc", ParameterKind::kReal, 0, 0, "\"abc\" is not a decimal number"},
      {"IMAX", "1.5D3", ParameterKind::kReal, 0, 0, "\"1.5D3\" is not a decimal number"},
      {"IMAX", "inf", ParameterKind::kReal, 0, 0, "\"inf\" is not a decimal number"},
      {"IMAX", "0x10", ParameterKind::kReal, 0, 0, "\"0x10\" is not a decimal number"},
      {"IMAX", "", ParameterKind::kReal, 0, 0, "\"\" is not a decimal number"},
      {"IMAX", "1\n2", ParameterKind::kReal, 0, 0, "\"1\\n2\" is not a decimal number"},
      {"INC", "10", ParameterKind::kInteger, 0, 10, nullptr},
      {"INC", "-007", ParameterKind::kInteger, 0, -7, nullptr},
      {"INC", "+5", ParameterKind::kInteger, 0, 5, nullptr},
      {"INC", "3000000000", ParameterKind::kInteger, 0, 3000000000, nullptr},
      {"INC", "2.0", ParameterKind::kInteger, 0, 0, "\"2.0\" is not a whole number"},
      {"INC", "99999999999999999999", ParameterKind::kInteger, 0, 0,
       "\"99999999999999999999\" is far beyond the integers of quilar (-2147483648 to "
       "2147483647)"},
      {"FILE", " k.r", ParameterKind::kText, 0, 0, nullptr},
      {"KD", "5", ParameterKind::kReal, 0, 0, "\"KD\" is not a parameter key of quilar"},
  };
  for (const auto& row : rows) {
    const SettingText read = ReadSetting(row.key, row.text);
    if (row.message != nullptr) {
      EXPECT_FALSE(read.ok) << row.text;
      EXPECT_EQ(read.message, row.message);
      // A refused text has no setting to compare, so the kind and the values in such a row are
      // only placeholders.
      continue;
    }
    ASSERT_TRUE(read.ok) << row.text << ": " << read.message;
    EXPECT_EQ(read.setting.key, row.key);
    // Checked before the switch, because std::get throws when the variant holds another type than
    // the one asked for.
    ASSERT_EQ(KindOf(read.setting), row.kind) << row.text;
    switch (row.kind) {
      case ParameterKind::kReal:
        EXPECT_EQ(Bits(std::get<double>(read.setting.value)), Bits(row.real)) << row.text;
        break;
      case ParameterKind::kInteger:
        EXPECT_EQ(std::get<std::int64_t>(read.setting.value), row.integer) << row.text;
        break;
      case ParameterKind::kText:
        // The blank at the start of " k.r" must survive: a text value is taken as typed.
        EXPECT_EQ(std::get<std::string>(read.setting.value), row.text) << row.text;
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Setting parameters in the bytes of a file.

struct EditRow {
  // Tells the rows apart in the failure output; it is not part of the edit.
  const char* name;
  // The file's bytes before the edit, line ends included.
  std::string base;
  // In the order the caller gives them, which need not be the order in which the records are
  // written.
  std::vector<Setting> settings;
  std::string bytes;    // the file afterwards, when the edit is made
  std::string message;  // the first refusal, when it is not
};

// The new text starts in column 10. Where more follows the field, it is filled with blanks to the
// field's width: ".03" gets four blanks to make seven columns, so the comment behind it does not
// move. Where nothing follows, the record ends with the new text. New records go to the end with
// the line end the file already uses, or a line feed if it has none. B is written before BD and DE
// before DELTA, since the shorter key would otherwise find the longer one's record.
TEST(SetParameters, WritesIntoTheRecordTheLookupReadsAndKeepsEveryOtherByte) {
  const EditRow rows[] = {
      {"in place",
       "FILE     x.r\nKM       0.015\nCMIN     0.002\n",
       {RealSetting("KM", 0.03)},
       "FILE     x.r\nKM       .03\nCMIN     0.002\n",
       ""},
      {"a comment behind the field stays in its columns",
       "KM       0.015  half-saturation\n",
       {RealSetting("KM", 0.03)},
       "KM       .03    half-saturation\n",
       ""},
      {"a record of the key alone", "KM\n", {RealSetting("KM", 0.03)}, "KM       .03\n", ""},
      // Columns 1 to 9 are never read, whatever stands in them.
      {"a tab after the key", "KM\t0.015\n", {RealSetting("KM", 0.03)}, "KM\t0.015 .03\n", ""},
      {"carriage return and line feed",
       "FILE     x.r\r\nKM       0.015\r\n",
       {RealSetting("KM", 0.03)},
       "FILE     x.r\r\nKM       .03\r\n",
       ""},
      {"what follows a carriage return is no data",
       "KM       0.015\rjunk\n",
       {RealSetting("KM", 0.03)},
       "KM       .03\rjunk\n",
       ""},
      {"the first of two records",
       "KM       0.015\nKM       0.5\n",
       {RealSetting("KM", 0.03)},
       "KM       .03\nKM       0.5\n",
       ""},
      {"an integer with a comment",
       "INC      10       layers\n",
       {IntegerSetting("INC", 20)},
       "INC      20       layers\n",
       ""},
      {"the largest integer",
       "AGE      0\n",
       {IntegerSetting("AGE", 2147483647)},
       "AGE      #7FFFFFFF\n",
       ""},
      {"a text filled up where more follows",
       "FILE     potassium.r  result\n",
       {TextSetting("FILE", "k.r")},
       "FILE     k.r          result\n",
       ""},
      {"Kd is not KD",
       "KD       5.0\n",
       {RealSetting("Kd", 2.0)},
       "KD       5.0\nKd       2.\n",
       ""},
      {"B above BD is its own",
       "B        2.5\nBD       1.3\n",
       {RealSetting("B", 3.0)},
       "B        3.\nBD       1.3\n",
       ""},
      // New records at the end.
      {"appended",
       "FILE     x.r\n",
       {RealSetting("IMAX", 1.2345e-5)},
       "FILE     x.r\nIMAX     12345-5\n",
       ""},
      {"appended with carriage returns",
       "FILE     x.r\r\n",
       {RealSetting("IMAX", 1.2345e-5)},
       "FILE     x.r\r\nIMAX     12345-5\r\n",
       ""},
      {"appended after a last line without a line end",
       "FILE     x.r",
       {RealSetting("IMAX", 3e-7)},
       "FILE     x.r\nIMAX     3.E-7\n",
       ""},
      {"the same, carriage returns",
       "SWA      0\r\nFILE     x.r",
       {RealSetting("IMAX", 3e-7)},
       "SWA      0\r\nFILE     x.r\r\nIMAX     3.E-7\r\n",
       ""},
      {"a last line ending in a carriage return",
       "FILE     x.r\r",
       {RealSetting("IMAX", 3e-7)},
       "FILE     x.r\r\nIMAX     3.E-7\r\n",
       ""},
      {"an empty file", "", {IntegerSetting("INC", 10)}, "INC      10\n", ""},
      {"B and BD together, B first",
       "",
       {RealSetting("BD", 1.3), RealSetting("B", 2.5)},
       "B        2.5\nBD       1.3\n",
       ""},
      {"DE and DELTA together, DE first",
       "FILE     x.r\n",
       {RealSetting("DELTA", 100.0), RealSetting("DE", 1e-5)},
       "FILE     x.r\nDE       1.E-5\nDELTA    100.\n",
       ""},
      {"negative zero", "UP       1.0E-7\n", {RealSetting("UP", -0.0)}, "UP       -0.\n", ""},
  };
  for (const EditRow& row : rows) {
    const ParameterFileEdit edit = SetParameters(row.base, row.settings);
    // Asserted, since without an edit there are no bytes worth comparing; the first setting's
    // message is added to the output as a hint.
    ASSERT_TRUE(edit.ok) << row.name << ": " << edit.settings[0].message;
    EXPECT_EQ(edit.bytes, row.bytes) << row.name;
    ASSERT_EQ(edit.settings.size(), row.settings.size());
    // The outcomes keep the order of the settings given. In the row with BD and B, outcome 0 is
    // BD's although B's record is written first.
    for (std::size_t i = 0; i < row.settings.size(); ++i) {
      EXPECT_EQ(edit.settings[i].key, row.settings[i].key);
      EXPECT_TRUE(edit.settings[i].ok);
      EXPECT_TRUE(edit.settings[i].field.ok);
    }
  }
}

// Two dangers lie behind most of these refusals. A key may be found in a record that belongs to
// something else, as B is in "BD       1.3", so writing there would change BD. Or a new record at
// the end may be picked up by a shorter key that has none: a new DELTA record would also supply
// DE. In both cases the message says which record has to be put into the file. The remaining rows
// are settings that are wrong in themselves, such as 10.0 for the integer INC.
TEST(SetParameters, RefusesWhatWouldChangeAnotherParameterOrNotReadBack) {
  const EditRow rows[] = {
      {"B is found in the BD record above it",
       "BD       1.3\nB        2.5\n",
       {RealSetting("B", 3.0)},
       "",
       "quilar reads B from line 1, which is the record of BD; put a record of B before that "
       "line"},
      {"DE is found in the DELTA record above it",
       "FILE     x.r\nDELTA    100.0\nDE       1e-5\n",
       {RealSetting("DE", 2e-5)},
       "",
       "quilar reads DE from line 2, which is the record of DELTA; put a record of DE before "
       "that line"},
      {"T is found in a comment",
       "Temperature 20\nT        0.3\n",
       {RealSetting("T", 0.4)},
       "",
       "quilar reads T from line 1, which begins with \"Temperature\"; put a record of T before "
       "that line"},
      {"V in a label",
       "V-pot    10.0\n",
       {RealSetting("V", 5.0)},
       "",
       "quilar reads V from line 1, which begins with \"V-pot\"; put a record of V before that "
       "line"},
      {"a new DELTA record would be read for DE",
       "FILE     x.r\n",
       {RealSetting("DELTA", 100.0)},
       "",
       "DELTA has no record, and a new one at the end would also be the record quilar reads for "
       "DE, which has none; put a record of DE into the file first"},
      {"a new BD record would be read for B",
       "T        0.3\n",
       {RealSetting("BD", 1.3)},
       "",
       "BD has no record, and a new one at the end would also be the record quilar reads for B, "
       "which has none; put a record of B into the file first"},
      {"not a key",
       "KD       5.0\n",
       {RealSetting("KD", 5.0)},
       "",
       "\"KD\" is not a parameter key of quilar"},
      {"another kind",
       "INC      10\n",
       {RealSetting("INC", 10.0)},
       "",
       "INC takes an integer, not a real"},
      {"set twice",
       "KM       0.015\n",
       {RealSetting("KM", 0.03), RealSetting("KM", 0.04)},
       "",
       "KM is set twice"},
      {"a real that does not fit",
       "IMAX     3.0E-7\n",
       {RealSetting("IMAX", 1.23456e-7)},
       "",
       "1.23456e-7 cannot be written in the 7 columns of a real field so that quilar reads "
       "exactly that value; the nearest values that fit are 1.2345e-7 (\"12345-7\") and "
       "1.2346e-7 (\"12346-7\")"},
      {"a text that does not fit",
       "FILE     x.r\n",
       {TextSetting("FILE", "much-too-long.r")},
       "",
       "\"much-too-long.r\" is longer than the 12 characters of a text field"},
  };
  for (const EditRow& row : rows) {
    const ParameterFileEdit edit = SetParameters(row.base, row.settings);
    EXPECT_FALSE(edit.ok) << row.name;
    // A refused edit returns no bytes at all, so a caller cannot write a file in which only some
    // of the settings were made.
    EXPECT_TRUE(edit.bytes.empty()) << row.name;
    std::string first;
    for (const SettingOutcome& outcome : edit.settings) {
      // Only the first refusal in the order of the settings is compared, so a row does not fix
      // which of two settings of the same key is the refused one.
      if (!outcome.ok && first.empty()) first = outcome.message;
    }
    EXPECT_EQ(first, row.message) << row.name;
  }
}

TEST(SetParameters, TellsEachSettingItsLineAndField) {
  const ParameterFileEdit edit = SetParameters(
      "FILE     x.r\nIMAX     3.0E-7\n",
      {RealSetting("KM", 0.03), RealSetting("IMAX", 1.23456e-7), RealSetting("CMIN", 0.002)});
  // One refused setting refuses the whole edit, although KM and CMIN would fit.
  EXPECT_FALSE(edit.ok);
  ASSERT_EQ(edit.settings.size(), 3u);
  // Each setting is judged, so that every problem of a file is told at once.
  EXPECT_TRUE(edit.settings[0].ok);
  // KM has no record in the file, so even in an edit that is not made its outcome tells that a new
  // one would be added.
  EXPECT_TRUE(edit.settings[0].appended);
  EXPECT_EQ(edit.settings[0].field.text, ".03");
  EXPECT_FALSE(edit.settings[1].ok);
  ASSERT_TRUE(edit.settings[1].field.below);
  // The neighbours reach the caller through the outcome, so another value can be proposed without
  // working them out again.
  EXPECT_EQ(edit.settings[1].field.below->text, "12345-7");
  EXPECT_TRUE(edit.settings[2].ok);

  const ParameterFileEdit made = SetParameters(
      "FILE     x.r\nIMAX     3.0E-7\n", {RealSetting("KM", 0.03), RealSetting("IMAX", 6e-7)});
  ASSERT_TRUE(made.ok);
  EXPECT_EQ(made.settings[0].line, 3);
  EXPECT_TRUE(made.settings[0].appended);
  EXPECT_EQ(made.settings[1].line, 2);
  EXPECT_FALSE(made.settings[1].appended);
  EXPECT_EQ(made.bytes, "FILE     x.r\nIMAX     6.E-7\nKM       .03\n");
}

// With SettingFit::kNearest a number that its field cannot hold is written as
// the nearest value that fits, and the outcome says which; what has no
// neighbour is refused as before, and an exact value is written as it is.
TEST(SetParameters, NearestWritesTheNearestValueThatFitsAndSaysSo) {
  const struct {
    Setting setting;
    // The value expected in the file. It is a double for integers too, which is exact for
    // 2147483647, and it has no meaning in a row that is refused.
    double written;
    const char* record;  // the record written, or nullptr for a refusal
    // nullptr leaves the wording unchecked; the empty string requires that there is no message, as
    // for a value written exactly.
    const char* message;
  } rows[] = {
      {RealSetting("IMAX", 1.23456e-7), 1.2346e-7, "IMAX     12346-7",
       "1.23456e-7 cannot be written exactly in its field; the nearest value that fits, "
       "1.2346e-7 (\"12346-7\"), was written"},
      {RealSetting("IMAX", -1.23456e-7), -1.235e-7, "IMAX     -1235-6", nullptr},
      {RealSetting("IMAX", 1234567.0), 1234600.0, "IMAX     12346E6", nullptr},
      // Halfway between two values that fit: the one below.
      {RealSetting("IMAX", 1234550.0), 1234500.0, "IMAX     12345E6", nullptr},
      {RealSetting("IMAX", -1234500.0), -1235000.0, "IMAX     -1235E7", nullptr},
      {RealSetting("IMAX", kInf), 1.79e308, "IMAX     179E310", nullptr},
      {RealSetting("IMAX", 6e-7), 6e-7, "IMAX     6.E-7", ""},
      {IntegerSetting("INC", std::int64_t{1} << 40), 2147483647.0, "INC      #7FFFFFFF",
       "1099511627776 cannot be written exactly in its field; the nearest value that fits, "
       "2147483647 (\"#7FFFFFFF\"), was written"},
      {RealSetting("IMAX", std::nan("")), 0.0, nullptr,
       "NaN cannot be written in a real field: it is not a number"},
      {TextSetting("FILE", "thirteen.char"), 0.0, nullptr,
       "\"thirteen.char\" is longer than the 12 characters of a text field"},
  };
  for (const auto& row : rows) {
    const std::string& key = row.setting.key;
    // The file has a record for each key used in the rows, so each accepted setting replaces a
    // field in place and none is appended.
    const ParameterFileEdit edit = SetParameters("FILE     x.r\nIMAX     3.0E-7\nINC      10\n",
                                                 {row.setting}, SettingFit::kNearest);
    const SettingOutcome& outcome = edit.settings.front();
    if (row.message != nullptr) {
      EXPECT_EQ(outcome.message, row.message) << key;
    }
    if (row.record == nullptr) {
      EXPECT_FALSE(edit.ok || outcome.ok || outcome.rounded) << outcome.message;
      // Nothing was written for a refused setting, so the record and the written value are not
      // looked at.
      continue;
    }
    ASSERT_TRUE(edit.ok) << outcome.message;
    // The expectation comes from the exact conversion: a setting counts as rounded just when its
    // own value has no field text. The same flag tells below whether the default fit must refuse
    // it.
    const bool rounded = !SettingFieldText(row.setting).ok;
    EXPECT_EQ(outcome.rounded, rounded) << row.record;
    // The line feed added to the record makes sure that nothing of the old value is left behind
    // the new one.
    EXPECT_NE(edit.bytes.find(std::string(row.record) + "\n"), std::string::npos) << edit.bytes;
    EXPECT_EQ(outcome.written.key, key);
    // Rounding must not change the type: an integer setting comes back as an integer. It also
    // guards the std::get calls below, which throw on another type.
    ASSERT_EQ(KindOf(outcome.written), KindOf(row.setting)) << row.record;
    if (KindOf(row.setting) == ValueKind::kInteger) {
      EXPECT_EQ(std::get<std::int64_t>(outcome.written.value),
                static_cast<std::int64_t>(row.written))
          << row.record;
    } else {
      EXPECT_EQ(Bits(std::get<double>(outcome.written.value)), Bits(row.written)) << row.record;
    }
    // The default stays exact.
    EXPECT_EQ(SetParameters("IMAX     3.0E-7\n", {row.setting}).ok, !rounded) << row.record;
  }
}

}  // namespace
}  // namespace quilar
