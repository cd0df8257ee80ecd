// The step choice of a pass: DELTA reduced by the factor 0.9 as often as the
// most demanding bound needs.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "model/fault_labels.h"
#include "model/layer_balance.h"
#include "model/step_bound.h"
#include "model/step_ladder.h"
#include "model/time_step.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

[[noreturn]] void StepNotFound(const char* pool, int layer, double timed) {
  std::string message = "no time step keeps ";
  message += pool;
  message += " of layer ";
  message += std::to_string(layer);
  message += " within FTD of its content (a pool below zero, or FTD below zero) at TIMED = ";
  AppendDoubleText(message, timed);
  throw RunFailure{std::move(message)};
}

// The rate sums into SUMLIQ and SUMSOL, in the checked arithmetic.
void SumRates(const ModelParameters& p, const Rates& rates, StepChoiceMemory& memory) {
  using Real = Checked;
  const int inc = p.INC;
  const auto r = LayerRates<Real>::Of(rates);
  const auto sumliq = LayerArrays<Real>::Write(memory.SUMLIQ.data());
  const auto sumsol = LayerArrays<Real>::Write(memory.SUMSOL.data());
  const auto sum = [&](int k, Real liquid) {
    sumliq[k] = liquid;
    sumsol[k] = Abs(r.sxr[k]);
  };
  if (inc == 1) {
    AtLayer<Real>(quantity::kSUMLIQ, 1, [&] { sum(1, r.SingleSum(r.sxr[1])); });
    return;
  }
  AtLayer<Real>(quantity::kSUMLIQ, 1, [&] { sum(1, r.OuterSum(r.sxr[1])); });
  ForLayers<Real>(nullptr, 2, inc - 1, quantity::kSUMLIQ,
                  [&](int k) { sum(k, r.MiddleSum(k, r.sxr[k])); });
  AtLayer<Real>(quantity::kSUMLIQ, inc, [&] { sum(inc, r.InnerSum(inc, r.sxr[inc])); });
}

// What the step choice reads, and its memory, which it writes.
struct Choice {
  const ModelParameters& p;
  const Pools& pools;
  StepChoiceMemory& memory;
  double timed;  // TIMED, for the report of a bound that no step meets
};

// The test of one step, layers first to last, with the rate sums already formed.
QUILAR_KERNEL_PART BoundTest TestLayers(const Choice& s, int first, int last, BoundTest test) {
  const double* __restrict const sumliq = s.memory.SUMLIQ.data();
  const double* __restrict const sumsol = s.memory.SUMSOL.data();
  const double* __restrict const xl = s.pools.XL.data();
  const double* __restrict const xs = s.pools.XS.data();
  QUILAR_INDEPENDENT_LAYERS
  for (int k = first; k <= last; ++k) test.Layer(sumliq[k], sumsol[k], xl[k], xs[k]);
  return test;
}

BoundTest TestStep(const Choice& s, int first, int last, double step, double largest,
                   VectorWidth width) {
  return InVectors<&TestLayers>(width, s, first, last, BoundTest{step, s.p.FTD, largest});
}

// Bounds are numbered in the order of the reduction: 2k - 1 the liquid and 2k
// the solid of layer k.
bool BoundMisses(const Choice& s, int bound, double step, double largest) {
  BoundTest test{step, s.p.FTD, largest};
  const int k = (bound + 1) / 2;
  if (bound % 2 == 1) {
    test.Layer(s.memory.SUMLIQ[k], 0.0, s.pools.XL[k], 0.0);
  } else {
    test.Layer(0.0, s.memory.SUMSOL[k], 0.0, s.pools.XS[k]);
  }
  return test.missed != 0;
}

// The first bound in order that the step misses, 0 when it meets them all:
// layers tested sixteen at a time, then bound by bound in the first group that
// has a miss.
int FirstMissedBound(const Choice& s, double step, double largest, VectorWidth width) {
  constexpr int kGroup = 16;
  for (int first = 1; first <= s.p.INC; first += kGroup) {
    const int last = std::min(s.p.INC, first + kGroup - 1);
    if (TestStep(s, first, last, step, largest, width).missed == 0) continue;
    for (int bound = 2 * first - 1; bound <= 2 * last; ++bound) {
      if (BoundMisses(s, bound, step, largest)) return bound;
    }
  }
  return 0;
}

