// The step choice against the reduction one multiplication at a time, which
// it must match bit for bit: random rates and pools, every pass from the
// rung the previous one ended on, and the bound that no step meets.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/tests/soil.h"
#include "model/time_step.h"

namespace quilar {
namespace {

// The reduction as the model states it: DELTA times 0.9, again and again,
// bound after bound. -1 where a bound is never met.
double ReducedOneAtATime(const ModelState& s) {
  double delt = s.DELTA;
  for (int k = 1; k <= s.INC; ++k) {
    for (const auto& [sum, pool] : {std::pair{s.SUMLIQ[k], s.XL[k]}, {s.SUMSOL[k], s.XS[k]}}) {
      const double bound = pool * s.FTD;
      while (delt * sum > bound) {
        const double next = 0.9 * delt;
        if (next == delt) return -1.0;
        delt = next;
      }
    }
  }
  return delt;
}

ModelState Layers(int inc, double delta, double ftd) {
  ModelState s = PotassiumSoil(inc);
  s.DELTA = delta;
  s.FTD = ftd;
  return BuildStart(s);
}

// Every variant of the step choice this processor runs.
std::vector<Kernels> Variants() {
  std::vector<Kernels> variants = {Kernels::kPortable, Kernels::kChecked};
  if (WideKernelsAvailable()) variants.push_back(Kernels::kWide);
  return variants;
}

// Rates and pools spread over many orders of magnitude, so that any layer may
// set the step and the step jumps about from pass to pass.
void Scramble(ModelState& s, std::mt19937& random) {
  std::uniform_real_distribution<double> exponent(-12.0, 2.0);
  std::uniform_real_distribution<double> sign(-1.0, 1.0);
  auto value = [&] { return std::copysign(std::pow(10.0, exponent(random)), sign(random)); };
  for (int k = 1; k <= s.INC; ++k) {
    s.DXR[k] = k < s.INC ? value() : 0.0;
    s.MXR[k] = k < s.INC ? value() : 0.0;
    s.SXR[k] = value();
    s.OXR[k] = random() % 2 ? value() : 0.0;
    s.XL[k] = std::fabs(value());
    s.XS[k] = std::fabs(value());
  }
  s.EXR[0] = value();
  s.UXR[s.INC] = value();
}

TEST(StepChoice, MatchesTheReductionOneAtATime) {
  for (const Kernels kernels : Variants()) {
    std::mt19937 random(7);
    for (int inc : {1, 2, 3, 10, 102}) {
      for (double delta : {3600.0, 100.0, 0.5, 1e-300}) {
        for (double ftd : {0.001, 0.1, 1.0, 3.0}) {
          ModelState s = Layers(inc, delta, ftd);
          for (int pass = 0; pass < 40; ++pass) {
            Scramble(s, random);
            ChooseTimeStep(s, kernels);
            const double expected = ReducedOneAtATime(s);
            ASSERT_EQ(expected, s.DELT) << static_cast<int>(kernels) << " " << inc << " " << delta
                                        << " " << ftd << " " << pass;
          }
        }
      }
    }
  }
}

TEST(StepChoice, SmallChangesFromPassToPass) {
  std::mt19937 random(11);
  ModelState s = Layers(102, 3600.0, 0.001);
  Scramble(s, random);
  for (int pass = 0; pass < 2000; ++pass) {
    const int k = 1 + static_cast<int>(random() % 102);
    s.SXR[k] *= 1.0 + 1e-3 * (static_cast<double>(random() % 200) - 100.0);
    ChooseTimeStep(s, Kernels::kPortable);
    ASSERT_EQ(ReducedOneAtATime(s), s.DELT) << pass;
  }
}

// A step that swings between two rungs far apart from pass to pass, as an
// explicit scheme near its limit does.
TEST(StepChoice, StepSwingingBetweenTwoRungs) {
  std::mt19937 random(17);
  ModelState s = Layers(30, 100.0, 0.1);
  Scramble(s, random);
  const std::vector<double> sxr = s.SXR;
  for (int pass = 0; pass < 200; ++pass) {
    for (int k = 1; k <= s.INC; ++k) s.SXR[k] = sxr[k] * (pass % 2 == 0 ? 1.0 : 40.0 + k);
    ChooseTimeStep(s, Kernels::kPortable);
    ASSERT_EQ(ReducedOneAtATime(s), s.DELT) << pass;
  }
}

// A rate sum whose product with DELTA comes near overflow is met bound by
// bound, through the same products as the reduction.
TEST(StepChoice, HugeRateSums) {
  std::mt19937 random(13);
  ModelState s = Layers(20, 3600.0, 0.1);
  Scramble(s, random);
  s.SXR[7] = 3e304;
  for (const Kernels kernels : Variants()) {
    ChooseTimeStep(s, kernels);
    EXPECT_EQ(ReducedOneAtATime(s), s.DELT);
    EXPECT_GT(s.DELT, 0.0);
  }
}

TEST(StepChoice, DeltaNotPositiveIsReducedTheSameWay) {
  for (double delta : {-10.0, 0.0, -0.0}) {
    ModelState s = Layers(5, delta, 0.1);
    std::mt19937 random(3);
    Scramble(s, random);
    for (const Kernels kernels : Variants()) {
      ChooseTimeStep(s, kernels);
      EXPECT_EQ(delta, s.DELT);  // a product at or below zero meets every bound
    }
  }
}

TEST(StepChoice, FirstBoundThatNoStepMeetsIsReported) {
  for (const Kernels kernels : Variants()) {
    ModelState s = Layers(10, 100.0, 0.1);
    std::mt19937 random(5);
    Scramble(s, random);
    s.XS[4] = -1.0;  // solid of layer 4, before the liquid of layer 6
    s.XL[6] = -1.0;
    try {
      ChooseTimeStep(s, kernels);
      ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
      EXPECT_NE(failure.message.find("XS of layer 4"), std::string::npos) << failure.message;
    }
  }
}

// Products beyond the largest double are overflows where the reduction forms
// them, and nowhere else: the checked step choice finds them bound by bound.
TEST(StepChoice, ProductThatOverflowsIsAFault) {
  ModelState s = Layers(10, 3600.0, 0.1);
  std::mt19937 random(19);
  Scramble(s, random);
  s.SXR[1] = 1e305;  // SUMLIQ(1) x 3600 overflows
  try {
    ChooseTimeStep(s, Kernels::kChecked);
    ADD_FAILURE() << "no fault";
  } catch (const ArithmeticFault& fault) {
    EXPECT_EQ(FaultKind::kOverflow, fault.kind);
    EXPECT_EQ(1, fault.index);
  }
}

}  // namespace
}  // namespace quilar
