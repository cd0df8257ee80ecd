// Rates, update, totals and the clock over whole passes of the step loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/rates.h"
#include "model/state_update.h"
#include "model/tests/soil.h"
#include "model/time_step.h"

namespace quilar {
namespace {

ModelState Soil(int inc = 10) {
  ModelState s = PotassiumSoil(inc);
  return BuildStart(s);
}

constexpr Kernels kFast = Kernels::kPortable;

// One pass of the step loop without its console lines; returns whether it was a
// print time.
bool Pass(ModelState& s, Kernels kernels = kFast) {
  // The update comes first and applies the rates and step left by the pass before; the new rates
  // then set the next step, with which the clock moves on. Reordering these calls would pair rates
  // with the wrong step.
  s.ICOUNT += 1;
  UpdateState(s, kernels);
  ComputeTotals(s, kernels);
  ComputeRates(s, kernels);
  DecidePrintTime(s, kernels);
  const bool due = s.output_due == 1;
  ChooseTimeStep(s, kernels);
  AdvanceClock(s, kernels);
  return due;
}

TEST(Rates, UniformConcentrationHasNoDiffusionAndEqualMassFlow) {
  ModelState s = Soil();
  ComputeRates(s, kFast);
  for (int i = 1; i < s.INC; ++i) {
    EXPECT_EQ(0.0, s.DXR[i]) << i;
    EXPECT_EQ(s.MXR[1], s.MXR[i]) << i;
  }
  // Nothing diffuses or flows past the last layer through these arrays; what enters the root is
  // counted in UXR[INC] alone.
  EXPECT_EQ(0.0, s.DXR[s.INC]);
  EXPECT_EQ(0.0, s.MXR[s.INC]);
  const double c = s.CLI - s.CMIN;
  EXPECT_EQ(c * ((s.IMAX / (s.KM + c)) * s.OPPR), s.UXR[s.INC]);
}

TEST(Rates, NoUptakeAtTheMinimumConcentration) {
  ModelState s = Soil();
  s.SWA = 1;
  // Uptake depends on the concentration above CMIN, here zero, and the external supply matches the
  // uptake, so it vanishes too.
  s.CMIN = s.XLC[s.INC];
  ComputeRates(s, kFast);
  EXPECT_EQ(0.0, s.UXR[s.INC]);
  EXPECT_EQ(0.0, s.EXR[0]);
}

TEST(Rates, SupplyAndReleaseDeliverTheUptake) {
  ModelState s = Soil();
  s.SWA = 1;
  s.SWB = 1;
  ComputeRates(s, kFast);
  EXPECT_EQ(s.UXR[s.INC], s.EXR[0]);
  double released = 0.0;
  for (int k = 1; k <= s.INC; ++k) released += s.OXR[k];
  // The release is split over the layers, so its sum matches the uptake only up to rounding,
  // unlike the single supply term.
  EXPECT_NEAR(s.UXR[s.INC], released, 1e-15 * s.UXR[s.INC] * s.INC);
}

TEST(Rates, ExchangeKeepsTheRatioOfThePhases) {
  ModelState s = Soil();
  for (int n = 0; n < 50; ++n) Pass(s);
  for (int k = 1; k <= s.INC; ++k) {
    // With T = 0.3 the expected ratio is 6.8 * 0.7 / 0.3, about 15.87, in every layer.
    EXPECT_NEAR(s.B * (s.VOLSOL[k] / s.VOLLIQ[k]), s.XS[k] / s.XL[k], 1e-9) << k;
  }
}

// Layer 1 is both the outermost and the one at the root, so supply and uptake meet in one balance
// and neither may be counted twice.
TEST(Rates, SingleLayerTakesSupplyAndUptakeOnce) {
  ModelState s = Soil(1);
  s.SWA = 1;
  ComputeRates(s, kFast);
  const double net = (s.EXR[0] - s.UXR[1]) + s.OXR[1];
  // The solid takes its share XS / (XL + XS) of the net gain; the minus sign makes that a loss to
  // the liquid.
  EXPECT_EQ(-((net / (s.XL[1] + s.XS[1])) * s.XS[1]), s.SXR[1]);
  // No step has been chosen yet, so the update needs one set by hand.
  s.DELT = 10.0;
  const double xl = s.XL[1];
  UpdateState(s, kFast);
  EXPECT_EQ((((s.EXA[0] - s.UXA[1]) + s.OXA[1]) + s.SXA[1]) + xl, s.XL[1]);
  EXPECT_EQ(s.UXA[1], s.XR[2]);
  ChooseTimeStep(s, kFast);
  // Magnitudes are summed, so opposing flows cannot cancel and hide a fast turnover from the step
  // choice.
  EXPECT_EQ(
      ((std::fabs(s.EXR[0]) + std::fabs(s.UXR[1])) + std::fabs(s.OXR[1])) + std::fabs(s.SXR[1]),
      s.SUMLIQ[1]);
}

TEST(Balance, ClosedSoilKeepsItsSoluteOverALongRun) {
  ModelState s = Soil();
  Pass(s);
  // Taken after one pass because the totals are formed within it.
  const double start = s.TOTALL;
  double largest_a = 0.0;
  double largest_b = 0.0;
  while (s.finish == 0) {
    Pass(s);
    largest_a = std::max(largest_a, std::fabs(s.RATIOA));
    largest_b = std::max(largest_b, std::fabs(s.RATIOB));
  }
  // Steps of at most DELTA = 100 need at least 864 passes to cover 86400 seconds.
  EXPECT_GT(s.ICOUNT, 800);
  EXPECT_NEAR(start, s.TOTALL, 1e-13 * start * s.ICOUNT);
  EXPECT_LT(largest_a, 1e-14);
  EXPECT_LT(largest_b, 1e-18);
  EXPECT_GT(s.TOTRT, 0.0);
}

// There are no earlier rates to apply yet, so the liquid amounts must stay identical bit for bit.
TEST(Balance, FirstPassMovesNothing) {
  ModelState s = Soil();
  const std::vector<double> xl = s.XL;
  Pass(s);
  EXPECT_EQ(xl, s.XL);
  EXPECT_EQ(0.0, s.TOTTR);
  EXPECT_EQ(0.0, s.RATIOB);
}

TEST(TimeStep, ThreeReductions) {
  ModelState s = Soil(2);
  s.DXR.assign(4, 0.0);
  s.MXR.assign(4, 0.0);
  s.UXR.assign(4, 0.0);
  s.OXR.assign(4, 0.0);
  s.SXR.assign(4, 0.0);
  s.EXR.assign(4, 0.0);
  // The only rate left, so the liquid of layer 1 alone limits the step: 100, 90 and 81 exceed 75,
  // and 72.9 is the first that fits.
  s.EXR[0] = 1.0;
  s.XL[1] = 750.0;  // bound 75 per second of step
  s.FTD = 0.1;
  ChooseTimeStep(s, kFast);
  EXPECT_EQ(0.9 * (0.9 * (0.9 * 100.0)), s.DELT);
  EXPECT_NEAR(72.9, s.DELT, 1e-12);
}

TEST(TimeStep, ComfortableBoundsTakeTheLargestStepAndPrintOnTheHour) {
  ModelState s = Soil();
  s.FTD = 1e6;
  std::vector<double> print_times;
  while (s.finish == 0) {
    // Read before the pass, which moves the clock on.
    const double time = s.TIME;
    if (Pass(s)) print_times.push_back(time);
    ASSERT_EQ(100.0, s.DELT);
  }
  // 86400 / 3600 = 24 intervals, plus the print at time zero.
  ASSERT_EQ(25u, print_times.size());
  for (std::size_t n = 0; n < print_times.size(); ++n) {
    EXPECT_EQ(3600.0 * static_cast<double>(n), print_times[n]);
  }
}

// A step of 100 seconds would span a hundred print intervals of one second, yet the pass still
// counts as a single print time.
TEST(TimeStep, ShortPrintIntervalGivesOnePrintTimePerPass) {
  ModelState s = Soil();
  s.PRDEL = 1.0;
  s.FINSEC = 1000.0;
  int passes = 0;
  int due = 0;
  while (s.finish == 0) {
    ++passes;
    due += Pass(s) ? 1 : 0;
  }
  EXPECT_EQ(passes, due);
}

TEST(TimeStep, ZeroFinalTimeEndsAfterOnePass) {
  ModelState s = Soil();
  s.FINSEC = 0.0;
  EXPECT_TRUE(Pass(s));
  EXPECT_EQ(1, s.finish);
}

// The run failure's message, or "" when the call ends normally.
template <typename Call>
std::string FailureOf(Call call) {
  // An exception of another type is not caught here and so fails the test.
  try {
    call();
  } catch (const RunFailure& failure) {
    return failure.message;
  }
  return "";
}

TEST(TimeStep, BoundBelowZeroEndsTheRun) {
  for (const Kernels kernels : {kFast, Kernels::kChecked}) {
    ModelState s = Soil();
    ComputeRates(s, kernels);
    // Set after the rates, so they come from a valid state. The bound becomes -0.1, which no
    // product of a positive step and a sum of magnitudes can meet.
    s.XL[3] = -1.0;
    EXPECT_THAT(FailureOf([&] { ChooseTimeStep(s, kernels); }),
                ::testing::HasSubstr("XL of layer 3"));
  }
}

TEST(TimeStep, ClockThatStandsStillEndsTheRun) {
  for (const Kernels kernels : {kFast, Kernels::kChecked}) {
    ModelState s = PotassiumSoil();
    // Must precede BuildStart, which builds the ladder from DELTA; zero gives no rungs, and a zero
    // step meets its bounds without moving the clock.
    s.DELTA = 0.0;
    BuildStart(s);
    EXPECT_THAT(FailureOf([&] { Pass(s, kernels); }),
                ::testing::HasSubstr("clock does not advance"));
  }
}

}  // namespace
}  // namespace quilar
