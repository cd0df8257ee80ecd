// The estimate on values of a known law: U(N) = U + C N^-p over doubled grids,
// and the values that give no estimate.
#include "quilar/accuracy/convergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quilar::accuracy {
namespace {

std::vector<GridValue> Law(double converged, double c, double order, std::vector<int> layers) {
  std::vector<GridValue> grids;
  for (const int n : layers) grids.push_back({n, converged + c * std::pow(n, -order)});
  return grids;
}

struct LawCase {
  const char* name;
  double order;  // of the law
  Convergence kind;
  double order_used;  // NaN: no estimate
};

TEST(Convergence, LawsOfKnownOrder) {
  const double kNo = std::nan("");
  const LawCase cases[] = {
      {"first order", 1.0, Convergence::kFirstOrder, 1.0},
      {"a little below first order", 0.9, Convergence::kFirstOrder, 0.9},
      {"a little above, estimated at first order", 1.2, Convergence::kFirstOrder, 1.0},
      {"second order, estimated at first order", 2.0, Convergence::kOtherOrder, 1.0},
      {"slower than first order", 0.6, Convergence::kOtherOrder, 0.6},
      {"too slow for an estimate", 0.3, Convergence::kSlow, kNo},
  };
  for (const LawCase& c : cases) {
    SCOPED_TRACE(c.name);
    // From above, as the uptake converges: 10 layers 20 % too high.
    const std::vector<GridValue> grids =
        Law(2.0, 0.4 * std::pow(10.0, c.order), c.order, {10, 20, 40});
    const ConvergenceEstimate e = EstimateConvergence(grids);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_NEAR(e.observed_order, c.order, 1e-9);
    EXPECT_NEAR(e.extrapolated_observed, 2.0, 1e-9);
    // First order: U20 + (U20 - U10) over the finest pair.
    EXPECT_DOUBLE_EQ(e.extrapolated_first, grids[2].value + (grids[2].value - grids[1].value));
    if (std::isnan(c.order_used)) {
      EXPECT_FALSE(HasEstimate(e));
      EXPECT_NEAR(e.at_least, (grids[0].value - grids[2].value) / grids[2].value, 1e-12);
      continue;
    }
    ASSERT_TRUE(HasEstimate(e));
    EXPECT_NEAR(e.order_used, c.order_used, 1e-9);
    if (c.order_used == c.order) {
      EXPECT_NEAR(e.extrapolated, 2.0, 1e-9);
      EXPECT_NEAR(e.error, 0.2, 1e-9);
    } else {
      // An order above 1 is not trusted: the estimate stays on the safe side.
      EXPECT_GE(e.error, 0.2 - 1e-12);
    }
    ASSERT_EQ(e.errors.size(), 3u);
    EXPECT_DOUBLE_EQ(e.errors[0], e.error);
  }
}

TEST(Convergence, FromBelowTheErrorIsNegative) {
  const ConvergenceEstimate e = EstimateConvergence(Law(3.0, -3.0, 1.0, {10, 20, 40, 80}));
  EXPECT_EQ(e.kind, Convergence::kFirstOrder);
  EXPECT_NEAR(e.error, -0.1, 1e-9);
  ASSERT_EQ(e.orders.size(), 2u);
  ASSERT_EQ(e.first_order_extrapolations.size(), 3u);
  for (const double x : e.first_order_extrapolations) EXPECT_NEAR(x, 3.0, 1e-9);
}

struct ValueCase {
  const char* name;
  std::vector<GridValue> grids;
  Convergence kind;
  double extrapolated;  // NaN: none
  double error;         // NaN: none
  double at_least;      // NaN: none
};

TEST(Convergence, ValuesWithoutALaw) {
  const double kNo = std::nan("");
  const ValueCase cases[] = {
      {"the same everywhere",
       {{10, 1.5}, {20, 1.5}, {40, 1.5}},
       Convergence::kAgreed,
       1.5,
       0.0,
       kNo},
      {"no uptake anywhere",
       {{10, 0.0}, {20, 0.0}, {40, 0.0}},
       Convergence::kAgreed,
       0.0,
       0.0,
       kNo},
      {"within a float's rounding",
       {{10, 1.0}, {20, 1.0 + 1e-8}, {40, 1.0}},
       Convergence::kAgreed,
       1.0,
       0.0,
       kNo},
      {"the finer grids agree",
       {{10, 1.1}, {20, 1.0}, {40, 1.0}},
       Convergence::kOtherOrder,
       1.0,
       0.1,
       kNo},
      {"the differences grow",
       {{10, 1.0}, {20, 0.99}, {40, 0.97}},
       Convergence::kDiverging,
       kNo,
       kNo,
       0.03 / 0.97},
      {"the differences change sign",
       {{10, 1.0}, {20, 0.9}, {40, 0.95}},
       Convergence::kOscillating,
       kNo,
       kNo,
       kNo},
      {"two grids: first order assumed",
       {{10, 1.2}, {20, 1.1}},
       Convergence::kOrderUnchecked,
       1.0,
       0.2,
       kNo},
      {"one grid", {{10, 1.2}}, Convergence::kTooFewGrids, kNo, kNo, kNo},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ConvergenceEstimate e = EstimateConvergence(c.grids);
    EXPECT_EQ(e.kind, c.kind);
    const auto same = [](double got, double want) {
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
      } else {
        EXPECT_NEAR(got, want, 1e-12);
      }
    };
    same(e.extrapolated, c.extrapolated);
    same(e.error, c.error);
    same(e.at_least, c.at_least);
  }
}

TEST(Convergence, LayersForATolerance) {
  // 5 % at 10 layers, falling as 1/N: 1 % at 50 layers.
  EXPECT_NEAR(LayersForTolerance(10, 0.05, 1.0, 0.01), 50.0, 1e-9);
  EXPECT_NEAR(LayersForTolerance(10, -0.05, 1.0, 0.01), 50.0, 1e-9);
  // At order 0.5 the count grows with the square of the error's ratio.
  EXPECT_NEAR(LayersForTolerance(10, 0.05, 0.5, 0.01), 250.0, 1e-9);
  // Already within: fewer layers would do.
  EXPECT_NEAR(LayersForTolerance(100, 0.005, 1.0, 0.01), 50.0, 1e-9);

  EXPECT_EQ(WholeLayers(50.0), 50);
  EXPECT_EQ(WholeLayers(50.000000000001), 50);  // the rounding of a power
  EXPECT_EQ(WholeLayers(50.01), 51);
  EXPECT_EQ(WholeLayers(0.0), 1);
  EXPECT_EQ(WholeLayers(std::nan("")), 1);
}

}  // namespace
}  // namespace quilar::accuracy
