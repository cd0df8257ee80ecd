#pragma once
// The explicit state update of one pass: the rates of the previous pass times
// the step DELT chosen at its end move the solute between the pools; then the
// concentrations, the totals and the two balance differences.

#include "model/fault_watch.h"
#include "model/kernel_variants.h"
#include "model/model_state.h"
#include "model/pass_plan.h"

namespace quilar {

// What the update reads and writes.
struct UpdateParts {
  const ModelParameters& parameters;
  const Grid& grid;
  const Rates& rates;
  const Clock& clock;
  StepAmounts& amounts;
  Pools& pools;
};

inline UpdateParts UpdatePartsOf(ModelState& s) {
  return {s.parameters, s.grid, s.rates, s.clock, s.amounts, s.pools};
}

// Amounts of the step, the pools XL, XS, XO, XR(INC+1), and XSC, XLC, in the
// checked arithmetic.
void UpdateState(const UpdateParts& parts);

// TOTALL, TOTSL, TOTRT, TOTTR, RATIOA and RATIOB of the updated pools, in the
// checked arithmetic.
void ComputeTotals(const ModelParameters& parameters, const Pools& pools,
                   const StepAmounts& amounts, Totals& totals);

// The update of a pass of the fast arithmetic (model/pass_plan.h), with what
// it found of the pools it formed against `pool_limit`. The same values as
// UpdateState; a pass that nobody sees leaves out the amounts and quotients
// that no later part reads. A kernel that watches for faults shows `watch` what
// model/fault_watch.h says; one that leaves them to the flags does not touch it.
using FastUpdateKernel = PoolScan (*)(const UpdateParts& parts, double pool_limit,
                                      FaultWatch& watch);

// The kernels of the fast update for a run: of a pass that is seen and of one
// that nobody sees, in one vector width and way of finding faults, for the
// run's release pools. Picked once, before the step loop.
struct FastUpdate {
  FastUpdateKernel seen = nullptr;
  FastUpdateKernel unseen = nullptr;
};

FastUpdate PickFastUpdate(const ModelParameters& parameters, VectorWidth width,
                          FaultFinding finding);

// The totals in the fast arithmetic, without TOTALL, TOTSL and RATIOA unless
// `sums`; with `watch`, shown the totals formed.
void ComputeTotalsFast(const ModelParameters& parameters, const Pools& pools,
                       const StepAmounts& amounts, Totals& totals, bool sums);
void ComputeTotalsFast(const ModelParameters& parameters, const Pools& pools,
                       const StepAmounts& amounts, Totals& totals, bool sums, FaultWatch& watch);

}  // namespace quilar
