/*
 * Checks the starting concentrations and pools that the profile switch SWD and the related
 * switches SWE, SWA and SWB select. The fixture holds a five-layer soil; a test changes its
 * parameters first and then calls Build, since the start is formed from the values present at that
 * moment. Exact comparisons repeat the expected arithmetic in the same grouping, while tolerances
 * are kept for results that carry extra rounding.
 */
#include "model/initial_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/power.h"
#include "model/tests/soil.h"

namespace quilar {
namespace {

struct Start : ::testing::Test {
  ModelState s = PotassiumSoil(5);
  void SetUp() override { s.parameters.DE = 1e-7; }
  void Build() { BuildStart(s); }
};

TEST_F(Start, UniformProfile) {
  s.parameters.SWD = 0;
  Build();
  EXPECT_EQ(s.parameters.IMAX / (s.parameters.KM + s.parameters.CLI), s.profile.ALPHA);
  EXPECT_EQ((-(s.parameters.R * s.parameters.UP)) / (s.parameters.DE * s.parameters.B),
            s.profile.GAMMA);
  for (int k = 1; k <= s.parameters.INC; ++k) {
    EXPECT_EQ(s.parameters.CLI, s.pools.XLC[k]);
    EXPECT_EQ(s.parameters.CLI * s.parameters.B, s.pools.XSC[k]);
    EXPECT_EQ(s.grid.VOLLIQ[k] * s.parameters.CLI, s.pools.XL[k]);
    EXPECT_EQ(s.grid.VOLSOL[k] * (s.parameters.CLI * s.parameters.B), s.pools.XS[k]);
  }
  EXPECT_EQ(0.0, s.pools.XLC[0]);
}

// With GAMMA at 0 the power is 1, so UP - ALPHA + ALPHA over UP leaves CLI, apart from rounding.
TEST_F(Start, SteadyStateProfileWithoutExponentIsUniform) {
  s.parameters.SWD = 1;
  s.parameters.SWE = 3;  // neither 0, 1 nor 2: GAMMA stays 0
  Build();
  EXPECT_EQ(0.0, s.profile.GAMMA);
  for (int k = 1; k <= s.parameters.INC; ++k) EXPECT_NEAR(s.parameters.CLI, s.pools.XLC[k], 1e-15);
}

TEST_F(Start, SteadyStateProfileFallsTowardsTheRoot) {
  s.parameters.SWD = 1;
  s.parameters.SWE = 0;
  Build();
  for (int k = 1; k < s.parameters.INC; ++k) EXPECT_GT(s.pools.XLC[k], s.pools.XLC[k + 1]) << k;
  // The layer's mid radius over the root radius; at the root surface it would be 1 and the
  // expression below would give CLI.
  const double q = (s.grid.DISLAY[1] + s.parameters.R) / s.parameters.R;
  EXPECT_EQ(((Power(q, s.profile.GAMMA) * (s.parameters.UP - s.profile.ALPHA)) + s.profile.ALPHA) *
                (s.parameters.CLI / s.parameters.UP),
            s.pools.XLC[1]);
}

// Going inwards, a layer takes a tenth of its outer neighbour's concentration plus 1.0: 1, 1.1,
// 0.11 + 1 = 1.11, then 1.111.
TEST_F(Start, RisingProfile) {
  s.parameters.SWD = 2;
  s.parameters.CLI = 1.0;
  Build();
  EXPECT_EQ(1.0, s.pools.XLC[1]);
  EXPECT_EQ(1.1, s.pools.XLC[2]);
  EXPECT_NEAR(1.11, s.pools.XLC[3], 1e-15);
  EXPECT_NEAR(1.111, s.pools.XLC[4], 1e-15);
  EXPECT_EQ(s.pools.XLC[4] * 0.1 + 1.0, s.pools.XLC[5]);
}

TEST_F(Start, OtherProfileSwitchLeavesLayersEmpty) {
  s.parameters.SWD = 5;
  Build();
  for (int k = 1; k <= s.parameters.INC; ++k) EXPECT_EQ(0.0, s.pools.XL[k] + s.pools.XS[k]);
}

TEST_F(Start, ExternalSupplyAndReleasePools) {
  s.parameters.SWA = 1;
  s.parameters.SWB = 1;
  // Set before Build so that the release total of 1.0E6 is split over three layers, with the
  // larger shares outside.
  s.parameters.INC = 3;
  Build();
  for (int k = 0; k <= 3; ++k) EXPECT_EQ(1.0E6, s.pools.XE[k]) << k;
  EXPECT_NEAR(1.0E6, s.pools.XO[1] + s.pools.XO[2] + s.pools.XO[3], 1e-6);
  EXPECT_GT(s.pools.XO[1], s.pools.XO[2]);
  EXPECT_GT(s.pools.XO[2], s.pools.XO[3]);
}

// GAMMA is divided by DE alone under this SWE, unlike the DE * B of the uniform test, so a B of
// zero still gives a finite exponent.
TEST_F(Start, NoBufferPowerMeansNoSorbedSolute) {
  s.parameters.SWE = 1;
  s.parameters.B = 0.0;
  Build();
  EXPECT_EQ((-(s.parameters.R * s.parameters.UP)) / s.parameters.DE, s.profile.GAMMA);
  for (int k = 1; k <= s.parameters.INC; ++k) EXPECT_EQ(0.0, s.pools.XS[k]);
}

}  // namespace
}  // namespace quilar
