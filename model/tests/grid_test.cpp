/*
 * Checks the layer grid around a root against worked figures and against sums that must come back
 * to the whole volume. A helper overrides four parameters of the sample soil and builds the
 * layers, and the tests read the resulting arrays. Layer 1 is the outermost, layer INC lies
 * against the root, and entry INC + 1 holds the root itself.
 */
#include "model/grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/tests/soil.h"

namespace quilar {
namespace {

ModelState GridOf(double v, double li, double r, int inc, double t) {
  ModelState s = PotassiumSoil(inc);
  s.parameters.V = v;
  s.parameters.LI = li;
  s.parameters.R = r;
  s.parameters.T = t;
  return BuildLayers(s);
}

// Relative agreement to ten significant digits.
void ExpectTenDigits(double expected, double actual) {
  // The bound is relative, so an expected value of zero would demand an exact match.
  EXPECT_LE(std::fabs(actual - expected), 5e-10 * std::fabs(expected))
      << "expected " << expected << ", got " << actual;
}

TEST(Grid, WorkedTenLayerGrid) {
  const ModelState s = GridOf(10.0, 1.0, 0.02, 10, 0.3);
  ExpectTenDigits(1.784124018, s.grid.RSOIL);
  ExpectTenDigits(0.1764124018, s.grid.THILAY);
  ExpectTenDigits(0.0012566372, s.grid.VOLLAY[11]);
  EXPECT_EQ(s.grid.VOLR, s.grid.VOLLAY[11]);
  ExpectTenDigits(0.12566372, s.grid.OPPLAY[11]);
  EXPECT_EQ(s.grid.OPPR, s.grid.OPPLAY[11]);
  ExpectTenDigits(0.1199392084, s.grid.VOLLAY[10]);
  ExpectTenDigits(1.234095653, s.grid.OPPLAY[10]);
  // Distances run from the root surface to the middle of a layer: half of THILAY here, 9.5 times
  // THILAY (1.675917817) for layer 1.
  ExpectTenDigits(0.08820620089, s.grid.DISLAY[10]);
  ExpectTenDigits(1.879809464, s.grid.VOLLAY[1]);
  ExpectTenDigits(11.20998305, s.grid.OPPLAY[1]);
  ExpectTenDigits(1.675917817, s.grid.DISLAY[1]);
  double total = s.grid.VOLR;
  for (int k = 1; k <= 10; ++k) total += s.grid.VOLLAY[k];
  EXPECT_NEAR(10.0, total, 1e-12);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(s.grid.VOLLAY[k] * 0.3, s.grid.VOLLIQ[k]);
    EXPECT_EQ(s.grid.VOLLAY[k] * (1.0 - 0.3), s.grid.VOLSOL[k]);
  }
}

TEST(Grid, StoredPiGivesAnExactUnitRadius) {
  // With the full-precision pi the radius would be 1.0000000551.
  EXPECT_EQ(1.0, GridOf(3.141593, 1.0, 0.1, 4, 0.5).grid.RSOIL);
}

TEST(Grid, SingleLayerIsTheWholeCylinderOutsideTheRoot) {
  const ModelState s = GridOf(10.0, 1.0, 0.02, 1, 0.3);
  EXPECT_EQ(s.grid.THILAY * 0.5, s.grid.DISLAY[1]);
  // Compared exactly, so the grouping of the products matters: regrouping them can change the last
  // bit.
  EXPECT_EQ((((s.parameters.R + s.grid.THILAY) * (s.parameters.R + s.grid.THILAY)) * 1.0) * kPi -
                s.grid.VOLR,
            s.grid.VOLLAY[1]);
  EXPECT_NEAR(kTwoPi * s.grid.RSOIL, s.grid.OPPLAY[1], 1e-12);
}

TEST(Grid, FineGridFillsEveryLayerAndTheRootEntry) {
  const ModelState s = GridOf(10.0, 1.0, 0.02, 10000, 0.3);
  EXPECT_EQ(10002u, s.grid.VOLLAY.size());
  EXPECT_EQ(s.grid.VOLR, s.grid.VOLLAY[10001]);
  double total = s.grid.VOLR;
  for (int k = 1; k <= 10000; ++k) {
    ASSERT_GT(s.grid.VOLLAY[k], 0.0) << k;
    total += s.grid.VOLLAY[k];
  }
  // Looser than the ten-layer check because rounding builds up over 10000 additions.
  EXPECT_NEAR(10.0, total, 1e-9);
}

}  // namespace
}  // namespace quilar
