// Rates, update, totals and the clock over whole passes of the step loop, in
// both arithmetics through the entries the step loop calls: the fast passes
// held bit for bit against the checked ones, and the model's properties in
// every path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/tests/passes.h"
#include "model/tests/soil.h"

namespace quilar {
namespace {

ModelState Soil(int inc = 10) {
  ModelState s = PotassiumSoil(inc);
  return BuildStart(s);
}

// Soils that take every branch of the kernels: one, two, three and many
// layers, with and without supply and release, every start profile.
struct Variant {
  const char* name;
  int inc;
  int swa, swb, swd;
  double ftd;
};
constexpr Variant kVariants[] = {
    {"closed", 10, 0, 0, 0, 0.1},         {"supplied", 10, 1, 0, 0, 0.1},
    {"released", 10, 0, 1, 0, 0.1},       {"both", 17, 1, 1, 1, 0.1},
    {"rising", 9, 0, 1, 2, 0.05},         {"single", 1, 1, 0, 0, 0.1},
    {"single released", 1, 0, 1, 0, 0.1}, {"two", 2, 0, 1, 0, 0.1},
    {"three", 3, 1, 0, 1, 0.1},           {"wide steps", 40, 0, 0, 0, 3.0},
    {"many", 150, 1, 1, 0, 0.01},
};

ModelState SoilOf(const Variant& v) {
  ModelState s = PotassiumSoil(v.inc);
  s.parameters.SWA = v.swa;
  s.parameters.SWB = v.swb;
  s.parameters.SWD = v.swd;
  s.parameters.FTD = v.ftd;
  return BuildStart(s);
}

// Every pass of the fast arithmetic forms what the checked one forms, bit for
// bit: everything on a pass that is seen, and on one that nobody sees what a
// later part of the run reads.
TEST(FastPasses, MatchTheCheckedOnesBitForBit) {
  for (const Variant& v : kVariants) {
    for (const Path path : FastPaths()) {
      for (const bool seen : {true, false}) {
        ModelState checked = SoilOf(v);
        ModelState fast = SoilOf(v);
        for (int pass = 1; pass <= 300 && checked.clock.finish == 0; ++pass) {
          // The first pass is a print time, seen in every run.
          const bool seen_now = seen || pass == 1;
          Pass(checked, Path::kChecked);
          Pass(fast, path, seen_now);
          ExpectSameState(
              checked, fast, seen_now,
              std::string(v.name) + " " + PathName(path) + " pass " + std::to_string(pass));
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

TEST(Rates, UniformConcentrationHasNoDiffusionAndEqualMassFlow) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    FormRates(s, path);
    for (int i = 1; i < s.parameters.INC; ++i) {
      EXPECT_EQ(0.0, s.rates.DXR[i]) << i;
      EXPECT_EQ(s.rates.MXR[1], s.rates.MXR[i]) << i;
    }
    EXPECT_EQ(0.0, s.rates.DXR[s.parameters.INC]);
    EXPECT_EQ(0.0, s.rates.MXR[s.parameters.INC]);
    EXPECT_GT(s.rates.UXR[s.parameters.INC], 0.0);
  }
}

TEST(Rates, NoUptakeAtTheMinimumConcentration) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.parameters.SWA = 1;
    s.parameters.CMIN = s.pools.XLC[s.parameters.INC];
    FormRates(s, path);
    EXPECT_EQ(0.0, s.rates.UXR[s.parameters.INC]) << PathName(path);
    EXPECT_EQ(0.0, s.rates.EXR[0]) << PathName(path);
  }
}

TEST(Rates, SupplyAndReleaseDeliverTheUptake) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.parameters.SWA = 1;
    s.parameters.SWB = 1;
    FormRates(s, path);
    EXPECT_EQ(s.rates.UXR[s.parameters.INC], s.rates.EXR[0]);
    double released = 0.0;
    for (int k = 1; k <= s.parameters.INC; ++k) released += s.rates.OXR[k];
    EXPECT_NEAR(s.rates.UXR[s.parameters.INC], released,
                1e-15 * s.rates.UXR[s.parameters.INC] * s.parameters.INC)
        << PathName(path);
  }
}

TEST(Rates, ExchangeKeepsTheRatioOfThePhases) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    for (int n = 0; n < 50; ++n) Pass(s, path);
    for (int k = 1; k <= s.parameters.INC; ++k) {
      EXPECT_NEAR(s.parameters.B * (s.grid.VOLSOL[k] / s.grid.VOLLIQ[k]),
                  s.pools.XS[k] / s.pools.XL[k], 1e-9)
          << PathName(path) << " " << k;
    }
  }
}

