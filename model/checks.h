#pragma once
// Reports of pools below zero. A report is a console line only: the run goes on.

#include "model/model_state.h"

namespace quilar {

// For every layer L tests XE(L), XL(L), XS(L), XO(L) and XR(L+1), in this order,
// and writes one "ERROR  " line for each value below zero.
void CheckPools(const ModelState& state);

}  // namespace quilar
