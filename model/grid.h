#pragma once
// The radial layer grid: the soil cylinder of volume V around a root of radius R
// and length LI, cut into INC concentric layers of equal thickness.

#include "model/model_state.h"

namespace quilar {

// Fills RSOIL, THILAY, VOLLAY, OPPLAY, DISLAY, VOLR, OPPR, VOLLIQ and VOLSOL from
// V, LI, R, INC and T. The per-layer arrays must be allocated. Built once, in
// the checked arithmetic: throws ArithmeticFault at a fault.
void BuildGrid(const ModelParameters& parameters, Grid& grid);

}  // namespace quilar
