/*
 * Gives every per-layer array the length INC + 2, so that index 0 and the root's index INC + 1
 * exist: INC = 3 gives indices 0 to 4.
 */
#include "model/model_state.h"

namespace quilar {

void AllocateLayers(ModelState& state) {
  const auto size = static_cast<std::size_t>(state.INC) + 2;
  for (LayerArray* array :
       {&state.VOLLAY, &state.OPPLAY, &state.DISLAY, &state.VOLLIQ, &state.VOLSOL, &state.XL,
        &state.XS,     &state.XO,     &state.XR,     &state.XE,     &state.XLC,    &state.XSC,
        &state.EXR,    &state.DXR,    &state.MXR,    &state.UXR,    &state.OXR,    &state.SXR,
        &state.EXA,    &state.DXA,    &state.MXA,    &state.UXA,    &state.OXA,    &state.SXA,
        &state.SUMLIQ, &state.SUMSOL}) {
    // Also overwrites values from an earlier sizing.
    array->assign(size, 0.0);
  }
}

}  // namespace quilar