// Whether the rung below `rung` is known to miss a bound: the bound it missed
// when `rung` was found before misses again. One product instead of a sweep.
bool BelowKnownToMiss(const Choice& s, int rung, double largest) {
  const int bound = KnownBinding(s.memory.ladder, rung);
  return bound >= 1 && bound <= 2 * s.p.INC &&
         BoundMisses(s, bound, s.memory.ladder.rungs[static_cast<std::size_t>(rung - 1)], largest);
}

// The reduction one multiplication at a time, bound after bound, for a DELTA
// that is not positive and finite (there is no ladder for it).
template <typename Real>
double ReduceOneAtATime(const Choice& s) {
  Real delt = s.p.DELTA;
  const auto reduce = [&](Real sum, Real bound, const char* pool, int layer) {
    if (!MissesBound(sum, delt, bound)) return;
    do {
      const Real next = Reduced(delt);
      if (next == delt) StepNotFound(pool, layer, s.timed);
      delt = next;
    } while (MissesBound(sum, delt, bound));
  };
  for (int k = 1; k <= s.p.INC; ++k) {
    AtLayer<Real>(quantity::kStepBound, k, [&] {
      reduce(s.memory.SUMLIQ[k], PoolBound<Real>(s.pools.XL[k], s.p.FTD), "XL", k);
      reduce(s.memory.SUMSOL[k], PoolBound<Real>(s.pools.XS[k], s.p.FTD), "XS", k);
    });
  }
  return Value(delt);
}

// The reduction bound after bound in their order, each bound that the current
// step misses looked up on the ladder. Forms every product and bound that the
// reduction one multiplication at a time forms, in the same order but for the
// steps it only passes through, which give smaller products: an overflow or a
// bound that no step meets ends the run at the same place.
template <typename Real>
double StepBoundByBound(const Choice& s) {
  const StepLadder& ladder = s.memory.ladder;
  int rung = 0;
  Real delt = s.p.DELTA;
  const auto meet = [&](Real sum, Real bound, const char* pool, int layer) {
    if (!MissesBound(sum, delt, bound)) return;
    rung = rung + 1 <= LastRung(ladder)
               ? FirstRung(ladder, rung, rung + 1,
                           [&](int n) { return !MissesBound(sum, Real(ladder.rungs[n]), bound); })
               : -1;
    if (rung < 0) StepNotFound(pool, layer, s.timed);
    delt = ladder.rungs[static_cast<std::size_t>(rung)];
  };
  for (int k = 1; k <= s.p.INC; ++k) {
    AtLayer<Real>(quantity::kStepBound, k, [&] {
      meet(s.memory.SUMLIQ[k], PoolBound<Real>(s.pools.XL[k], s.p.FTD), "XL", k);
      meet(s.memory.SUMSOL[k], PoolBound<Real>(s.pools.XS[k], s.p.FTD), "XS", k);
    });
  }
  return Value(delt);
}

// The steps of the choice on the ladder, for the fast arithmetic. The reduction
// ends on the first rung that meets every bound (a rung that meets them all has
// at least as many reductions as each bound needs), so that rung can be found
// by testing all bounds at once.
struct LadderSearch {
  const Choice& s;
  double largest;  // see BoundTest
  VectorWidth width;
  int confirmed = -1;  // a rung whose rung below is known to miss, tested this pass

  bool BelowMisses(int rung) {
    if (rung == confirmed) return true;
    if (!BelowKnownToMiss(s, rung, largest)) return false;
    confirmed = rung;
    return true;
  }

  // Every bound at once on rung n.
  bool MeetsAll(int n) const {
    return TestStep(s, 1, s.p.INC, s.memory.ladder.rungs[static_cast<std::size_t>(n)], largest,
                    width)
               .missed == 0;
  }

