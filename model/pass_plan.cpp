#include "model/pass_plan.h"

#include <algorithm>
#include <cmath>

namespace quilar {
namespace {

// INC <= 10000 layers of five pools within 2^1000 each sum to less than 2^1017
// in every order and rounding: TOTALL, TOTSL and RATIOA stay far from overflow.
constexpr double kPoolLimit = 0x1p1000;
// Below this solid volume, the pool limit shrinks so that XSC stays within
// 2^1022.
constexpr double kSmallVolume = 0x1p-22;

}  // namespace

PassLimits LimitsOfPasses(const ModelParameters& p, const Grid& grid, const Pools& pools) {
  PassLimits limits;
  double limit = kPoolLimit;
  for (int k = 1; k <= p.INC; ++k) {
    // Quiet comparisons: nothing here may raise a flag of the run.
    const double volume = std::fabs(grid.VOLSOL[k]);
    if (std::isgreaterequal(volume, kSmallVolume)) continue;
    limit = std::isgreater(volume, 0.0) ? std::min(limit, volume * 0x1p1022) : -1.0;
    if (limit < 0.0) break;
  }
  for (int k = 1; k <= p.INC; ++k) {
    const double xe = pools.XE[k - 1];
    const double xr = pools.XR[k + 1];
    if (!std::islessequal(std::fabs(xe), kPoolLimit) ||
        (k < p.INC && !std::islessequal(std::fabs(xr), kPoolLimit))) {
      limit = -1.0;
    }
    if (std::isless(pools.XE[k], 0.0) || (k < p.INC && std::isless(xr, 0.0))) {
      limits.constant_pools_below_zero = true;
    }
    if (p.SWB != 1) {
      const double xo = pools.XO[k];
      if (!std::islessequal(std::fabs(xo), kPoolLimit)) limit = -1.0;
      if (std::isless(xo, 0.0)) limits.constant_pools_below_zero = true;
    }
  }
  limits.pool_limit = limit;
  return limits;
}

}  // namespace quilar
