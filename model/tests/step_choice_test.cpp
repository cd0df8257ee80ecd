// The step choice against the reduction one multiplication at a time, which
// it must match bit for bit, in both arithmetics through the entries the step
// loop calls: pools spread over many orders of magnitude give the rates, every
// pass starts from the rung the previous one ended on, and the bound that no
// step meets is reported where the reduction meets it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/fault_flags.h"
#include "model/tests/passes.h"
#include "model/tests/soil.h"

namespace quilar {
namespace {

// The reduction as the model states it: DELTA times 0.9, again and again,
// bound after bound. -1 where a bound is never met.
double ReducedOneAtATime(const ModelState& s) {
  double delt = s.parameters.DELTA;
  for (int k = 1; k <= s.parameters.INC; ++k) {
    for (const auto& [sum, pool] : {std::pair{s.step_choice.SUMLIQ[k], s.pools.XL[k]},
                                    {s.step_choice.SUMSOL[k], s.pools.XS[k]}}) {
      const double bound = pool * s.parameters.FTD;
      while (delt * sum > bound) {
        const double next = 0.9 * delt;
        if (next == delt) return -1.0;
        delt = next;
      }
    }
  }
  return delt;
}

ModelState Layers(int inc, double delta, double ftd, int swb = 0) {
  ModelState s = PotassiumSoil(inc);
  s.parameters.DELTA = delta;
  s.parameters.FTD = ftd;
  s.parameters.SWA = 1;
  s.parameters.SWB = swb;
  return BuildStart(s);
}

// The pools that the rates come from.
struct PoolValues {
  std::vector<double> xlc, xl, xs;
};

// Concentrations and pools spread over many orders of magnitude, so that any
// layer may set the step and the step jumps about from pass to pass.
PoolValues Scrambled(int inc, std::mt19937& random) {
  std::uniform_real_distribution<double> exponent(-12.0, 2.0);
  std::uniform_real_distribution<double> sign(-1.0, 1.0);
  const auto magnitude = [&] { return std::pow(10.0, exponent(random)); };
  PoolValues pools{std::vector<double>(inc + 2), std::vector<double>(inc + 2),
                   std::vector<double>(inc + 2)};
  for (int k = 1; k <= inc; ++k) {
    pools.xlc[k] = std::copysign(magnitude(), sign(random));
    pools.xl[k] = magnitude();
    pools.xs[k] = magnitude();
  }
  return pools;
}

void Put(ModelState& s, const PoolValues& pools) {
  for (int k = 1; k <= s.parameters.INC; ++k) {
    s.pools.XLC[k] = pools.xlc[k];
    s.pools.XL[k] = pools.xl[k];
    s.pools.XS[k] = pools.xs[k];
  }
}

// The rates and the step choice of a pass in every path, each from its own
// state: the checked step matches the reduction, and every fast one the
// checked one, with the same sums.
class Choices {
 public:
  explicit Choices(const ModelState& start) {
    for (const Path path : Paths()) states_.push_back({path, start});
  }

  // Each path's state changed alike.
  template <typename Edit>
  void Change(Edit edit) {
    for (auto& [path, s] : states_) edit(s);
  }

  void Choose(const std::string& where) {
    for (auto& [path, s] : states_) {
      const FirstStepTest first = FormRates(s, path);
      ChooseStep(s, path, first);
    }
    const ModelState& checked = states_.front().state;
    ASSERT_EQ(ReducedOneAtATime(checked), checked.clock.DELT) << where;
    for (const auto& [path, s] : states_) {
      ExpectSameState(checked, s, false, where + " " + PathName(path));
    }
  }

  const ModelState& CheckedState() const { return states_.front().state; }

