/*
 * Checks one rendering of items through a format and its three destinations. RenderRecord gives
 * the bare record; FormattedWrite then appends it to a string with \r\n, fills a fixed character
 * buffer, or passes it to the console, which drops the first blank and owes the line end. The
 * expected strings fix the field widths character by character.
 */
#include "textio/formatted_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/tests/console_capture.h"

namespace quilar {
namespace {

struct RecordRow {
  const Format* format;
  std::vector<Item> items;
  std::string record;
};

TEST(RenderRecord, FormatsPairFieldsWithItems) {
  // In the second row 99999.5 rounds up to 100000. and still fills twelve columns, so ICOUNT does
  // not shift. The zero bytes in the last row need the explicit length 12, because a view made
  // from the literal alone would stop at the first of them and be empty.
  const RecordRow rows[] = {
      // The progress line: 45 characters.
      {&kProgressFormat,
       {Item::Text(" TIMED ="), Item::Double(0.0), Item::Text(", ICOUNT ="), Item::Integer(0)},
       " TIMED =  .00000    , ICOUNT =              0"},
      {&kProgressFormat,
       {Item::Text(" TIMED ="), Item::Double(99999.5), Item::Text(", ICOUNT ="),
        Item::Integer(1000)},
       " TIMED = 100000.    , ICOUNT =           1000"},
      {&kLabelFormat, {Item::Text("XR("), Item::Integer(5), Item::Text(")")}, "XR( 5)"},
      {&kHeaderFormat, {Item::Text("quires.out  ")}, "quires.out  "},
      {&kHeaderFormat,
       {Item::Text(std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0", 12))},
       std::string(12, '\0')},
  };
  for (const RecordRow& row : rows) {
    EXPECT_EQ(RenderRecord(*row.format, row.items), row.record);
  }
}

TEST(FormattedWrite, FileLinesEndWithCrLf) {
  // Starts with a line already present, to show that the write appends and does not replace.
  std::string file_lines = "earlier\r\n";
  const Item header[] = {Item::Text("quires.out  ")};
  FormattedWrite(file_lines, kHeaderFormat, header);
  EXPECT_EQ(file_lines,
            "earlier\r\n"
            "quires.out  \r\n");
}

struct LabelRow {
  const char* prefix;
  int index;
  const char* label;  // 11 characters
};

// The index has two columns: 5 is padded to " 5", while 100 does not fit and becomes two
// asterisks.
const LabelRow kLabelRows[] = {
    {"XR(", 5, "XR( 5)     "},  {"VOLLAY(", 10, "VOLLAY(10) "}, {"XR(", 100, "XR(**)     "},
    {"XL (", 3, "XL ( 3)    "}, {"DXA(", 0, "DXA( 0)    "},
};

TEST(FormattedWrite, LabelBufferIsBlankFilled) {
  for (const LabelRow& row : kLabelRows) {
    char buffer[11];
    // The filler exposes any position the write leaves untouched: "XR( 5)" is six characters, so
    // the other five must have turned from # into blanks.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    const Item items[] = {Item::Text(row.prefix), Item::Integer(row.index), Item::Text(")")};
    FormattedWrite(buffer, kLabelFormat, items);
    EXPECT_EQ(std::string(buffer, 11), row.label);
  }
}

TEST(FormattedWrite, ConsoleShowsRecordWithoutItsFirstBlank) {
  ConsoleCapture capture;
  const Item items[] = {Item::Text(" TIMED ="), Item::Double(0.0), Item::Text(", ICOUNT ="),
                        Item::Integer(0)};
  FormattedWrite(capture.console, kProgressFormat, items);
  FinishConsole(capture.console);
  EXPECT_EQ(capture.Written(), "TIMED =  .00000    , ICOUNT =              0\r\n");
}

}  // namespace
}  // namespace quilar
