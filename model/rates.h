#pragma once
// Rates of transport and uptake (amount per second) from the current pools:
// diffusion and mass flow across the faces, uptake at the root surface, supply
// across the outer boundary, release, and the exchange between the phases.

#include "model/kernel_variants.h"
#include "model/model_state.h"
#include "model/step_bound.h"

namespace quilar {

// Fills DXR, MXR (faces 1..INC-1), UXR(INC), EXR(0), OXR and SXR (layers 1..INC),
// in the checked arithmetic.
void ComputeRates(const ModelParameters& parameters, const Grid& grid, const Pools& pools,
                  Rates& rates);

// The same in the fast arithmetic, with SUMLIQ and SUMSOL of the step choice
// and the test of its first step (ChooseTimeStepAfterSums). A pass that nobody
// sees (model/pass_plan.h) leaves the zeros of OXR as they are.
FirstStepTest ComputeRatesAndSums(const ModelParameters& parameters, const Grid& grid,
                                  const Pools& pools, Rates& rates, StepChoiceMemory& step,
                                  VectorWidth width, bool seen);

}  // namespace quilar
