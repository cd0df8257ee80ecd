// The step choice of a pass: DELTA reduced by the factor 0.9 as often as the
// most demanding bound needs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "model/arithmetic_fault.h"
#include "model/step_ladder.h"
#include "model/time_step.h"
#include "model/wide_vectors.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

constexpr double kReduction = 0.9;
// A rate sum up to this over DELTA (over 1 for a DELTA below 1) gives a product
// with any step that is far from overflow.
constexpr double kLargestSumTimesDelta = std::numeric_limits<double>::max() * 0.25;

[[noreturn]] void StepNotFound(const char* pool, int layer, double timed) {
  std::string message = "no time step keeps ";
  message += pool;
  message += " of layer ";
  message += std::to_string(layer);
  message += " within FTD of its content (a pool below zero, or FTD below zero) at TIMED = ";
  AppendDoubleText(message, timed);
  RunFailure(message.c_str());
}

// SUMLIQ of the outermost, a middle and the innermost layer: the rates that the
// next update adds to or takes from XL(k).
QUILAR_KERNEL_PART double OuterSum(double exr0, const double* dxr, const double* mxr,
                                   const double* oxr, const double* sxr) {
  return (((std::fabs(dxr[1]) + std::fabs(mxr[1])) + exr0) + std::fabs(oxr[1])) + std::fabs(sxr[1]);
}
QUILAR_KERNEL_PART double MiddleSum(int k, const double* dxr, const double* mxr, const double* oxr,
                                    const double* sxr) {
  return ((((std::fabs(dxr[k - 1]) + std::fabs(dxr[k])) + std::fabs(mxr[k - 1])) +
           std::fabs(mxr[k])) +
          std::fabs(oxr[k])) +
         std::fabs(sxr[k]);
}
QUILAR_KERNEL_PART double InnerSum(int inc, double uxr, const double* dxr, const double* mxr,
                                   const double* oxr, const double* sxr) {
  return (((std::fabs(dxr[inc - 1]) + std::fabs(mxr[inc - 1])) + uxr) + std::fabs(oxr[inc])) +
         std::fabs(sxr[inc]);
}
// A single layer is both outermost and innermost: supply and uptake, once each.
QUILAR_KERNEL_PART double SingleSum(double exr0, double uxr, const double* oxr, const double* sxr) {
  return ((exr0 + uxr) + std::fabs(oxr[1])) + std::fabs(sxr[1]);
}

// SUMLIQ and SUMSOL for every layer; sum(k, liquid) receives each layer's pair.
template <typename Sum>
QUILAR_KERNEL_PART void ForEachRateSum(int inc, double exr0, double uxr, const double* dxr,
                                       const double* mxr, const double* oxr, const double* sxr,
                                       const double* sumliq, Sum sum) {
  if (inc == 1) {
    sum(1, SingleSum(exr0, uxr, oxr, sxr));
    return;
  }
  sum(1, OuterSum(exr0, dxr, mxr, oxr, sxr));
  ForLayersAligned(sumliq, 2, inc - 1, [&](int k) { sum(k, MiddleSum(k, dxr, mxr, oxr, sxr)); });
  sum(inc, InnerSum(inc, uxr, dxr, mxr, oxr, sxr));
}

// One step tested against every bound: SUMLIQ(k) x step against XL(k) x FTD and
// SUMSOL(k) x step against XS(k) x FTD. A sum above `largest` enters its product
// as `largest`, so that no product can overflow, and is marked too large; the
// test then stands for nothing. It raises no fault.
struct BoundTest {
  double step, ftd, largest;
  std::uint64_t missed = 0, too_large = 0;  // lane masks, nonzero when any

  QUILAR_KERNEL_PART void Layer(double sumliq, double sumsol, double xl, double xs) {
    const double liquid = sumliq < largest ? sumliq : largest;
    const double solid = sumsol < largest ? sumsol : largest;
    missed |= LaneMask(liquid * step > xl * ftd) | LaneMask(solid * step > xs * ftd);
    too_large |= LaneMask(sumliq > largest) | LaneMask(sumsol > largest);
  }
};

QUILAR_WIDE_VECTORS
void SumRates(int inc, double exr0, double uxr, const double* __restrict dxr,
              const double* __restrict mxr, const double* __restrict oxr,
              const double* __restrict sxr, double* __restrict sumliq, double* __restrict sumsol) {
  ForEachRateSum(inc, exr0, uxr, dxr, mxr, oxr, sxr, sumliq, [&](int k, double liquid) {
    sumliq[k] = liquid;
    sumsol[k] = std::fabs(sxr[k]);
  });
}

