#include "textio/real_text.h"

#include <gtest/gtest.h>

namespace quilar {
namespace {

TEST(RealText, PlainWhereShortAnExponentOtherwise) {
  EXPECT_EQ(RealText(0.0005), "0.0005");
  EXPECT_EQ(RealText(2.620588235294118e-07), "2.620588235294118e-07");
  EXPECT_EQ(RealText(86400.0), "86400");
  EXPECT_EQ(RealText(-0.02), "-0.02");
  EXPECT_EQ(RealText(0.0), "0");
  EXPECT_EQ(RealText(1e15), "1e+15");
}

}  // namespace
}  // namespace quilar
