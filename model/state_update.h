#pragma once
// The explicit state update of one pass: the rates of the previous pass times
// the step DELT chosen at its end move the solute between the pools; then the
// concentrations, the totals and the two balance differences.

#include "model/kernel_variants.h"
#include "model/model_state.h"
#include "model/pass_plan.h"

namespace quilar {

// Amounts of the step, the pools XL, XS, XO, XR(INC+1), and XSC, XLC, in the
// checked arithmetic.
void UpdateState(const ModelParameters& parameters, const Grid& grid, const Rates& rates,
                 const Clock& clock, StepAmounts& amounts, Pools& pools);

// TOTALL, TOTSL, TOTRT, TOTTR, RATIOA and RATIOB of the updated pools, in the
// checked arithmetic.
void ComputeTotals(const ModelParameters& parameters, const Pools& pools,
                   const StepAmounts& amounts, Totals& totals);

// The update of a pass of the fast arithmetic (model/pass_plan.h), of a pass
// that is seen or of one that nobody sees, with what it found of the pools it
// formed against `pool_limit`. The same values as UpdateState; a pass that
// nobody sees leaves out the amounts and quotients that no later part reads.
PoolScan UpdateStateFast(const ModelParameters& parameters, const Grid& grid, const Rates& rates,
                         const Clock& clock, StepAmounts& amounts, Pools& pools, VectorWidth width,
                         bool seen, double pool_limit);

// The totals in the fast arithmetic, without TOTALL, TOTSL and RATIOA unless
// `sums`.
void ComputeTotalsFast(const ModelParameters& parameters, const Pools& pools,
                       const StepAmounts& amounts, Totals& totals, bool sums);

}  // namespace quilar
