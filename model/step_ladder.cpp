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
    ladder.last_found = 0;
    ladder.binding = 0;
  }
  return ladder;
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