  // The step seldom leaves the rung it took before (or, swinging between two
  // rungs, the one of the pass before that), so that rung was tested while the
  // sums were formed. Where it missed a bound, the answer lies further up.
  int Up(int guess) const {
    return guess + 1 <= LastRung(s.memory.ladder)
               ? FirstRung(s.memory.ladder, guess, guess + 1, [&](int n) { return MeetsAll(n); })
               : -1;
  }

  // Where it met every bound, the answer is that rung if the rung below misses
  // one: the bound it missed last time is tested alone, which settles the usual
  // case with one product. Otherwise the answer lies further down: one rung down
  // (as a step that swings between two rungs goes) costs one sweep more, the
  // rest is a search with the whole test.
  int Down(int guess) {
    if (guess == 0 || BelowMisses(guess)) return guess;
    const int below = guess - 1;
    if (MeetsAll(below) && (below == 0 || BelowMisses(below))) return below;
    return FirstRung(s.memory.ladder, -1, below, [&](int n) { return MeetsAll(n); });
  }

  // What the next search needs: the rung found and, unless known, the bound the
  // rung below it missed.
  void Remember(int rung) {
    if (rung > 0 && !BelowMisses(rung)) {
      RememberBinding(s.memory.ladder, rung,
                      FirstMissedBound(s, s.memory.ladder.rungs[static_cast<std::size_t>(rung - 1)],
                                       largest, width));
    }
    RememberRung(s.memory.ladder, rung);
  }
};

// Formed with the ladder, from the same DELTA.
double LargestSum(const Choice& s) { return s.memory.ladder.largest_sum; }

// The bounds taken one by one in the fast arithmetic, or, where the pass finds
// its faults without the flags, in the checked one: its products may fault.
double BoundByBound(const Choice& s, FaultFinding finding) {
  return finding == FaultFinding::kFlags ? StepBoundByBound<double>(s)
                                         : StepBoundByBound<Checked>(s);
}

// Where the test cannot give the reduction's answer without a fault of its own
// (FTD beyond 1 in size, a rate sum so large that its product with DELTA could
// overflow) or where no rung meets every bound, the bounds are taken one by
// one, as the reduction does. `first` holds the test of the guess, made with
// the sums wherever it is needed. The search on the ladder itself cannot
// fault while the sums are finite.
double ChooseOnLadder(const Choice& s, VectorWidth width, FaultFinding finding,
                      const FirstStepTest& first) {
  if (!(Abs(s.p.FTD) <= 1.0)) return BoundByBound(s, finding);
  LadderSearch search{s, LargestSum(s), width};
  const int guess = GuessRung(s.memory.ladder);
  const BoundTest& at_guess = first.test;
  const int rung = at_guess.too_large != 0 ? -1
                   : at_guess.missed != 0  ? search.Up(guess)
                                           : search.Down(guess);
  if (rung < 0) return BoundByBound(s, finding);
  search.Remember(rung);
  return s.memory.ladder.rungs[static_cast<std::size_t>(rung)];
}

}  // namespace

void ChooseTimeStep(const ModelParameters& parameters, const Pools& pools, const Rates& rates,
                    StepChoiceMemory& memory, Clock& clock) {
  SumRates(parameters, rates, memory);
  const Choice choice{parameters, pools, memory, clock.TIMED};
  clock.DELT = memory.ladder.rungs.empty() ? ReduceOneAtATime<Checked>(choice)
                                           : StepBoundByBound<Checked>(choice);
}

void ChooseTimeStepAfterSums(const ModelParameters& parameters, const Pools& pools,
                             StepChoiceMemory& memory, Clock& clock, VectorWidth width,
                             FaultFinding finding, const FirstStepTest& first) {
  const Choice choice{parameters, pools, memory, clock.TIMED};
  if (!memory.ladder.rungs.empty()) {
    clock.DELT = ChooseOnLadder(choice, width, finding, first);
  } else {
    clock.DELT = finding == FaultFinding::kFlags ? ReduceOneAtATime<double>(choice)
                                                 : ReduceOneAtATime<Checked>(choice);
  }
}

}  // namespace quilar
