/*
 * Sizes the state's per-layer arrays through each part's Arrays() list; an array missing from its
 * list is not sized here.
 */
#include "model/model_state.h"

namespace quilar {
namespace {

template <typename Part>
void Allocate(Part& part, std::size_t size) {
  for (LayerArray* array : part.Arrays()) array->assign(size, 0.0);
}

}  // namespace

void AllocateLayers(ModelState& state) {
  // INC = 10 gives 12 elements, indices 0 to 11: face 0, the layers, the root.
  const auto size = static_cast<std::size_t>(state.parameters.INC) + 2;
  Allocate(state.grid, size);
  Allocate(state.pools, size);
  Allocate(state.rates, size);
  Allocate(state.amounts, size);
  Allocate(state.step_choice, size);
}

}  // namespace quilar
