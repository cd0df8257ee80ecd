// Percentages in the study's words: with their sign for an error, without it
// for the size of a change or a tolerance, and every value has a text (0, a
// NaN and an infinity too).
#include "quilar/accuracy/study_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quilar::accuracy {
namespace {

TEST(StudyText, PercentagesWithAndWithoutTheirSign) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double relative;
    const char* with_sign;
    const char* size;
  } rows[] = {
      {0.0042, "+0.42 %", "0.42 %"},
      {-0.0042, "-0.42 %", "0.42 %"},
      {0.01, "+1 %", "1 %"},
      {0.25, "+25 %", "25 %"},
      {-3e-6, "-3.0e-04 %", "3.0e-04 %"},
      {0.0, "0 %", "0 %"},
      {std::nan(""), "unknown", "unknown"},
      {-kInf, "-inf %", "inf %"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PercentText(row.relative), row.with_sign) << row.relative;
    EXPECT_EQ(PercentSizeText(row.relative), row.size) << row.relative;
  }
}

}  // namespace
}  // namespace quilar::accuracy
