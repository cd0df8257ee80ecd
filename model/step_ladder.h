#pragma once
// The steps that the step choice can take: DELTA reduced n times by the factor
// 0.9, each rung formed from the one before by the same reduction as the
// repeated one (model/step_bound.h), so rung n is exactly the step that n reductions give. The
// ladder ends at the rung that a further reduction no longer changes (a
// subnormal step); a bound that this rung misses cannot be met. It is built
// whole before the step loop and belongs to the run (StepChoiceMemory::ladder).

#include <vector>

namespace quilar {

struct StepLadder {
  std::vector<double> rungs;  // rungs[n]: DELTA reduced n times; empty without a ladder
  // The largest rate sum whose product with any rung is far from overflow
  // (model/step_bound.h).
  double largest_sum = 0.0;
  // Where the next step choice starts looking: the rungs of the last three step
  // choices, latest first, and for the last two rungs found, the bound that the
  // rung below missed (numbered in the order of the reduction, 0 when unknown).
  int found[3] = {0, 0, 0};
  struct Binding {
    int rung = -1;
    int bound = 0;
  };
  Binding bindings[2];
};

// The whole ladder of `delta`; none (no rungs) unless delta is positive and
// finite, for which the step choice goes down one multiplication at a time.
void BuildStepLadder(StepLadder& ladder, double delta);

// The rung to test first: the last one found, or, where the step swings
// between two rungs from pass to pass, the one before it.
inline int GuessRung(const StepLadder& ladder) {
  const int* f = ladder.found;
  return f[0] != f[1] && f[0] == f[2] ? f[1] : f[0];
}
inline void RememberRung(StepLadder& ladder, int rung) {
  ladder.found[2] = ladder.found[1];
  ladder.found[1] = ladder.found[0];
  ladder.found[0] = rung;
}

// The bound that the rung below `rung` missed when `rung` was found, 0 when not
// known; and its record, which displaces the older of the two.
int KnownBinding(const StepLadder& ladder, int rung);
void RememberBinding(StepLadder& ladder, int rung, int bound);

inline int LastRung(const StepLadder& ladder) { return static_cast<int>(ladder.rungs.size()) - 1; }

// The first rung above `missed` (-1, or a rung known to miss) at which `meets`
// holds, for a `meets` that once true stays true down the ladder. Starts at
// `guess` (> missed, at most the last rung), gallops in doubling strides
// towards the answer, then halves the last stride. -1 when not even the last
// rung meets it.
template <typename Meets>
int FirstRung(const StepLadder& ladder, int missed, int guess, Meets meets) {
  const int last = LastRung(ladder);
  int lo = missed;  // misses (or -1: nothing below rung 0)
  int hi = -1;      // meets
  if (meets(guess)) {
    hi = guess;
    for (int stride = 1; hi - 1 > lo; stride *= 2) {
      const int probe = hi - stride > lo ? hi - stride : lo + 1;
      if (!meets(probe)) {
        lo = probe;
        break;
      }
      hi = probe;
    }
  } else {
    lo = guess;
    for (int stride = 1;; stride *= 2) {
      const int probe = lo + stride;
      if (probe > last) {
        if (last == lo || !meets(last)) return -1;
        hi = last;
        break;
      }
      if (meets(probe)) {
        hi = probe;
        break;
      }
      lo = probe;
    }
  }
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (meets(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

}  // namespace quilar
