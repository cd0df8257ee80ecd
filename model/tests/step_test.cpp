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
  s.SWA = v.swa;
  s.SWB = v.swb;
  s.SWD = v.swd;
  s.FTD = v.ftd;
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
        for (int pass = 1; pass <= 300 && checked.finish == 0; ++pass) {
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
    Rates(s, path);
    for (int i = 1; i < s.INC; ++i) {
      EXPECT_EQ(0.0, s.DXR[i]) << i;
      EXPECT_EQ(s.MXR[1], s.MXR[i]) << i;
    }
    EXPECT_EQ(0.0, s.DXR[s.INC]);
    EXPECT_EQ(0.0, s.MXR[s.INC]);
    EXPECT_GT(s.UXR[s.INC], 0.0);
  }
}

TEST(Rates, NoUptakeAtTheMinimumConcentration) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.SWA = 1;
    s.CMIN = s.XLC[s.INC];
    Rates(s, path);
    EXPECT_EQ(0.0, s.UXR[s.INC]) << PathName(path);
    EXPECT_EQ(0.0, s.EXR[0]) << PathName(path);
  }
}

TEST(Rates, SupplyAndReleaseDeliverTheUptake) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.SWA = 1;
    s.SWB = 1;
    Rates(s, path);
    EXPECT_EQ(s.UXR[s.INC], s.EXR[0]);
    double released = 0.0;
    for (int k = 1; k <= s.INC; ++k) released += s.OXR[k];
    EXPECT_NEAR(s.UXR[s.INC], released, 1e-15 * s.UXR[s.INC] * s.INC) << PathName(path);
  }
}

TEST(Rates, ExchangeKeepsTheRatioOfThePhases) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    for (int n = 0; n < 50; ++n) Pass(s, path);
    for (int k = 1; k <= s.INC; ++k) {
      EXPECT_NEAR(s.B * (s.VOLSOL[k] / s.VOLLIQ[k]), s.XS[k] / s.XL[k], 1e-9)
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
    s.SWA = 1;
    Pass(s, path);
    const double soil = s.XL[1] + s.XS[1];
    const double root = s.XR[2];
    Pass(s, path);
    EXPECT_GT(s.UXA[1], 0.0);
    EXPECT_NEAR(soil, s.XL[1] + s.XS[1], 1e-15 * soil) << PathName(path);
    EXPECT_EQ(root + s.UXA[1], s.XR[2]) << PathName(path);
    EXPECT_EQ(s.EXA[0], s.UXA[1]) << PathName(path);
  }
}

TEST(Balance, ClosedSoilKeepsItsSoluteOverALongRun) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    Pass(s, path);
    const double start = s.TOTALL;
    double largest_a = 0.0;
    double largest_b = 0.0;
    while (s.finish == 0) {
      Pass(s, path);
      largest_a = std::max(largest_a, std::fabs(s.RATIOA));
      largest_b = std::max(largest_b, std::fabs(s.RATIOB));
    }
    EXPECT_GT(s.ICOUNT, 800);
    EXPECT_NEAR(start, s.TOTALL, 1e-13 * start * s.ICOUNT);
    EXPECT_LT(largest_a, 1e-14);
    EXPECT_LT(largest_b, 1e-18);
    EXPECT_GT(s.TOTRT, 0.0);
  }
}

TEST(Balance, FirstPassMovesNothing) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    const std::vector<double> xl = s.XL;
    Pass(s, path);
    EXPECT_EQ(xl, s.XL);
    EXPECT_EQ(0.0, s.TOTTR);
    EXPECT_EQ(0.0, s.RATIOB);
  }
}

// A single layer fed from outside with what the root takes up: its liquid's
// rate sum is twice the uptake, and a bound of 75 s of it takes three
// reductions of the step.
TEST(TimeStep, ThreeReductions) {
  for (const Path path : Paths()) {
    ModelState s = Soil(1);
    s.SWA = 1;
    s.FTD = 0.1;
    Rates(s, path);
    s.XL[1] = (75.0 * (2.0 * s.UXR[1])) / s.FTD;
    const FirstStepTest first = Rates(s, path);
    ChooseStep(s, path, first);
    EXPECT_EQ(2.0 * s.UXR[1], s.SUMLIQ[1]) << PathName(path);
    EXPECT_EQ(0.9 * (0.9 * (0.9 * 100.0)), s.DELT) << PathName(path);
  }
}

TEST(TimeStep, ComfortableBoundsTakeTheLargestStepAndPrintOnTheHour) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.FTD = 1e6;
    std::vector<double> print_times;
    while (s.finish == 0) {
      const double time = s.TIME;
      if (Pass(s, path, false)) print_times.push_back(time);
      ASSERT_EQ(100.0, s.DELT);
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
    s.PRDEL = 1.0;
    s.FINSEC = 1000.0;
    int passes = 0;
    int due = 0;
    while (s.finish == 0) {
      ++passes;
      due += Pass(s, path) ? 1 : 0;
    }
    EXPECT_EQ(passes, due);
  }
}

TEST(TimeStep, ZeroFinalTimeEndsAfterOnePass) {
  for (const Path path : Paths()) {
    ModelState s = Soil();
    s.FINSEC = 0.0;
    EXPECT_TRUE(Pass(s, path));
    EXPECT_EQ(1, s.finish);
  }
}

// The run failure's message, or "" when the call ends normally.
template <typename Call>
std::string FailureOf(Call call) {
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
    s.XL[3] = -1.0;
    const FirstStepTest first = Rates(s, path);
    EXPECT_THAT(FailureOf([&] { ChooseStep(s, path, first); }),
                ::testing::HasSubstr("XL of layer 3"));
  }
}

TEST(TimeStep, ClockThatStandsStillEndsTheRun) {
  for (const Path path : Paths()) {
    ModelState s = PotassiumSoil();
    s.DELTA = 0.0;
    BuildStart(s);
    EXPECT_THAT(FailureOf([&] { Pass(s, path); }), ::testing::HasSubstr("clock does not advance"));
  }
}

}  // namespace
}  // namespace quilar