// The rate sums, and with them the test of one step. A sum that overflows does
// so here as in the sums alone; the test adds no fault.
QUILAR_WIDE_VECTORS
BoundTest SumRatesAndTest(int inc, double exr0, double uxr, BoundTest test,
                          const double* __restrict dxr, const double* __restrict mxr,
                          const double* __restrict oxr, const double* __restrict sxr,
                          const double* __restrict xl, const double* __restrict xs,
                          double* __restrict sumliq, double* __restrict sumsol) {
  ForEachRateSum(inc, exr0, uxr, dxr, mxr, oxr, sxr, sumliq, [&](int k, double liquid) {
    const double solid = std::fabs(sxr[k]);
    sumliq[k] = liquid;
    sumsol[k] = solid;
    test.Layer(liquid, solid, xl[k], xs[k]);
  });
  return test;
}

// The test of one step, layers first to last, with the rate sums already formed.
QUILAR_WIDE_VECTORS
BoundTest TestStep(int first, int last, BoundTest test, const double* __restrict sumliq,
                   const double* __restrict sumsol, const double* __restrict xl,
                   const double* __restrict xs) {
  for (int k = first; k <= last; ++k) test.Layer(sumliq[k], sumsol[k], xl[k], xs[k]);
  return test;
}

BoundTest TestStep(const ModelState& s, int first, int last, double step, double largest) {
  return TestStep(first, last, BoundTest{step, s.FTD, largest}, s.SUMLIQ.data(), s.SUMSOL.data(),
                  s.XL.data(), s.XS.data());
}

// Bounds are numbered in the order of the reduction: 2k - 1 the liquid and 2k
// the solid of layer k.
bool BoundMisses(const ModelState& s, int bound, double step, double largest) {
  BoundTest test{step, s.FTD, largest};
  const int k = (bound + 1) / 2;
  if (bound % 2 == 1) {
    test.Layer(s.SUMLIQ[k], 0.0, s.XL[k], 0.0);
  } else {
    test.Layer(0.0, s.SUMSOL[k], 0.0, s.XS[k]);
  }
  return test.missed != 0;
}

// The first bound in order that the step misses, 0 when it meets them all:
// layers tested sixteen at a time, then bound by bound in the first group that
// has a miss.
int FirstMissedBound(const ModelState& s, double step, double largest) {
  constexpr int kGroup = 16;
  for (int first = 1; first <= s.INC; first += kGroup) {
    const int last = std::min(s.INC, first + kGroup - 1);
    if (TestStep(s, first, last, step, largest).missed == 0) continue;
    for (int bound = 2 * first - 1; bound <= 2 * last; ++bound) {
      if (BoundMisses(s, bound, step, largest)) return bound;
    }
  }
  return 0;
}

// Whether the rung below `rung` is known to miss a bound: the bound it missed
// when `rung` was found before misses again. One product instead of a sweep.
bool BelowKnownToMiss(const ModelState& s, const StepLadder& ladder, int rung, double largest) {
  const int bound = KnownBinding(ladder, rung);
  return bound >= 1 && bound <= 2 * s.INC &&
         BoundMisses(s, bound, ladder.rungs[static_cast<std::size_t>(rung - 1)], largest);
}

// The reduction one multiplication at a time, for a DELTA that is not positive
// and finite.
inline void Reduce(double& delt, double sum, double bound, const char* pool, int layer,
                   double timed) {
  if (!(sum * delt > bound)) return;
  do {
    const double next = kReduction * delt;
    if (next == delt) StepNotFound(pool, layer, timed);
    delt = next;
  } while (delt * sum > bound);
}

// The reduction bound after bound in their order, each bound that the current
// step misses looked up on the ladder. Forms every product and bound that the
// reduction one multiplication at a time forms, in the same order but for the
// steps it only passes through, which give smaller products: an overflow or a
// bound that no step meets ends the run at the same place.
double StepBoundByBound(const ModelState& s, StepLadder& ladder) {
  int rung = 0;
  double delt = s.DELTA;
  auto meet = [&](double sum, double bound, const char* pool, int layer) {
    if (!(sum * delt > bound)) return;
    rung = HasRung(ladder, rung + 1)
               ? FirstRung(ladder, rung, rung + 1,
                           [&](int n) { return !(sum * ladder.rungs[n] > bound); })
               : -1;
    if (rung < 0) StepNotFound(pool, layer, s.TIMED);
    delt = ladder.rungs[static_cast<std::size_t>(rung)];
  };
  for (int k = 1; k <= s.INC; ++k) {
    meet(s.SUMLIQ[k], s.XL[k] * s.FTD, "XL", k);
    meet(s.SUMSOL[k], s.XS[k] * s.FTD, "XS", k);
  }
  return delt;
}

