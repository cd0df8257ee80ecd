#include "model/step_ladder.h"

#include <algorithm>
#include <limits>

#include "model/step_bound.h"

namespace quilar {
namespace {

// Room for every rung of any ladder, reserved at once: from the largest double
// (2^1024) to the smallest (2^-1074), each rung about 0.9 of the one before,
// there are at most 2098 / log2(1 / 0.9) = 13802 of them. Pages of the room
// that a ladder does not reach are never touched.
constexpr std::size_t kMostRungs = 13824;

}  // namespace

void BuildStepLadder(StepLadder& ladder, double delta) {
  ladder = StepLadder{};
  if (!(delta > 0.0 && delta <= std::numeric_limits<double>::max())) return;
  ladder.largest_sum = LargestRateSum(delta);
  ladder.rungs.reserve(kMostRungs);
  ladder.rungs.push_back(delta);
  for (;;) {
    const double next = Reduced(ladder.rungs.back());
    if (next == ladder.rungs.back()) return;
    ladder.rungs.push_back(next);
  }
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
