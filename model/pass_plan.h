#pragma once
// What a pass of the fast arithmetic forms. Every pass that is seen forms
// everything, as the checked arithmetic does: a print time, the last pass, and
// every pass of a run that an observer follows. A pass that nobody sees leaves
// out what no later part of the run reads before it is formed again:
//
// - the amounts SXA, OXA, DXA, MXA and UXA of the middle layers and EXA beyond
//   face 0 (the update uses their values, it does not read them back);
// - XSC of the middle layers;
// - TOTALL, TOTSL and RATIOA (TOTRT, TOTTR and RATIOB are formed every pass:
//   RATIOB reads the TOTRT of the pass before);
// - with SWB = 0, the zeros of OXR, which the first pass (a print time) wrote.
//
// Leaving an operation out is exact only where it cannot fault: the checked
// arithmetic forms everything and would stop there, so a fault must raise its
// flag in its own pass. The products left out are of rates that are zero (UXR
// but at INC, EXR but at face 0) with a finite step. The sums of the totals,
// RATIOA and the quotients XSC cannot leave the range of a double while every
// pool lies within the pool limit: the update scans the pools it forms against
// it, and a pass that finds one beyond forms them all.

#include <bit>
#include <cstdint>

#include "model/kernel_variants.h"
#include "model/model_state.h"

namespace quilar {

// The limits of a run's passes, set once before its step loop from what the
// loop does not change: the solid volumes, XE, XR but at INC + 1, and XO
// without release pools (SWB other than 1: OXR is zero).
struct PassLimits {
  // A pool within this in size keeps every partial sum of TOTALL and TOTSL,
  // RATIOA and its XSC well within the range of a double. Below zero where
  // nothing may be left out (a solid volume of zero, XE or XR beyond it).
  double pool_limit = -1.0;
  // Whether XE, XR or an unchanging XO of a layer is below zero.
  bool constant_pools_below_zero = false;
};

PassLimits LimitsOfPasses(const ModelParameters& parameters, const Grid& grid, const Pools& pools);

// What the update saw of the pools it formed: lane masks, nonzero when any pool
// is below zero or beyond the pool limit.
struct PoolScan {
  std::uint64_t below_zero = 0;
  std::uint64_t beyond_limit = 0;

  QUILAR_KERNEL_PART void Add(double pool, double limit) {
    below_zero |= LaneMask(pool < 0.0);
    beyond_limit |= LaneMask(Abs(pool) > limit);
  }
};

// The same scan in fewer operations, for the vector loops of the update: the
// sign bits of the pools OR-ed together, and the largest pool of each layer
// against the limit, which stands for all of them while none is below zero.
// Where a sign bit is set (some pool below zero, or a -0), the update decides
// again pool by pool with a PoolScan.
struct QuickPoolScan {
  std::uint64_t signs = 0;
  std::uint64_t beyond_limit = 0;

  QUILAR_KERNEL_PART void Add(double a, double b, double c, double limit) {
    signs |= std::bit_cast<std::uint64_t>(a) | std::bit_cast<std::uint64_t>(b) |
             std::bit_cast<std::uint64_t>(c);
    const double ab = Larger(a, b);
    beyond_limit |= Beyond(ab, c, limit);
  }
  QUILAR_KERNEL_PART void Add(double a, double b, double limit) {
    signs |= std::bit_cast<std::uint64_t>(a) | std::bit_cast<std::uint64_t>(b);
    beyond_limit |= Beyond(a, b, limit);
  }
  bool SignSet() const { return (signs >> 63) != 0; }

 private:
  QUILAR_KERNEL_PART static double Larger(double a, double b) { return a > b ? a : b; }
  // Whether the larger of a and b lies beyond the limit: by the maximum, one
  // vector instruction on x86-64; where a vector select costs more than a
  // comparison (WebAssembly), by both comparisons.
  QUILAR_KERNEL_PART static std::uint64_t Beyond(double a, double b, double limit) {
#if defined(__wasm__)
    return LaneMask(a > limit) | LaneMask(b > limit);
#else
    return LaneMask(Larger(a, b) > limit);
#endif
  }
};

}  // namespace quilar
