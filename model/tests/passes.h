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

#include "model/model_state.h"
#include "model/pass_plan.h"
#include "model/rates.h"
#include "model/state_update.h"
#include "model/time_step.h"

namespace quilar {

// The checked arithmetic, and the fast one in each vector width.
enum class Path { kChecked, kPortable, kWide };

inline std::vector<Path> Paths() {
  std::vector<Path> paths = {Path::kChecked, Path::kPortable};
  if (WideKernelsAvailable()) paths.push_back(Path::kWide);
  return paths;
}

inline std::vector<Path> FastPaths() {
  std::vector<Path> paths = {Path::kPortable};
  if (WideKernelsAvailable()) paths.push_back(Path::kWide);
  return paths;
}

inline VectorWidth WidthOf(Path path) {
  return path == Path::kWide ? VectorWidth::kWide : VectorWidth::kPortable;
}

inline const char* PathName(Path path) {
  return path == Path::kChecked ? "checked" : path == Path::kPortable ? "portable" : "wide";
}

// The rates of the pass, and for the fast arithmetic the step choice's sums
// with them; returns the test of the first step for ChooseStep.
inline FirstStepTest Rates(ModelState& s, Path path) {
  if (path == Path::kChecked) {
    ComputeRates(s);
    return {};
  }
  return ComputeRatesAndSums(s, WidthOf(path), true);
}

// The step choice after Rates.
inline void ChooseStep(ModelState& s, Path path, const FirstStepTest& first) {
  if (path == Path::kChecked) {
    ChooseTimeStep(s);
  } else {
    ChooseTimeStepAfterSums(s, WidthOf(path), first);
  }
}

// One pass of the step loop; returns whether it was a print time. The fast
// arithmetic forms everything where `seen`, as on a print time.
inline bool Pass(ModelState& s, Path path, bool seen = true) {
  s.ICOUNT += 1;
  if (path == Path::kChecked) {
    UpdateState(s);
    ComputeTotals(s);
    ComputeRates(s);
    DecidePrintTime(s);
    const bool due = s.output_due == 1;
    ChooseTimeStep(s);
    AdvanceClock(s);
    return due;
  }
  const VectorWidth width = WidthOf(path);
  DecidePrintTimeFast(s);
  const bool due = s.output_due == 1;
  const PoolScan scan = UpdateStateFast(s, width, seen, LimitsOfPasses(s).pool_limit);
  ComputeTotalsFast(s, seen || scan.beyond_limit != 0);
  const FirstStepTest first = ComputeRatesAndSums(s, width, seen);
  ChooseTimeStepAfterSums(s, width, first);
  AdvanceClockFast(s);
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
  const int inc = expected.INC;
  scalar("TIME", expected.TIME, actual.TIME);
  scalar("TIMED", expected.TIMED, actual.TIMED);
  scalar("DELT", expected.DELT, actual.DELT);
  scalar("TOTRT", expected.TOTRT, actual.TOTRT);
  scalar("TOTTR", expected.TOTTR, actual.TOTTR);
  scalar("RATIOB", expected.RATIOB, actual.RATIOB);
  EXPECT_EQ(expected.finish, actual.finish) << where;
  EXPECT_EQ(expected.output_due, actual.output_due) << where;
  array("XL", expected.XL, actual.XL, 1, inc);
  array("XS", expected.XS, actual.XS, 1, inc);
  array("XO", expected.XO, actual.XO, 1, inc);
  array("XR", expected.XR, actual.XR, 2, inc + 1);
  array("XLC", expected.XLC, actual.XLC, 1, inc);
  array("DXR", expected.DXR, actual.DXR, 1, inc - 1);
  array("MXR", expected.MXR, actual.MXR, 1, inc - 1);
  array("UXR", expected.UXR, actual.UXR, inc, inc);
  array("EXR", expected.EXR, actual.EXR, 0, 0);
  array("OXR", expected.OXR, actual.OXR, 1, inc);
  array("SXR", expected.SXR, actual.SXR, 1, inc);
  array("SUMLIQ", expected.SUMLIQ, actual.SUMLIQ, 1, inc);
  array("SUMSOL", expected.SUMSOL, actual.SUMSOL, 1, inc);
  if (!everything) return;
  scalar("TOTALL", expected.TOTALL, actual.TOTALL);
  scalar("TOTSL", expected.TOTSL, actual.TOTSL);
  scalar("RATIOA", expected.RATIOA, actual.RATIOA);
  array("XSC", expected.XSC, actual.XSC, 1, inc);
  array("EXA", expected.EXA, actual.EXA, 0, inc - 1);
  array("DXA", expected.DXA, actual.DXA, 1, inc);
  array("MXA", expected.MXA, actual.MXA, 1, inc);
  array("UXA", expected.UXA, actual.UXA, 1, inc);
  array("OXA", expected.OXA, actual.OXA, 1, inc);
  array("SXA", expected.SXA, actual.SXA, 1, inc);
}

}  // namespace quilar
