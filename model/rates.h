#pragma once
// Rates of transport and uptake (amount per second) from the current pools:
// diffusion and mass flow across the faces, uptake at the root surface, supply
// across the outer boundary, release, and the exchange between the phases.

#include "model/fault_watch.h"
#include "model/kernel_variants.h"
#include "model/model_state.h"
#include "model/step_bound.h"

namespace quilar {

// What the rates read and write: with the fast arithmetic, SUMLIQ and SUMSOL
// of the step choice too.
struct RatesParts {
  const ModelParameters& parameters;
  const Grid& grid;
  const Pools& pools;
  Rates& rates;
  StepChoiceMemory& step_choice;
};

inline RatesParts RatesPartsOf(ModelState& s) {
  return {s.parameters, s.grid, s.pools, s.rates, s.step_choice};
}

// Fills DXR, MXR (faces 1..INC-1), UXR(INC), EXR(0), OXR and SXR (layers 1..INC),
// in the checked arithmetic.
void ComputeRates(const ModelParameters& parameters, const Grid& grid, const Pools& pools,
                  Rates& rates);

// The rates of a pass in the fast arithmetic, with SUMLIQ and SUMSOL of the
// step choice and, where the step choice makes one (FirstStepTest), the test
// of its first step, made in `first_step`. A pass that nobody sees
// (model/pass_plan.h) leaves the zeros of OXR as they are. A kernel that
// watches for faults shows `watch` what model/fault_watch.h says.
using FastRatesKernel = void (*)(const RatesParts& parts, BoundTest& first_step, FaultWatch& watch);

// The kernels of the fast rates for a run: of a pass that is seen and of one
// that nobody sees, in one vector width and way of finding faults, for the
// run's release pools and step choice. Picked once, before the step loop.
struct FastRates {
  FastRatesKernel seen = nullptr;
  FastRatesKernel unseen = nullptr;
  bool tests_first_step = false;  // FirstStepTest::made in every pass
};

FastRates PickFastRates(const ModelParameters& parameters, const StepChoiceMemory& step_choice,
                        VectorWidth width, FaultFinding finding);

// The rates of a pass by the kernels picked, with the test of the step
// choice's first step (ChooseTimeStepAfterSums).
inline FirstStepTest ComputeRatesAndSums(const FastRates& kernels, const RatesParts& parts,
                                         bool seen, FaultWatch& watch) {
  FirstStepTest first;
  if (kernels.tests_first_step) {
    first.made = true;
    first.test = FirstStepOf(parts.parameters, parts.step_choice);
  }
  (seen ? kernels.seen : kernels.unseen)(parts, first.test, watch);
  return first;
}

}  // namespace quilar
