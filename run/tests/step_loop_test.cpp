// The step loop in the fast arithmetic against the checked one on states made
// to fault, or to report pools below zero, in a pass that nobody sees: no print
// time, not the last pass, no observer. Such a pass leaves out what nobody
// reads (model/pass_plan.h), and must still fault in the same pass with the same
// report, and write the same console, as the checked arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/fault_flags.h"
#include "run/run_driver.h"

namespace quilar {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// Three layers of about 330 cm3, a closed soil without release pools, a print
// time every 10 h, steps of at most 100 s over half an hour.
constexpr std::string_view kParameters =
    "FILE     loop.out\n"
    "INC      3\n"
    "AGE      0\n"
    "SWA      0\n"
    "SWB      0\n"
    "SWC      7\n"
    "SWD      0\n"
    "SWE      0\n"
    "SWF      1\n"
    "BD       1.3\n"
    "T        0.3\n"
    "CLI      0.05\n"
    "FL       0.3\n"
    "V        1000.0\n"
    "FRAOPT   0.0\n"
    "DL       1.98E-5\n"
    "Kd       5.0\n"
    "UP       1.0E-7\n"
    "R        0.02\n"
    "LI       1.0\n"
    "IMAX     3.0E-7\n"
    "KM       0.015\n"
    "CMIN     0.002\n"
    "DELTA    100.0\n"
    "FTD      0.1\n"
    "PRDELH   10.0\n"
    "FINTIM   0.02\n";

struct LoopOutcome {
  std::optional<RunEnd> end;
  std::string console;
  std::int32_t passes = 0;
};

// The run's start-up, then the state moved on to the end of pass 5, at no
// print time, and changed by `prepare`, then the step loop.
LoopOutcome RunLoop(Arithmetic arithmetic, VectorWidth vectors,
                    const std::function<void(ModelState&)>& prepare) {
  const FloatingPointEnvironment environment;
  LoopOutcome outcome;
  Run run;
  run.console.sink = [&](std::string_view bytes) { outcome.console.append(bytes); };
  const std::string_view bytes = kParameters;
  const std::optional<RunEnd> start = StartUp(run, "Quifile.dat", &bytes);
  EXPECT_FALSE(start.has_value());
  ModelState& s = run.state;
  s.clock.first_pass = 0;
  s.clock.ICOUNT = 5;
  s.clock.DELT = 100.0;
  s.clock.TIME = 500.0;
  prepare(s);
  LoopSettings settings;
  settings.arithmetic = arithmetic;
  settings.vectors = vectors;
  outcome.end = StepLoop(run, settings);
  outcome.passes = s.clock.ICOUNT;
  FinishRun(run);
  return outcome;
}

std::vector<VectorWidth> FastWidths() {
  std::vector<VectorWidth> widths = {VectorWidth::kPortable};
  if (WideKernelsAvailable()) widths.push_back(VectorWidth::kWide);
  return widths;
}

// The fast arithmetic in every width, finding faults by the flags and without
// them, ends as the checked arithmetic does, with the same console; returns the
// checked outcome.
LoopOutcome ExpectSameAsChecked(const std::function<void(ModelState&)>& prepare) {
  const LoopOutcome checked = RunLoop(Arithmetic::kChecked, VectorWidth::kAutomatic, prepare);
  for (const Arithmetic arithmetic : {Arithmetic::kAutomatic, Arithmetic::kWithoutFlags}) {
    for (const VectorWidth width : FastWidths()) {
      const LoopOutcome fast = RunLoop(arithmetic, width, prepare);
      const std::string variant = std::to_string(static_cast<int>(arithmetic)) + " " +
                                  std::to_string(static_cast<int>(width));
      EXPECT_EQ(checked.console, fast.console) << variant;
      EXPECT_EQ(checked.passes, fast.passes) << variant;
      EXPECT_EQ(checked.end.has_value(), fast.end.has_value()) << variant;
      if (checked.end && fast.end) {
        EXPECT_EQ(checked.end->outcome, fast.end->outcome) << variant;
        EXPECT_EQ(checked.end->message, fast.end->message) << variant;
        EXPECT_EQ(checked.end->pass, fast.end->pass) << variant;
        EXPECT_EQ(checked.end->phase, fast.end->phase) << variant;
        EXPECT_EQ(std::string(checked.end->quantity ? checked.end->quantity : ""),
                  std::string(fast.end->quantity ? fast.end->quantity : ""))
            << variant;
        EXPECT_EQ(checked.end->index, fast.end->index) << variant;
      }
    }
  }
  return checked;
}

TEST(FastPasses, TotalsThatOverflowInAPassNobodySeesFaultInThatPass) {
  const LoopOutcome checked = ExpectSameAsChecked([](ModelState& s) {
    // Each pool is a double, their sum up to layer 2 is not.
    s.pools.XL[1] = 0.75 * kLargest;
    s.pools.XL[2] = 0.75 * kLargest;
  });
  ASSERT_TRUE(checked.end.has_value());
  EXPECT_EQ(Outcome::kArithmeticFault, checked.end->outcome);
  EXPECT_EQ(FaultKind::kOverflow, checked.end->fault);
  EXPECT_EQ(6, checked.end->pass);
  EXPECT_EQ(Phase::kTotals, checked.end->phase);
  EXPECT_EQ(2, checked.end->index);
}

// Pools beyond the limit of what may be left out, whose totals are doubles: no
// pass faults until the last, whose record cannot hold them in single
// precision.
TEST(FastPasses, LargePoolsWhoseTotalsStayWithinRangeFaultOnlyInTheLastRecord) {
  const LoopOutcome checked = ExpectSameAsChecked([](ModelState& s) {
    s.pools.XL[1] = 0x1p1001;
    s.pools.XL[2] = 0x1p1001;
    s.pools.XL[3] = 0x1p999;
  });
  ASSERT_TRUE(checked.end.has_value());
  EXPECT_EQ(Phase::kPrintTimeRecord, checked.end->phase);
  EXPECT_EQ(19, checked.end->pass);
}

TEST(FastPasses, SolidConcentrationOverASolidVolumeOfZeroFaultsInThatPass) {
  const LoopOutcome checked = ExpectSameAsChecked([](ModelState& s) { s.grid.VOLSOL[2] = 0.0; });
  ASSERT_TRUE(checked.end.has_value());
  EXPECT_EQ(FaultKind::kDivisionByZero, checked.end->fault);
  EXPECT_EQ(6, checked.end->pass);
  EXPECT_EQ(Phase::kUpdate, checked.end->phase);
  EXPECT_EQ(2, checked.end->index);
}

TEST(FastPasses, SolidConcentrationThatOverflowsFaultsInThatPass) {
  const LoopOutcome checked = ExpectSameAsChecked([](ModelState& s) {
    s.grid.VOLSOL[2] = 1e-300;
    s.pools.XS[2] = 1e10;
  });
  ASSERT_TRUE(checked.end.has_value());
  EXPECT_EQ(FaultKind::kOverflow, checked.end->fault);
  EXPECT_EQ(6, checked.end->pass);
  EXPECT_EQ(Phase::kUpdate, checked.end->phase);
  EXPECT_EQ(2, checked.end->index);
}

TEST(FastPasses, PoolsBelowZeroAreReportedInEveryPass) {
  // The release pools never change without releases; the liquid of the middle
  // layer below zero leaves no step that keeps it within FTD.
  const LoopOutcome release = ExpectSameAsChecked([](ModelState& s) { s.pools.XO[3] = -1.0; });
  EXPECT_FALSE(release.end.has_value());
  EXPECT_NE(std::string::npos, release.console.find("ERROR  XO for L=")) << release.console;
  const LoopOutcome liquid = ExpectSameAsChecked([](ModelState& s) { s.pools.XL[2] = -1.0; });
  ASSERT_TRUE(liquid.end.has_value());
  EXPECT_EQ(Outcome::kRunFailure, liquid.end->outcome);
  EXPECT_NE(std::string::npos, liquid.console.find("ERROR  XL for L=")) << liquid.console;
}

TEST(FastPasses, PoolsOfMinusZeroAreNotBelowZero) {
  const LoopOutcome checked = ExpectSameAsChecked([](ModelState& s) {
    s.pools.XO[1] = -0.0;
    s.pools.XO[2] = -0.0;
    s.pools.XR[4] = -0.0;
  });
  EXPECT_FALSE(checked.end.has_value());
  EXPECT_EQ(std::string::npos, checked.console.find("ERROR")) << checked.console;
}

}  // namespace
}  // namespace quilar
