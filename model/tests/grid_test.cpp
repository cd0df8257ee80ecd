/*
 * Builds the layer grid for chosen soil and root sizes and compares it with worked figures and
 * closed formulas. Layer 1 is the outermost and layer INC touches the root, whose volume and
 * surface sit in entry INC + 1. Exact comparisons repeat the grouping of the products, since
 * regrouped doubles may round differently.
 */
#include "model/grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/tests/soil.h"

namespace quilar {
namespace {

ModelState Grid(double v, double li, double r, int inc, double t) {
  ModelState s = PotassiumSoil(inc);
  s.V = v;
  s.LI = li;
  s.R = r;
  s.T = t;
  return BuildLayers(s);
}

// Relative agreement to ten significant digits.
void ExpectTenDigits(double expected, double actual) {
  // The tolerance scales with the expected value: 1.784124018 may be off by about 8.9e-10, while
  // an expected zero would demand an exact zero.
  EXPECT_LE(std::fabs(actual - expected), 5e-10 * std::fabs(expected))
      << "expected " << expected << ", got " << actual;
}

TEST(Grid, WorkedTenLayerGrid) {
  const ModelState s = Grid(10.0, 1.0, 0.02, 10, 0.3);
  ExpectTenDigits(1.784124018, s.RSOIL);
  ExpectTenDigits(0.1764124018, s.THILAY);
  ExpectTenDigits(0.0012566372, s.VOLLAY[11]);
  EXPECT_EQ(s.VOLR, s.VOLLAY[11]);
  ExpectTenDigits(0.12566372, s.OPPLAY[11]);
  EXPECT_EQ(s.OPPR, s.OPPLAY[11]);
  ExpectTenDigits(0.1199392084, s.VOLLAY[10]);
  ExpectTenDigits(1.234095653, s.OPPLAY[10]);
  ExpectTenDigits(0.08820620089, s.DISLAY[10]);
  ExpectTenDigits(1.879809464, s.VOLLAY[1]);
  ExpectTenDigits(11.20998305, s.OPPLAY[1]);
  ExpectTenDigits(1.675917817, s.DISLAY[1]);
  double total = s.VOLR;
  for (int k = 1; k <= 10; ++k) total += s.VOLLAY[k];
  EXPECT_NEAR(10.0, total, 1e-12);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(s.VOLLAY[k] * 0.3, s.VOLLIQ[k]);
    EXPECT_EQ(s.VOLLAY[k] * (1.0 - 0.3), s.VOLSOL[k]);
  }
}

TEST(Grid, StoredPiGivesAnExactUnitRadius) {
  // With the full-precision pi the radius would be 1.0000000551.
  EXPECT_EQ(1.0, Grid(3.141593, 1.0, 0.1, 4, 0.5).RSOIL);
}

// With one layer, its outer radius is R + THILAY and its volume that whole cylinder less the root.
TEST(Grid, SingleLayerIsTheWholeCylinderOutsideTheRoot) {
  const ModelState s = Grid(10.0, 1.0, 0.02, 1, 0.3);
  EXPECT_EQ(s.THILAY * 0.5, s.DISLAY[1]);
  EXPECT_EQ((((s.R + s.THILAY) * (s.R + s.THILAY)) * 1.0) * kPi - s.VOLR, s.VOLLAY[1]);
  EXPECT_NEAR(kTwoPi * s.RSOIL, s.OPPLAY[1], 1e-12);
}

TEST(Grid, FineGridFillsEveryLayerAndTheRootEntry) {
  const ModelState s = Grid(10.0, 1.0, 0.02, 10000, 0.3);
  EXPECT_EQ(10002u, s.VOLLAY.size());
  EXPECT_EQ(s.VOLR, s.VOLLAY[10001]);
  double total = s.VOLR;
  for (int k = 1; k <= 10000; ++k) {
    ASSERT_GT(s.VOLLAY[k], 0.0) << k;
    total += s.VOLLAY[k];
  }
  // Wider than the ten-layer tolerance because 10000 additions gather more rounding.
  EXPECT_NEAR(10.0, total, 1e-9);
}

}  // namespace
}  // namespace quilar
