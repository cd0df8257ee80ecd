#include "model/model_state.h"

namespace quilar {

namespace {

// Room for INC + 2 entries, rounded up to 2 or 3 more than a multiple of 4. The
// vector kernels of the step loop store four layers at a time at full speed only
// where the four lie within one 32-byte block, and each kernel lines up one of
// the arrays it writes; the allocator (glibc) hands out blocks of the request
// plus 8 bytes rounded up to 16, which for these sizes is a multiple of 32, so
// the arrays, allocated one after another, lie alike relative to those blocks
// and the others line up with it.
std::size_t LayerCapacity(std::size_t entries) {
  return entries % 4 < 2 ? (entries | 3) - 1 : entries;
}

}  // namespace

void AllocateLayers(ModelState& state) {
  const auto size = static_cast<std::size_t>(state.INC) + 2;
  for (std::vector<double>* array :
       {&state.VOLLAY, &state.OPPLAY, &state.DISLAY, &state.VOLLIQ, &state.VOLSOL, &state.XL,
        &state.XS,     &state.XO,     &state.XR,     &state.XE,     &state.XLC,    &state.XSC,
        &state.EXR,    &state.DXR,    &state.MXR,    &state.UXR,    &state.OXR,    &state.SXR,
        &state.EXA,    &state.DXA,    &state.MXA,    &state.UXA,    &state.OXA,    &state.SXA,
        &state.SUMLIQ, &state.SUMSOL}) {
    array->reserve(LayerCapacity(size));
    array->assign(size, 0.0);
  }
}

}  // namespace quilar
