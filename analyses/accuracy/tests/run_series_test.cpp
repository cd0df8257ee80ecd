// What the study reads from a table: TOTRT at the times the print times stand
// for, on a real run whose uptake rate hardly changes, so that the uptake at a
// time is that rate times the time.
#include "quilar/accuracy/run_series.h"

#include <gtest/gtest.h>

#include <string>

#include "quilar/run.h"

namespace quilar::accuracy {
namespace {

// Steps of 70 s against print times every 360 s: the print times come at 420,
// 770 and 910 s (the last pass, past FINSEC = 864 s).
constexpr const char* kSaturatedUptake =
    "FILE     series.r\n"
    "INC      10\n"
    "SWC      1\n"
    "SWE      1\n"
    "SWF      1\n"
    "T        0.3\n"
    "CLI      5.0\n"
    "FL       0.3\n"
    "V        10.0\n"
    "DL       1.98E-5\n"
    "UP       0.0\n"
    "R        0.02\n"
    "LI       1.0\n"
    "IMAX     3.0E-7\n"
    "KM       0.015\n"
    "CMIN     0.0\n"
    "DELTA    70.0\n"
    "FTD      0.1\n"
    "PRDELH   0.1\n"
    "FINTIM   0.01\n";

TEST(RunSeries, UptakeAtTheTimesThePrintTimesStandFor) {
  RunOptions options;
  options.console = [](std::string_view) {};
  const RunResult run = RunParameterText(kSaturatedUptake, options);
  ASSERT_EQ(run.outcome, Outcome::kNormalEnd) << run.message;
  const RunSeries s = ReadRunSeries(run.table, 10, 1, 360.0, 864.0);
  ASSERT_TRUE(s.ok) << s.problem;
  ASSERT_EQ(s.uptake.size(), 4u);
  const double times[] = {0.0, 360.0, 720.0, 864.0};
  const double recorded[] = {0.0, 420.0, 770.0, 910.0};
  const double rate = s.uptake[3].uptake / 864.0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.uptake[i].time, times[i]);
    EXPECT_NEAR(s.uptake[i].recorded, recorded[i], 1e-3);
    EXPECT_NEAR(s.uptake[i].uptake, rate * times[i], 1e-5 * rate * 864.0);
  }
  // The table's own TOTRT is that of the recorded time, a step later.
  EXPECT_GT(run.table.value(8, 2), 1.1 * rate * 360.0);
  EXPECT_EQ(s.passes, 14);
  EXPECT_NEAR(s.thickness, (s.outer_radius - 0.02) / 10, 1e-7);
  // Concentrations are recorded (SWC 1): a profile of 10 layers, spent next to the root.
  ASSERT_EQ(s.change.size(), 10u);
  EXPECT_LT(s.change[9], 0.0);
  EXPECT_GT(ChangedZone(s, 0.01), 0.0);
}

TEST(RunSeries, ATableOfOtherColumnsIsRefused) {
  RunOptions options;
  options.console = [](std::string_view) {};
  const RunResult run = RunParameterText(kSaturatedUptake, options);
  ASSERT_EQ(run.outcome, Outcome::kNormalEnd);
  EXPECT_FALSE(ReadRunSeries(run.table, 20, 1, 360.0, 864.0).ok);
  EXPECT_FALSE(ReadRunSeries(run.table, 10, 7, 360.0, 864.0).ok);
}

}  // namespace
}  // namespace quilar::accuracy
