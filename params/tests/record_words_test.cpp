/*
 * Checks that OwnKey ends a key at a blank, a tab or a value that begins too early, while
 * LeadingWord stops at a blank or after nine columns.
 */
#include "params/record_words.h"

#include <gtest/gtest.h>

namespace quilar {
namespace {

TEST(RecordWords, OwnKeyIsTheKeyTheRecordWasWrittenFor) {
  EXPECT_EQ(OwnKey("BD       1.3"), "BD");
  EXPECT_EQ(OwnKey("B        2.5"), "B");
  EXPECT_EQ(OwnKey("DELTA    100.0"), "DELTA");
  EXPECT_EQ(OwnKey("DELTA1000.0"), "DELTA");  // the value begins too early
  EXPECT_EQ(OwnKey("KD       5.0"), "KD");
  EXPECT_EQ(OwnKey("This is a comment"), "This");
  EXPECT_EQ(OwnKey("Kd"), "Kd");
  EXPECT_EQ(OwnKey("BD\t1.3"), "BD");
}

TEST(RecordWords, LeadingWordStaysWithinTheSkippedColumns) {
  EXPECT_EQ(LeadingWord("IMX      3.0E-7"), "IMX");
  EXPECT_EQ(LeadingWord("FRAOPTION0.5"), "FRAOPTION");
  EXPECT_EQ(LeadingWord("ABCDEFGHIJKL"), "ABCDEFGHI");
  // A blank in the first column gives an empty word, though INC follows.
  EXPECT_EQ(LeadingWord(" INC     10"), "");
}

}  // namespace
}  // namespace quilar