// A single layer fed from outside with what the root takes up keeps its
// solute: supply and uptake enter its balance once each, and the root gains
// the uptake.
TEST(Rates, SingleLayerTakesSupplyAndUptakeOnce) {
  for (const Path path : Paths()) {
    ModelState s = Soil(1);
    s.parameters.SWA = 1;
    Pass(s, path);
    const double soil = s.pools.XL[1] + s.pools.XS[1];
    const double root = s.pools.XR[2];
    Pass(s, path);
    EXPECT_GT(s.amounts.UXA[1], 0.0);
    EXPECT_NEAR(soil, s.pools.XL[1] + s.pools.XS[1], 1e-15 * soil) << PathName(path);
    EXPECT_EQ(root + s.amounts.UXA[1], s.pools.XR[2]) << PathName(path);
    EXPECT_EQ(s.amounts.EXA[0], s.amounts.UXA[1]) << PathName(path);
  }
}

TEST(Balance, ClosedSoilKeepsItsSoluteOverALongRun) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    Pass(s, path);
    const double start = s.totals.TOTALL;
    double largest_a = 0.0;
    double largest_b = 0.0;
    while (s.clock.finish == 0) {
      Pass(s, path);
      largest_a = std::max(largest_a, std::fabs(s.totals.RATIOA));
      largest_b = std::max(largest_b, std::fabs(s.totals.RATIOB));
    }
    EXPECT_GT(s.clock.ICOUNT, 800);
    EXPECT_NEAR(start, s.totals.TOTALL, 1e-13 * start * s.clock.ICOUNT);
    EXPECT_LT(largest_a, 1e-14);
    EXPECT_LT(largest_b, 1e-18);
    EXPECT_GT(s.totals.TOTRT, 0.0);
  }
}

TEST(Balance, FirstPassMovesNothing) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    const std::vector<double> xl = s.pools.XL;
    Pass(s, path);
    EXPECT_EQ(xl, s.pools.XL);
    EXPECT_EQ(0.0, s.totals.TOTTR);
    EXPECT_EQ(0.0, s.totals.RATIOB);
  }
}

// A single layer fed from outside with what the root takes up: its liquid's
// rate sum is twice the uptake, and a bound of 75 s of it takes three
// reductions of the step.
TEST(TimeStep, ThreeReductions) {
  for (const Path path : Paths()) {
    ModelState s = Soil(1);
    s.parameters.SWA = 1;
    s.parameters.FTD = 0.1;
    FormRates(s, path);
    s.pools.XL[1] = (75.0 * (2.0 * s.rates.UXR[1])) / s.parameters.FTD;
    const FirstStepTest first = FormRates(s, path);
    ChooseStep(s, path, first);
    EXPECT_EQ(2.0 * s.rates.UXR[1], s.step_choice.SUMLIQ[1]) << PathName(path);
    EXPECT_EQ(0.9 * (0.9 * (0.9 * 100.0)), s.clock.DELT) << PathName(path);
  }
}

TEST(TimeStep, ComfortableBoundsTakeTheLargestStepAndPrintOnTheHour) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.parameters.FTD = 1e6;
    std::vector<double> print_times;
    while (s.clock.finish == 0) {
      const double time = s.clock.TIME;
      if (Pass(s, path, false)) print_times.push_back(time);
      ASSERT_EQ(100.0, s.clock.DELT);
    }
    ASSERT_EQ(25u, print_times.size());
    for (std::size_t n = 0; n < print_times.size(); ++n) {
      EXPECT_EQ(3600.0 * static_cast<double>(n), print_times[n]);
    }
  }
}

TEST(TimeStep, ShortPrintIntervalGivesOnePrintTimePerPass) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.clock.PRDEL = 1.0;
    s.clock.FINSEC = 1000.0;
    int passes = 0;
    int due = 0;
    while (s.clock.finish == 0) {
      ++passes;
      due += Pass(s, path) ? 1 : 0;
    }
    EXPECT_EQ(passes, due);
  }
}

TEST(TimeStep, ZeroFinalTimeEndsAfterOnePass) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.clock.FINSEC = 0.0;
    EXPECT_TRUE(Pass(s, path));
    EXPECT_EQ(1, s.clock.finish);
  }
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
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.pools.XL[3] = -1.0;
    const FirstStepTest first = FormRates(s, path);
    EXPECT_THAT(FailureOf([&] { ChooseStep(s, path, first); }),
                ::testing::HasSubstr("XL of layer 3"));
  }
}

TEST(TimeStep, ClockThatStandsStillEndsTheRun) {
  for (const Path path : Paths()) {
    ModelState s = PotassiumSoil();
    s.parameters.DELTA = 0.0;
    BuildStart(s);
    EXPECT_THAT(FailureOf([&] { Pass(s, path); }), ::testing::HasSubstr("clock does not advance"));
  }
}

}  // namespace
}  // namespace quilar
