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

const std::string kZeroE = "   .0000000E+00";

TEST(RenderRecord, FormatsPairFieldsWithItems) {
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
      // A column line with no value is its label alone.
      {&kColumnFormat, {Item::Text("RATIOA      ")}, "RATIOA      "},
      {&kColumnFormat,
       {Item::Text("TIME        "), Item::Single(0.0f), Item::Single(3600.0f)},
       "TIME        " + kZeroE + "   .3600000E+04"},
  };
  for (const RecordRow& row : rows) {
    EXPECT_EQ(RenderRecord(*row.format, row.items), row.record);
  }
}

TEST(RenderRecord, ColumnLineHoldsEveryValueOnOneRecord) {
  std::vector<Item> items = {Item::Text("DELT        ")};
  items.resize(10002, Item::Single(0.0f));
  items.back() = Item::Single(1.0f);
  const std::string record = RenderRecord(kColumnFormat, items);
  ASSERT_EQ(record.size(), 12u + 15u * 10001u);
  EXPECT_EQ(record.substr(12, 15), kZeroE);
  EXPECT_EQ(record.substr(record.size() - 15), "   .1000000E+01");
}

TEST(FormattedWrite, FileLinesEndWithCrLf) {
  std::string file_lines = "earlier\r\n";
  const Item header[] = {Item::Text("quires.out  ")};
  FormattedWrite(file_lines, kHeaderFormat, header);
  const Item column[] = {Item::Text("PI          "), Item::Single(3.141593f),
                         Item::Single(3.141593f)};
  FormattedWrite(file_lines, kColumnFormat, column);
  EXPECT_EQ(file_lines,
            "earlier\r\n"
            "quires.out  \r\n"
            "PI             .3141593E+01   .3141593E+01\r\n");
}

struct LabelRow {
  const char* prefix;
  int index;
  const char* label;  // 11 characters
};

const LabelRow kLabelRows[] = {
    {"XR(", 5, "XR( 5)     "},  {"VOLLAY(", 10, "VOLLAY(10) "}, {"XR(", 100, "XR(**)     "},
    {"XL (", 3, "XL ( 3)    "}, {"DXA(", 0, "DXA( 0)    "},
};

TEST(FormattedWrite, LabelBufferIsBlankFilled) {
  for (const LabelRow& row : kLabelRows) {
    char buffer[11];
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
  FormattedWrite(kProgressFormat, items);
  FinishConsole();
  EXPECT_EQ(capture.Written(), "TIMED =  .00000    , ICOUNT =              0\r\n");
}

}  // namespace
}  // namespace quilar
