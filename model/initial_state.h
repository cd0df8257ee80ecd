#pragma once
// The pools at time 0: liquid and sorbed amounts of every layer, the root, the
// external supply and the release pools, under the switches SWA, SWB, SWD, SWE.

#include "model/model_state.h"

namespace quilar {

// Sets ALPHA, GAMMA, XLC, XSC, XL, XS, XR, XE, XO; rates, amounts and TOTRT to 0.
// The grid must be built. Set in the checked arithmetic: throws ArithmeticFault
// at a fault.
void SetInitialState(const ModelParameters& parameters, const Grid& grid, StartProfile& profile,
                     Pools& pools, Rates& rates, StepAmounts& amounts, Totals& totals);

}  // namespace quilar
