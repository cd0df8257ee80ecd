#pragma once
// The explicit state update of one pass: the rates of the previous pass times
// the step DELT chosen at its end move the solute between the pools; then the
// concentrations, the totals and the two balance differences.

#include "model/kernel_variants.h"
#include "model/model_state.h"

namespace quilar {

// Amounts of the step, the pools XL, XS, XO, XR(INC+1), and XSC, XLC.
void UpdateState(ModelState& state, Kernels kernels);

// TOTALL, TOTSL, TOTRT, TOTTR, RATIOA and RATIOB of the updated pools.
void ComputeTotals(ModelState& state, Kernels kernels);

}  // namespace quilar
