#pragma once
// Reports of pools below zero. A report is a console line only: the run goes on.

#include <cstdint>

#include "model/kernel_variants.h"
#include "model/model_state.h"
#include "textio/console.h"

namespace quilar {

// The "ERROR  " lines of one pass: how many, and the test and layer of the
// first ("XR", 10).
struct PoolReport {
  std::int32_t lines = 0;
  const char* first_pool = nullptr;
  std::int32_t first_layer = 0;
};

// For every layer L tests XE(L), XL(L), XS(L), XO(L) and XR(L+1), in this order,
// and writes one "ERROR  " line for each value below zero, with TIMED and DELT. Comparisons only,
// which raise nothing on the finite values of a run: the same in both
// arithmetics, in the vectors of `width`.
PoolReport CheckPools(const ModelParameters& parameters, const Pools& pools, const Clock& clock,
                      Console& console, VectorWidth width);

// The lines of CheckPools, for a pass that has found some pool below zero.
PoolReport ReportPoolsBelowZero(const ModelParameters& parameters, const Pools& pools,
                                const Clock& clock, Console& console);

}  // namespace quilar
