/*
 * Checks free-form output in three stages: the text of a single double, the packing of items into
 * records, and the records as the console shows them. AppendDoubleText gives the number without
 * padding; FreeFormRecords sets it right-aligned in a field and decides where a new record begins;
 * FreeFormWrite sends such records to the console, which drops the first blank of each. Expected
 * records are spelled out with their leading blanks, so a change in a width or in the break rule
 * shows up as a different string.
 */
#include "textio/free_form.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "textio/tests/console_capture.h"

namespace quilar {
namespace {

// Builds a value from its bits. The NaN rows need this, as they differ only in the sign and
// mantissa bits that select IND, QNAN or SNAN.
double Double(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Joins the pieces of an expected text.
std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) joined.append(piece);
  return joined;
}

struct DoubleTextRow {
  double value;
  const char* text;
};

// Values from 1 to just below 10^7 are written plainly with fifteen decimals; smaller and larger
// ones, and zero, take an exponent. Sixteen significant digits are kept and the rest filled with
// zeros: -9999999.999999998 has seven digits before the point and nine after it, then six zeros.
// Zero loses its sign.
const DoubleTextRow kDoubleTextRows[] = {
    {1.0, "1.000000000000000"},
    {12.5, "12.500000000000000"},
    {-123.456, "-123.456000000000000"},
    {100.0, "100.000000000000000"},
    {9999999.5, "9999999.500000000000000"},
    {10000000.0, "1.000000000000000E+007"},
    {0.1, "1.000000000000000E-001"},
    {0.5, "5.000000000000000E-001"},
    {2.0 / 3.0, "6.666666666666666E-001"},
    {0.3, "3.000000000000000E-001"},  // 17 digits 29999999999999999
    {3.0e15, "3.000000000000000E+015"},
    {1.0e-12, "1.000000000000000E-012"},
    {2.5e-10, "2.500000000000000E-010"},
    {-0.001, "-1.000000000000000E-003"},
    {0.0, "0.000000000000000E+000"},
    {-0.0, "0.000000000000000E+000"},
    // 17 digits 32956212316547955: rounded twice, the 16th digit goes up
    // although the value lies below the 16-digit midpoint.
    {3.2956212316547955, "3.295621231654796"},
    {Double(0x7FEFFFFFFFFFFFFF), "1.797693134862316E+308"},
    {Double(0x0000000000000001), "4.940656458412465E-324"},
    {-9999999.999999998, "-9999999.999999998000000"},  // the longest text, 24
    {Double(0x7FF0000000000000), "1#INF................."},
    {Double(0xFFF8000000000000), "1#IND................."},
    {Double(0x7FF8000000000000), "1#QNAN................"},
    {Double(0x7FF0000000000001), "1#SNAN................"},
};

TEST(DoubleText, SixteenDigitTexts) {
  for (const DoubleTextRow& row : kDoubleTextRows) {
    // The x already in the string must survive, since the function appends.
    std::string out = "x";
    AppendDoubleText(out, row.value);
    // A failure prints the bits, which tell the NaN kinds apart where a printed value might not.
    EXPECT_EQ(out, Cat({"x", row.text})) << std::bit_cast<std::uint64_t>(row.value);
  }
}

struct LayoutRow {
  const char* name;
  std::vector<Item> items;
  std::vector<std::string> records;
};

// Lengths chosen around the record limit: after the leading blank a record takes 79 characters of
// text, and an integer that follows a text takes 11 columns.
const std::string kText100 = std::string(50, 'a') + std::string(50, 'b');
const std::string kText79(79, 'c');
const std::string kText68(68, 'd');
const std::string kText67(67, 'e');
const std::string kDashes(39, '-');

// After a text an integer takes 11 columns and a double 24; after another number, or as the first
// item, one blank more. So the second print-time record is 3 x 25 = 75 characters, and a fourth
// double moves on. Text is split when it reaches column 80, but a number is moved whole: 1 + 67 +
// 11 = 79 fits, while 1 + 68 + 11 = 80 does not. The moved integer gets no extra blank, its own
// padding standing first in the new record.
TEST(FreeFormRecords, Layout) {
  const LayoutRow rows[] = {
      {"B",
       {Item::Text("B ="), Item::Double(1.0)},
       {Cat({" B =", Blanks(7), "1.000000000000000"})}},
      {"DE",
       {Item::Text("DE ="), Item::Double(2.5e-10)},
       {Cat({" DE =", Blanks(2), "2.500000000000000E-010"})}},
      {"ICOUNT", {Item::Text("ICOUNT ="), Item::Integer(0)}, {Cat({" ICOUNT =", Blanks(10), "0"})}},
      {"PL0",
       {Item::Text("PL0: time (s) ="), Item::Double(0.0)},
       {Cat({" PL0: time (s) =", Blanks(2), "0.000000000000000E+000"})}},
      {"ERROR report, 78 characters",
       {Item::Text("ERROR  "), Item::Text("XL for L="), Item::Integer(3), Item::Double(0.5),
        Item::Double(12.5)},
       {Cat({" ERROR  XL for L=", Blanks(10), "3", Blanks(3), "5.000000000000000E-001", Blanks(7),
             "12.500000000000000"})}},
      {"print-time line, 73 + 75 + 50 characters",
       {Item::Text("TIMED"), Item::Double(1.5), Item::Text("ICOUNT "), Item::Integer(1000),
        Item::Double(60.0), Item::Double(123.456), Item::Double(-0.001), Item::Double(0.0),
        Item::Double(1.0e-12), Item::Double(-2.5)},
       {Cat({" TIMED", Blanks(7), "1.500000000000000", "ICOUNT ", Blanks(7), "1000", Blanks(7),
             "60.000000000000000"}),
        Cat({Blanks(6), "123.456000000000000", Blanks(2), "-1.000000000000000E-003", Blanks(3),
             "0.000000000000000E+000"}),
        Cat({Blanks(3), "1.000000000000000E-012", Blanks(7), "-2.500000000000000"})}},
      {"integer fills its field",
       {Item::Text("N ="), Item::Integer(std::numeric_limits<std::int32_t>::min())},
       {" N =-2147483648"}},
      {"integer after integer",
       {Item::Integer(1000), Item::Integer(-1)},
       {Cat({Blanks(8), "1000", Blanks(10), "-1"})}},
      {"text right after a number", {Item::Integer(7), Item::Text("x")}, {Cat({Blanks(11), "7x"})}},
      {"no items", {}, {" "}},
      {"one blank", {Item::Text(" ")}, {"  "}},
      {"39 dashes", {Item::Text(kDashes)}, {Cat({" ", kDashes})}},
      {"100 characters split",
       {Item::Text(kText100)},
       {Cat({" ", kText100.substr(0, 79)}), Cat({" ", kText100.substr(79)})}},
      {"79 characters leave an empty record", {Item::Text(kText79)}, {Cat({" ", kText79}), " "}},
      {"number just fits",
       {Item::Text(kText67), Item::Integer(5)},
       {Cat({" ", kText67, Blanks(10), "5"})}},
      {"number moves to a new record",
       {Item::Text(kText68), Item::Integer(5)},
       {Cat({" ", kText68}), Cat({Blanks(10), "5"})}},
  };
  for (const LayoutRow& row : rows) {
    EXPECT_EQ(FreeFormRecords(row.items), row.records) << row.name;
  }
}

TEST(FreeFormWrite, RecordsReachTheConsole) {
  ConsoleCapture capture;
  const Item items[] = {Item::Text(kText100)};
  FreeFormWrite(capture.console, items);
  const Item next[] = {Item::Text("ICOUNT ="), Item::Integer(0)};
  // The second write must start on a new line, although the first one left its last line end owed.
  FreeFormWrite(capture.console, next);
  FinishConsole(capture.console);
  EXPECT_EQ(capture.Written(), Cat({kText100.substr(0, 79), "\r\n", kText100.substr(79), "\r\n",
                                    "ICOUNT =", Blanks(10), "0\r\n"}));
}

}  // namespace
}  // namespace quilar
