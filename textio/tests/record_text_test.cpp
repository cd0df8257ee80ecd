/*
 * Checks the column cut and the quoting that together show a record's field in a message.
 */
#include "textio/record_text.h"

#include <gtest/gtest.h>

#include "quilar/quoted_text.h"

namespace quilar {
namespace {

TEST(RecordText, ColumnsAreThoseTheDataStillHolds) {
  // The field starts at column 10; the final "09" stands in columns 17 and 18 and is cut.
  EXPECT_EQ(RecordColumns("KM       0.0150009", 10, 16), "0.01500");
  EXPECT_EQ(RecordColumns("KM       0.01", 10, 16), "0.01");
  EXPECT_EQ(RecordColumns("KM", 10, 16), "");
}

TEST(QuotedText, SpellsOutWhatCannotBeSeenInOneLine) {
  EXPECT_EQ(QuotedText("a\tb\"\x01\\"), "\"a\\tb\\\"\\x01\\\\\"");
  EXPECT_EQ(QuotedText("3.O-7"), "\"3.O-7\"");
  EXPECT_EQ(QuotedText("\xe9"), "\"\\xE9\"");
  EXPECT_EQ(QuotedText("1\n2\r'"), "\"1\\n2\\r'\"");
  // The explicit length keeps the leading zero byte, which would otherwise end the literal.
  EXPECT_EQ(QuotedText(std::string_view("\0\x7f", 2)), "\"\\x00\\x7F\"");
  EXPECT_EQ(QuotedText(""), "\"\"");
}

}  // namespace
}  // namespace quilar
