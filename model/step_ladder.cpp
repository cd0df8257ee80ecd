#include "model/step_ladder.h"

#include <algorithm>
#include <limits>

#include "model/rate_sums.h"

namespace quilar {

void BuildStepLadder(StepLadder& ladder, double delta) {
  ladder = StepLadder{};
  if (!(delta > 0.0 && delta <= std::numeric_limits<double>::max())) return;
  ladder.largest_sum = LargestRateSum(delta);
  ladder.rungs.push_back(delta);
  for (;;) {
    const double next = kReduction * ladder.rungs.back();
    if (next == ladder.rungs.back()) return;
    ladder.rungs.push_back(next);
  }
}

int GuessRung(const StepLadder& ladder) {
  const int* f = ladder.found;
  return f[0] != f[1] && f[0] == f[2] ? f[1] : f[0];
}

void RememberRung(StepLadder& ladder, int rung) {
  ladder.found[2] = ladder.found[1];
  ladder.found[1] = ladder.found[0];
  ladder.found[0] = rung;
}

int KnownBinding(const StepLadder& ladder, int rung) {
  for (const StepLadder::Binding& b : ladder.bindings) {
    if (b.rung == rung) return b.bound;
  }
  return 0;
}

void RememberBinding(StepLadder& ladder, int rung, int bound) {
  if (ladder.bindings[0].rung != rung) ladder.bindings[1] = ladder.bindings[0];
  ladder.bindings[0] = {rung, bound};
}

}  // namespace quilar
