#pragma once
// The bound of the step choice, written once for every kernel that tests it: a
// step keeps a pool within FTD of its content when the pool's rate sum (SUMLIQ
// for XL, SUMSOL for XS) times the step is not above the pool times FTD; a
// step that misses a bound is reduced by the factor 0.9.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "model/checked_number.h"
#include "model/kernel_variants.h"
#include "model/model_state.h"

namespace quilar {

// The factor of one reduction of the step.
inline constexpr double kReduction = 0.9;

// The step once reduced.
template <typename Real>
QUILAR_KERNEL_PART Real Reduced(Real step) {
  return Real(kReduction) * step;
}

// What a pool may move in one step: the pool times FTD.
template <typename Real>
QUILAR_KERNEL_PART Real PoolBound(Real pool, Real ftd) {
  return pool * ftd;
}

// Whether `step` misses the bound of a pool whose rate sum is `sum`.
template <typename Real>
QUILAR_KERNEL_PART bool MissesBound(Real sum, Real step, Real bound) {
  return sum * step > bound;
}

// A rate sum up to this over DELTA (over 1 for a DELTA below 1) gives a product
// with any step that is far from overflow.
inline constexpr double kLargestSumTimesDelta = std::numeric_limits<double>::max() * 0.25;
inline double LargestRateSum(double delta) { return kLargestSumTimesDelta / std::max(delta, 1.0); }

// One step tested against the bounds of many layers at once: SUMLIQ(k) x step
// against XL(k) x FTD and SUMSOL(k) x step against XS(k) x FTD. A sum above
// `largest` enters its product as `largest`, so that no product can overflow,
// and is marked too large; the test then stands for nothing. It raises no
// fault for an FTD within 1 in size. Fast arithmetic only.
struct BoundTest {
  double step, ftd, largest;
  std::uint64_t missed = 0, too_large = 0;  // lane masks, nonzero when any

  QUILAR_KERNEL_PART void Layer(double sumliq, double sumsol, double xl, double xs) {
    Bounds(sumliq, sumsol, xl, xs);
    too_large |= LaneMask(sumliq > largest) | LaneMask(sumsol > largest);
  }
  // The same for a layer's own pair of sums: SUMLIQ ends with the term that is
  // the whole of SUMSOL, and every term is at least zero, so SUMSOL is too
  // large only where SUMLIQ is.
  QUILAR_KERNEL_PART void LayerSums(double sumliq, double sumsol, double xl, double xs) {
    Bounds(sumliq, sumsol, xl, xs);
    too_large |= LaneMask(sumliq > largest);
  }
  // The same with the sums as they are, for a pass that finds its faults
  // without the flags (model/fault_watch.h): a product beyond the largest
  // double raises nothing there, and the test gives the same answer wherever
  // it stands for something (no sum too large, no sum a NaN, which the watch
  // sees).
  QUILAR_KERNEL_PART void LayerSumsAsTheyAre(double sumliq, double sumsol, double xl, double xs) {
    missed |= LaneMask(MissesBound(sumliq, step, PoolBound(xl, ftd))) |
              LaneMask(MissesBound(sumsol, step, PoolBound(xs, ftd)));
    too_large |= LaneMask(sumliq > largest);
  }

 private:
  QUILAR_KERNEL_PART void Bounds(double sumliq, double sumsol, double xl, double xs) {
    const double liquid = sumliq < largest ? sumliq : largest;
    const double solid = sumsol < largest ? sumsol : largest;
    missed |= LaneMask(MissesBound(liquid, step, PoolBound(xl, ftd))) |
              LaneMask(MissesBound(solid, step, PoolBound(xs, ftd)));
  }
};

// The test of the step that the step choice tries first, the rung its last
// choices point to: made with the rate sums in the fast arithmetic wherever the
// step choice would make it (a ladder, an FTD within 1 in size).
struct FirstStepTest {
  bool made = false;
  BoundTest test{0.0, 0.0, 0.0};
};

// Whether the step choice makes that test: the same for every pass of a run.
inline bool TestsFirstStep(const ModelParameters& parameters, const StepChoiceMemory& memory) {
  return !memory.ladder.rungs.empty() && Abs(parameters.FTD) <= 1.0;
}

// The test of the first step, not yet made, where TestsFirstStep.
inline BoundTest FirstStepOf(const ModelParameters& parameters, const StepChoiceMemory& memory) {
  const StepLadder& ladder = memory.ladder;
  return BoundTest{ladder.rungs[static_cast<std::size_t>(GuessRung(ladder))], parameters.FTD,
                   ladder.largest_sum};
}

}  // namespace quilar
