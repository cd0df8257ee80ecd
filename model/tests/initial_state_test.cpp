#include "model/initial_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/power.h"
#include "model/tests/soil.h"

namespace quilar {
namespace {

struct Start : ::testing::Test {
  ModelState s = PotassiumSoil(5);
  void SetUp() override { s.DE = 1e-7; }
  void Build() { BuildStart(s); }
};

TEST_F(Start, UniformProfile) {
  s.SWD = 0;
  Build();
  EXPECT_EQ(s.IMAX / (s.KM + s.CLI), s.ALPHA);
  EXPECT_EQ((-(s.R * s.UP)) / (s.DE * s.B), s.GAMMA);
  for (int k = 1; k <= s.INC; ++k) {
    EXPECT_EQ(s.CLI, s.XLC[k]);
    EXPECT_EQ(s.CLI * s.B, s.XSC[k]);
    EXPECT_EQ(s.VOLLIQ[k] * s.CLI, s.XL[k]);
    EXPECT_EQ(s.VOLSOL[k] * (s.CLI * s.B), s.XS[k]);
  }
  EXPECT_EQ(0.0, s.XLC[0]);
}

TEST_F(Start, SteadyStateProfileWithoutExponentIsUniform) {
  s.SWD = 1;
  s.SWE = 3;  // neither 0, 1 nor 2: GAMMA stays 0
  Build();
  EXPECT_EQ(0.0, s.GAMMA);
  for (int k = 1; k <= s.INC; ++k) EXPECT_NEAR(s.CLI, s.XLC[k], 1e-15);
}

TEST_F(Start, SteadyStateProfileFallsTowardsTheRoot) {
  s.SWD = 1;
  s.SWE = 0;
  Build();
  for (int k = 1; k < s.INC; ++k) EXPECT_GT(s.XLC[k], s.XLC[k + 1]) << k;
  const double q = (s.DISLAY[1] + s.R) / s.R;
  EXPECT_EQ(((Power(q, s.GAMMA) * (s.UP - s.ALPHA)) + s.ALPHA) * (s.CLI / s.UP), s.XLC[1]);
}

TEST_F(Start, RisingProfile) {
  s.SWD = 2;
  s.CLI = 1.0;
  Build();
  EXPECT_EQ(1.0, s.XLC[1]);
  EXPECT_EQ(1.1, s.XLC[2]);
  EXPECT_NEAR(1.11, s.XLC[3], 1e-15);
  EXPECT_NEAR(1.111, s.XLC[4], 1e-15);
  EXPECT_EQ(s.XLC[4] * 0.1 + 1.0, s.XLC[5]);
}

TEST_F(Start, OtherProfileSwitchLeavesLayersEmpty) {
  s.SWD = 5;
  Build();
  for (int k = 1; k <= s.INC; ++k) EXPECT_EQ(0.0, s.XL[k] + s.XS[k]);
}

TEST_F(Start, ExternalSupplyAndReleasePools) {
  s.SWA = 1;
  s.SWB = 1;
  s.INC = 3;
  Build();
  for (int k = 0; k <= 3; ++k) EXPECT_EQ(1.0E6, s.XE[k]) << k;
  EXPECT_NEAR(1.0E6, s.XO[1] + s.XO[2] + s.XO[3], 1e-6);
  EXPECT_GT(s.XO[1], s.XO[2]);
  EXPECT_GT(s.XO[2], s.XO[3]);
}

TEST_F(Start, NoBufferPowerMeansNoSorbedSolute) {
  s.SWE = 1;
  s.B = 0.0;
  Build();
  EXPECT_EQ((-(s.R * s.UP)) / s.DE, s.GAMMA);
  for (int k = 1; k <= s.INC; ++k) EXPECT_EQ(0.0, s.XS[k]);
}

}  // namespace
}  // namespace quilar
