#pragma once
// The two arithmetics of the step loop as the model's tests drive them: a pass
// through the production entries of the checked pass and of the fast one
// (in the order of run/run_driver.cpp, without the console), and the
// comparison of two states bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "model/fault_watch.h"
#include "model/model_state.h"
#include "model/pass_plan.h"
#include "model/rates.h"
#include "model/state_update.h"
#include "model/time_step.h"

namespace quilar {

// The checked arithmetic, the fast one in each vector width finding faults by
// the flags, and the fast one in the widest vectors finding them by its watch
// (model/fault_watch.h).
enum class Path { kChecked, kPortable, kWide, kWatched };

inline std::vector<Path> FastPaths() {
  std::vector<Path> paths = {Path::kPortable};
  if (WideKernelsAvailable()) paths.push_back(Path::kWide);
  paths.push_back(Path::kWatched);
  return paths;
}

inline std::vector<Path> Paths() {
  std::vector<Path> paths = FastPaths();
  paths.insert(paths.begin(), Path::kChecked);
  return paths;
}

inline VectorWidth WidthOf(Path path) {
  if (path == Path::kWatched) return UsedVectorWidth(VectorWidth::kAutomatic);
  return path == Path::kWide ? VectorWidth::kWide : VectorWidth::kPortable;
}

inline FaultFinding FindingOf(Path path) {
  return path == Path::kWatched ? FaultFinding::kWatch : FaultFinding::kFlags;
}

inline const char* PathName(Path path) {
  switch (path) {
    case Path::kChecked:
      return "checked";
    case Path::kPortable:
      return "portable";
    case Path::kWide:
      return "wide";
    case Path::kWatched:
      return "watched";
  }
  return "";
}

// The rates of the pass, and for the fast arithmetic the step choice's sums
// with them; returns the test of the first step for ChooseStep. The fast
// arithmetic's kernels show `watch` what they watch.
inline FirstStepTest FormRates(ModelState& s, Path path, FaultWatch* watch = nullptr) {
  if (path == Path::kChecked) {
    ComputeRates(s.parameters, s.grid, s.pools, s.rates);
    return {};
  }
  FaultWatch unused;
  return ComputeRatesAndSums(
      PickFastRates(s.parameters, s.step_choice, WidthOf(path), FindingOf(path)), RatesPartsOf(s),
      true, watch != nullptr ? *watch : unused);
}

// The step choice after Rates.
inline void ChooseStep(ModelState& s, Path path, const FirstStepTest& first) {
  if (path == Path::kChecked) {
    ChooseTimeStep(s.parameters, s.pools, s.rates, s.step_choice, s.clock);
  } else {
    ChooseTimeStepAfterSums(s.parameters, s.pools, s.step_choice, s.clock, WidthOf(path),
                            FindingOf(path), first);
  }
}

// One pass of the step loop; returns whether it was a print time. The fast
// arithmetic forms everything where `seen`, as on a print time; finding faults
// without the flags, it forms the print-time decision and the clock in the
// checked arithmetic and shows `watch` what its kernels watch.
inline bool Pass(ModelState& s, Path path, bool seen = true, FaultWatch* watch = nullptr) {
  const ModelParameters& p = s.parameters;
  s.clock.ICOUNT += 1;
  if (path == Path::kChecked) {
    UpdateState(UpdatePartsOf(s));
    ComputeTotals(p, s.pools, s.amounts, s.totals);
    ComputeRates(p, s.grid, s.pools, s.rates);
    DecidePrintTime(s.clock);
    const bool due = s.clock.output_due == 1;
    ChooseTimeStep(p, s.pools, s.rates, s.step_choice, s.clock);
    AdvanceClock(s.clock);
    return due;
  }
  const VectorWidth width = WidthOf(path);
  const FaultFinding finding = FindingOf(path);
  const bool watched = finding == FaultFinding::kWatch;
  FaultWatch unused;
  FaultWatch& w = watch != nullptr ? *watch : unused;
  if (watched) {
    DecidePrintTime(s.clock);
  } else {
    DecidePrintTimeFast(s.clock);
  }
  const bool due = s.clock.output_due == 1;
  const double limit = LimitsOfPasses(p, s.grid, s.pools).pool_limit;
  const FastUpdate update = PickFastUpdate(p, width, finding);
  const PoolScan scan = (seen ? update.seen : update.unseen)(UpdatePartsOf(s), limit, w);
  const bool sums = seen || scan.beyond_limit != 0;
  if (watched) {
    ComputeTotalsFast(p, s.pools, s.amounts, s.totals, sums, w);
  } else {
    ComputeTotalsFast(p, s.pools, s.amounts, s.totals, sums);
  }
  const FirstStepTest first = ComputeRatesAndSums(PickFastRates(p, s.step_choice, width, finding),
                                                  RatesPartsOf(s), seen, w);
  ChooseTimeStepAfterSums(p, s.pools, s.step_choice, s.clock, width, finding, first);
  if (watched) {
    AdvanceClock(s.clock);
  } else {
    AdvanceClockFast(s.clock);
  }
  return due;
}

inline bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Every value of `actual` that `expected` holds too, bit for bit; with
// `everything` false, only what a pass that nobody sees forms.
inline void ExpectSameState(const ModelState& expected, const ModelState& actual, bool everything,
                            const std::string& where) {
  const auto scalar = [&](const char* name, double a, double b) {
    EXPECT_TRUE(SameBits(a, b)) << where << ": " << name << " " << a << " against " << b;
  };
  const auto array = [&](const char* name, const LayerArray& a, const LayerArray& b, int first,
                         int last) {
    for (int k = first; k <= last; ++k) {
      const auto i = static_cast<std::size_t>(k);
      EXPECT_TRUE(SameBits(a[i], b[i]))
          << where << ": " << name << "(" << k << ") " << a[i] << " against " << b[i];
    }
  };
  const int inc = expected.parameters.INC;
  scalar("TIME", expected.clock.TIME, actual.clock.TIME);
  scalar("TIMED", expected.clock.TIMED, actual.clock.TIMED);
  scalar("DELT", expected.clock.DELT, actual.clock.DELT);
  scalar("TOTRT", expected.totals.TOTRT, actual.totals.TOTRT);
  scalar("TOTTR", expected.totals.TOTTR, actual.totals.TOTTR);
  scalar("RATIOB", expected.totals.RATIOB, actual.totals.RATIOB);
  EXPECT_EQ(expected.clock.finish, actual.clock.finish) << where;
  EXPECT_EQ(expected.clock.output_due, actual.clock.output_due) << where;
  array("XL", expected.pools.XL, actual.pools.XL, 1, inc);
  array("XS", expected.pools.XS, actual.pools.XS, 1, inc);
  array("XO", expected.pools.XO, actual.pools.XO, 1, inc);
  array("XR", expected.pools.XR, actual.pools.XR, 2, inc + 1);
  array("XLC", expected.pools.XLC, actual.pools.XLC, 1, inc);
  array("DXR", expected.rates.DXR, actual.rates.DXR, 1, inc - 1);
  array("MXR", expected.rates.MXR, actual.rates.MXR, 1, inc - 1);
  array("UXR", expected.rates.UXR, actual.rates.UXR, inc, inc);
  array("EXR", expected.rates.EXR, actual.rates.EXR, 0, 0);
  array("OXR", expected.rates.OXR, actual.rates.OXR, 1, inc);
  array("SXR", expected.rates.SXR, actual.rates.SXR, 1, inc);
  array("SUMLIQ", expected.step_choice.SUMLIQ, actual.step_choice.SUMLIQ, 1, inc);
  array("SUMSOL", expected.step_choice.SUMSOL, actual.step_choice.SUMSOL, 1, inc);
  if (!everything) return;
  scalar("TOTALL", expected.totals.TOTALL, actual.totals.TOTALL);
  scalar("TOTSL", expected.totals.TOTSL, actual.totals.TOTSL);
  scalar("RATIOA", expected.totals.RATIOA, actual.totals.RATIOA);
  array("XSC", expected.pools.XSC, actual.pools.XSC, 1, inc);
  array("EXA", expected.amounts.EXA, actual.amounts.EXA, 0, inc - 1);
  array("DXA", expected.amounts.DXA, actual.amounts.DXA, 1, inc);
  array("MXA", expected.amounts.MXA, actual.amounts.MXA, 1, inc);
  array("UXA", expected.amounts.UXA, actual.amounts.UXA, 1, inc);
  array("OXA", expected.amounts.OXA, actual.amounts.OXA, 1, inc);
  array("SXA", expected.amounts.SXA, actual.amounts.SXA, 1, inc);
}

}  // namespace quilar
