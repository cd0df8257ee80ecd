// The per-layer arrays: element 2 on a 64-byte boundary in every array, in a
// copy of the state too, and values exchanged with std::vector<double>.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/model_state.h"

namespace quilar {
namespace {

bool SecondOnBoundary(const LayerArray& array) {
  return reinterpret_cast<std::uintptr_t>(array.data() + 2) % 64 == 0;
}

TEST(LayerArray, ElementTwoOfEveryArrayLiesOnA64ByteBoundary) {
  for (const int inc : {1, 2, 3, 10, 102, 1001}) {
    ModelState s;
    s.parameters.INC = inc;
    AllocateLayers(s);
    ModelState copy;
    copy = s;
    for (ModelState* state : {&s, &copy}) {
      const auto expect = [&](const auto& arrays) {
        for (const LayerArray* array : arrays) {
          EXPECT_TRUE(SecondOnBoundary(*array)) << inc;
          EXPECT_EQ(static_cast<std::size_t>(inc) + 2, array->size());
        }
      };
      expect(state->grid.Arrays());
      expect(state->pools.Arrays());
      expect(state->rates.Arrays());
      expect(state->amounts.Arrays());
      expect(state->step_choice.Arrays());
    }
  }
}

TEST(LayerArray, ExchangedWithVectorsOfDoubles) {
  LayerArray a(5, 1.5);
  const std::vector<double> v = a;
  EXPECT_EQ(v, a);
  EXPECT_EQ(a, v);
  a[3] = -2.0;
  EXPECT_FALSE(v == a);
  a = std::vector<double>{1.0, 2.0, 3.0};
  EXPECT_EQ((std::vector<double>{1.0, 2.0, 3.0}), a);
  EXPECT_TRUE(SecondOnBoundary(a));
}

}  // namespace
}  // namespace quilar
