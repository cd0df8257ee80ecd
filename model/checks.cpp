/*
 * Looks for pools below zero in two stages. CheckPools runs a vector scan that answers only yes or
 * no; on a yes, ReportPoolsBelowZero walks the layers again in order, writes a console line for
 * each value found and counts it in the PoolReport it returns. The pools are only read.
 */
#include "model/checks.h"

#include <cstdint>

#include "textio/free_form.h"

namespace quilar {
namespace {

void Report(Console& console, const char* test, const char* pool, std::int32_t layer,
            const Clock& clock, PoolReport& report) {
  const Item items[] = {Item::Text("ERROR  "), Item::Text(test), Item::Integer(layer),
                        Item::Double(clock.TIMED), Item::Double(clock.DELT)};
  FreeFormWrite(console, items);
  // True for the first line of a report only, so later lines raise the count but keep the first
  // pool and layer.
  if (report.lines++ == 0) {
    report.first_pool = pool;
    report.first_layer = layer;
  }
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
    // The bitwise | evaluates all five comparisons, where || would branch. A NaN compares false
    // and so passes unreported.
    below |= LaneMask(xe[l] < 0.0) | LaneMask(xl[l] < 0.0) | LaneMask(xs[l] < 0.0) |
             LaneMask(xo[l] < 0.0) | LaneMask(xr[l + 1] < 0.0);
  }
  return below != 0;
}

}  // namespace

PoolReport CheckPools(const ModelParameters& parameters, const Pools& pools, const Clock& clock,
                      Console& console, VectorWidth width) {
  if (InVectors<&AnyBelowZero>(width, parameters, pools)) {
    return ReportPoolsBelowZero(parameters, pools, clock, console);
  }
  return {};
}

PoolReport ReportPoolsBelowZero(const ModelParameters& parameters, const Pools& pools,
                                const Clock& clock, Console& console) {
  PoolReport report;
  for (std::int32_t l = 1; l <= parameters.INC; ++l) {
    if (pools.XE[l] < 0.0) Report(console, "XE for L=", "XE", l, clock, report);
    if (pools.XL[l] < 0.0) Report(console, "XL for L=", "XL", l, clock, report);
    if (pools.XS[l] < 0.0) Report(console, "XS for L=", "XS", l, clock, report);
    if (pools.XO[l] < 0.0) Report(console, "XO for L=", "XO", l, clock, report);
    // The line names the layer, not the index into XR: with INC = 10, a negative XR[11] is
    // reported as layer 10.
    if (pools.XR[l + 1] < 0.0) Report(console, "XR for L=", "XR", l, clock, report);
  }
  return report;
}

}  // namespace quilar
