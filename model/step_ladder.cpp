#include "model/step_ladder.h"

#include <bit>
#include <cstdint>

namespace quilar {
namespace {

constexpr double kReduction = 0.9;

}  // namespace

StepLadder& LadderFor(double delta) {
  thread_local StepLadder ladder;
  if (ladder.rungs.empty() ||
      std::bit_cast<std::uint64_t>(ladder.delta) != std::bit_cast<std::uint64_t>(delta)) {
    ladder.delta = delta;
    ladder.rungs.assign(1, delta);
    ladder.complete = false;
    ladder.found[0] = ladder.found[1] = ladder.found[2] = 0;
    ladder.bindings[0] = ladder.bindings[1] = StepLadder::Binding{};
  }
  return ladder;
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

bool HasRung(StepLadder& ladder, int n) {
  auto& rungs = ladder.rungs;
  while (static_cast<int>(rungs.size()) <= n && !ladder.complete) {
    const double next = kReduction * rungs.back();
    if (next == rungs.back()) {
      ladder.complete = true;
    } else {
      rungs.push_back(next);
    }
  }
  return n < static_cast<int>(rungs.size());
}

}  // namespace quilar