// The reduction ends on the first rung of the ladder that meets every bound (a
// rung that meets them all has at least as many reductions as each bound needs),
// so that rung can be found by testing all bounds at once. The step seldom
// leaves the rung of the previous pass (or, swinging between two rungs, the one
// of the pass before), so that rung is tested while the sums are formed, and the bound that the
// rung below it missed then is tested alone: one sweep over the layers proves the answer in the
// usual case. A step that goes one rung down (as one that swings between two rungs does) costs one
// more sweep; otherwise the ladder is searched with the whole test. Where the test cannot give the
// reduction's answer without a fault of its own (FTD beyond 1 in size, a rate
// sum so large that its product with DELTA could overflow) or where no rung
// meets every bound, the bounds are taken one by one, as the reduction does.
void ChooseOnLadder(ModelState& s) {
  const int inc = s.INC;
  const double exr0 = std::fabs(s.EXR[0]);
  const double uxr = std::fabs(s.UXR[inc]);
  StepLadder& ladder = LadderFor(s.DELTA);
  if (!(std::fabs(s.FTD) <= 1.0)) {
    SumRates(inc, exr0, uxr, s.DXR.data(), s.MXR.data(), s.OXR.data(), s.SXR.data(),
             s.SUMLIQ.data(), s.SUMSOL.data());
    s.DELT = StepBoundByBound(s, ladder);
    return;
  }
  const double largest = kLargestSumTimesDelta / std::max(s.DELTA, 1.0);
  const auto& rungs = ladder.rungs;
  const int guess = GuessRung(ladder);
  const BoundTest at_guess = SumRatesAndTest(
      inc, exr0, uxr, BoundTest{rungs[static_cast<std::size_t>(guess)], s.FTD, largest},
      s.DXR.data(), s.MXR.data(), s.OXR.data(), s.SXR.data(), s.XL.data(), s.XS.data(),
      s.SUMLIQ.data(), s.SUMSOL.data());
  if (at_guess.too_large != 0) {
    s.DELT = StepBoundByBound(s, ladder);
    return;
  }
  auto meets_all = [&](int n) {
    return TestStep(s, 1, inc, ladder.rungs[static_cast<std::size_t>(n)], largest).missed == 0;
  };
  int rung = guess;
  if (at_guess.missed != 0) {  // up the ladder
    rung = HasRung(ladder, guess + 1) ? FirstRung(ladder, guess, guess + 1, meets_all) : -1;
  } else if (guess > 0 && !BelowKnownToMiss(s, ladder, guess, largest)) {  // down
    rung = guess - 1;
    if (!(meets_all(rung) && (rung == 0 || BelowKnownToMiss(s, ladder, rung, largest)))) {
      rung = FirstRung(ladder, -1, guess - 1, meets_all);
    }
  }
  if (rung < 0) {
    s.DELT = StepBoundByBound(s, ladder);
    return;
  }
  if (rung > 0 && !BelowKnownToMiss(s, ladder, rung, largest)) {
    RememberBinding(ladder, rung, FirstMissedBound(s, rungs[rung - 1], largest));
  }
  RememberRung(ladder, rung);
  s.DELT = rungs[static_cast<std::size_t>(rung)];
}

}  // namespace

void ChooseTimeStep(ModelState& s) {
  // The ladder needs a positive, finite DELTA (the parameter file gives only
  // finite ones); any other goes down one multiplication at a time.
  if (s.DELTA > 0.0 && s.DELTA <= std::numeric_limits<double>::max()) {
    ChooseOnLadder(s);
    return;
  }
  SumRates(s.INC, std::fabs(s.EXR[0]), std::fabs(s.UXR[s.INC]), s.DXR.data(), s.MXR.data(),
           s.OXR.data(), s.SXR.data(), s.SUMLIQ.data(), s.SUMSOL.data());
  double delt = s.DELTA;
  for (int k = 1; k <= s.INC; ++k) {
    Reduce(delt, s.SUMLIQ[k], s.XL[k] * s.FTD, "XL", k, s.TIMED);
    Reduce(delt, s.SUMSOL[k], s.XS[k] * s.FTD, "XS", k, s.TIMED);
  }
  s.DELT = delt;
}

}  // namespace quilar
