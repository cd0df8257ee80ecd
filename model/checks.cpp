#include "model/checks.h"

#include <cstdint>

#include "textio/free_form.h"

namespace quilar {
namespace {

void Report(Console& console, const char* test, std::int32_t layer, const Clock& clock) {
  const Item items[] = {Item::Text("ERROR  "), Item::Text(test), Item::Integer(layer),
                        Item::Double(clock.TIMED), Item::Double(clock.DELT)};
  FreeFormWrite(console, items);
}

// Whether any tested pool is below zero: one scan over the layers without a
// branch per value, since a healthy run has none.
QUILAR_KERNEL_PART bool AnyBelowZero(const ModelParameters& p, const Pools& pools) {
  const double* __restrict const xe = pools.XE.data();
  const double* __restrict const xl = pools.XL.data();
  const double* __restrict const xs = pools.XS.data();
  const double* __restrict const xo = pools.XO.data();
  const double* __restrict const xr = pools.XR.data();
  std::uint64_t below = 0;  // all ones where a value is below zero
  QUILAR_INDEPENDENT_LAYERS
  for (int l = 1; l <= p.INC; ++l) {
    below |= LaneMask(xe[l] < 0.0) | LaneMask(xl[l] < 0.0) | LaneMask(xs[l] < 0.0) |
             LaneMask(xo[l] < 0.0) | LaneMask(xr[l + 1] < 0.0);
  }
  return below != 0;
}

}  // namespace

void CheckPools(const ModelParameters& parameters, const Pools& pools, const Clock& clock,
                Console& console, VectorWidth width) {
  if (InVectors<&AnyBelowZero>(width, parameters, pools)) {
    ReportPoolsBelowZero(parameters, pools, clock, console);
  }
}

void ReportPoolsBelowZero(const ModelParameters& parameters, const Pools& pools, const Clock& clock,
                          Console& console) {
  for (std::int32_t l = 1; l <= parameters.INC; ++l) {
    if (pools.XE[l] < 0.0) Report(console, "XE for L=", l, clock);
    if (pools.XL[l] < 0.0) Report(console, "XL for L=", l, clock);
    if (pools.XS[l] < 0.0) Report(console, "XS for L=", l, clock);
    if (pools.XO[l] < 0.0) Report(console, "XO for L=", l, clock);
    if (pools.XR[l + 1] < 0.0) Report(console, "XR for L=", l, clock);
  }
}

}  // namespace quilar