 private:
  struct Entry {
    Path path;
    ModelState state;
  };
  std::vector<Entry> states_;
};

TEST(StepChoice, MatchesTheReductionOneAtATime) {
  std::mt19937 random(7);
  for (int inc : {1, 2, 3, 10, 102}) {
    for (double delta : {3600.0, 100.0, 0.5, 1e-300}) {
      for (double ftd : {0.001, 0.1, 1.0, 3.0}) {
        Choices choices(Layers(inc, delta, ftd, inc % 2));
        for (int pass = 0; pass < 40; ++pass) {
          const PoolValues pools = Scrambled(inc, random);
          choices.Change([&](ModelState& s) { Put(s, pools); });
          choices.Choose(std::to_string(inc) + " " + std::to_string(delta) + " " +
                         std::to_string(ftd) + " " + std::to_string(pass));
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

TEST(StepChoice, SmallChangesFromPassToPass) {
  std::mt19937 random(11);
  Choices choices(Layers(102, 3600.0, 0.001, 1));
  const PoolValues pools = Scrambled(102, random);
  choices.Change([&](ModelState& s) { Put(s, pools); });
  for (int pass = 0; pass < 2000; ++pass) {
    const int k = 1 + static_cast<int>(random() % 102);
    const double factor = 1.0 + 1e-3 * (static_cast<double>(random() % 200) - 100.0);
    choices.Change([&](ModelState& s) { s.pools.XLC[k] *= factor; });
    choices.Choose("pass " + std::to_string(pass));
    if (::testing::Test::HasFailure()) return;
  }
}

// A step that swings between two rungs far apart from pass to pass, as an
// explicit scheme near its limit does: every other pass the pools are smaller
// by a factor of 40 and more, the rates the same.
TEST(StepChoice, StepSwingingBetweenTwoRungs) {
  std::mt19937 random(17);
  Choices choices(Layers(30, 100.0, 0.1));
  const PoolValues pools = Scrambled(30, random);
  for (int pass = 0; pass < 200; ++pass) {
    choices.Change([&](ModelState& s) {
      Put(s, pools);
      for (int k = 1; k <= s.parameters.INC; ++k) {
        const double factor = pass % 2 == 0 ? 1.0 : 1.0 / (40.0 + k);
        s.pools.XL[k] *= factor;
        s.pools.XS[k] *= factor;
      }
    });
    choices.Choose("pass " + std::to_string(pass));
    if (::testing::Test::HasFailure()) return;
  }
}

// A soil whose only flow is the mass flow of `flow` across face 1 or, at
// `layer`, across its inner face.
void MassFlowAlone(ModelState& s, int layer, double flow) {
  for (int k = 1; k <= s.parameters.INC; ++k) {
    s.pools.XLC[k] = k == layer ? 1.0 : 0.0;
    s.pools.XL[k] = 1.0;
    s.pools.XS[k] = 1e-3;
  }
  s.parameters.UP = flow / s.grid.OPPR;
}

// A rate sum whose product with DELTA comes near overflow is met bound by
// bound, through the same products as the reduction.
TEST(StepChoice, HugeRateSums) {
  Choices choices(Layers(20, 3600.0, 0.1));
  choices.Change([](ModelState& s) { MassFlowAlone(s, 7, 1.5e304); });
  choices.Choose("huge");
  EXPECT_GT(choices.CheckedState().step_choice.SUMLIQ[8], LargestRateSum(3600.0));
  EXPECT_GT(choices.CheckedState().clock.DELT, 0.0);
}

TEST(StepChoice, DeltaNotPositiveIsReducedTheSameWay) {
  for (double delta : {-10.0, 0.0, -0.0}) {
    std::mt19937 random(3);
    Choices choices(Layers(5, delta, 0.1));
    const PoolValues pools = Scrambled(5, random);
    choices.Change([&](ModelState& s) { Put(s, pools); });
    choices.Choose("DELTA " + std::to_string(delta));
    EXPECT_TRUE(
        SameBits(delta, choices.CheckedState().clock.DELT));  // at or below zero meets every bound
  }
}

TEST(StepChoice, FirstBoundThatNoStepMeetsIsReported) {
  for (const Path path : Paths()) {
    ModelState s = Layers(10, 100.0, 0.1);
    std::mt19937 random(5);
    Put(s, Scrambled(10, random));
    s.pools.XL[4] = 5.0;
    s.pools.XS[4] = -1.0;  // solid of layer 4, before the liquid of layer 6
    s.pools.XL[6] = -1.0;
    s.pools.XS[6] = 2.0;
    const FirstStepTest first = FormRates(s, path);
    try {
      ChooseStep(s, path, first);
      ADD_FAILURE() << PathName(path) << ": no failure";
    } catch (const RunFailure& failure) {
      EXPECT_NE(failure.message.find("XS of layer 4"), std::string::npos) << failure.message;
    }
  }
}

// Products beyond the largest double are overflows where the reduction forms
// them: the checked step choice finds them bound by bound, the fast one
// raises the overflow flag, and the fast one that finds faults without the
// flags takes those bounds in the checked arithmetic.
TEST(StepChoice, ProductThatOverflowsIsAFault) {
  for (const Path path : Paths()) {
    const FloatingPointEnvironment environment;
    ModelState s = Layers(10, 3600.0, 0.1);
    MassFlowAlone(s, 1, 1e305);  // SUMLIQ(1) x 3600 overflows
    ClearFaultFlags();
    FaultWatch watch;
    const FirstStepTest first = FormRates(s, path, &watch);
    // Finding faults by the watch, the first step's test forms products that
    // may overflow, raising a flag that nothing reads.
    if (path != Path::kWatched) {
      EXPECT_FALSE(FaultFlagsRaised()) << PathName(path);
    }
    EXPECT_FALSE(watch.Raised()) << PathName(path);
    const bool throws = path == Path::kChecked || path == Path::kWatched;
    try {
      ChooseStep(s, path, first);
      if (throws) ADD_FAILURE() << PathName(path) << ": no fault";
    } catch (const ArithmeticFault& fault) {
      EXPECT_TRUE(throws) << PathName(path);
      EXPECT_EQ(FaultKind::kOverflow, fault.kind);
      EXPECT_EQ(1, fault.index);
    } catch (const RunFailure&) {
    }
    if (!throws && kHasFaultFlags) {
      EXPECT_TRUE(FaultFlagsRaised()) << PathName(path);
    }
  }
}

}  // namespace
}  // namespace quilar
