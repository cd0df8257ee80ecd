/*
 * Checks that OwnKey finds a record's key even when the value starts too early or follows a tab,
 * and that RealText prints reals without padding.
 */
#include "analyses/check/record_fields.h"

#include <gtest/gtest.h>

#include "textio/record_text.h"

namespace quilar::check {
namespace {

TEST(RecordFields, OwnKeyIsTheKeyTheRecordWasWrittenFor) {
  EXPECT_EQ(OwnKey("BD       1.3"), "BD");
  EXPECT_EQ(OwnKey("B        2.5"), "B");
  EXPECT_EQ(OwnKey("DELTA    100.0"), "DELTA");
  EXPECT_EQ(OwnKey("DELTA1000.0"), "DELTA");  // the value begins too early
  EXPECT_EQ(OwnKey("KD       5.0"), "KD");
  EXPECT_EQ(OwnKey("This is a comment"), "This");
  EXPECT_EQ(OwnKey("Kd"), "Kd");
  EXPECT_EQ(OwnKey("BD\t1.3"), "BD");
}

TEST(RecordFields, ShowsNumbersAndTextsPlainly) {
  EXPECT_EQ(RealText(0.0005), "0.0005");
  EXPECT_EQ(RealText(2.620588235294118e-07), "2.620588235294118e-07");
  // A whole number prints with neither a point nor an exponent.
  EXPECT_EQ(RealText(86400.0), "86400");
}

}  // namespace
}  // namespace quilar::check
