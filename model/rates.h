#pragma once
// Rates of transport and uptake (amount per second) from the current pools:
// diffusion and mass flow across the faces, uptake at the root surface, supply
// across the outer boundary, release, and the exchange between the phases.

#include "model/kernel_variants.h"
#include "model/model_state.h"

namespace quilar {

// Fills DXR, MXR (faces 1..INC-1), UXR(INC), EXR(0), OXR and SXR (layers 1..INC).
void ComputeRates(ModelState& state, Kernels kernels);

}  // namespace quilar
