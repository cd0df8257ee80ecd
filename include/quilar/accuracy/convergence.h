#pragma once
// Grid convergence of one quantity over grids that refine each other by a
// whole ratio (the layer count doubled): the observed order of convergence of
// three grids, the Richardson extrapolation of the finest pair, the relative
// error of the coarsest grid, and the layer count that reaches a tolerance.
//
// QUILAR takes the uptake from the innermost layer's mean concentration, half a
// layer from the root surface, so the uptake converges to first order in the
// layer thickness once the layers are thin against the root radius and the
// depletion zone; an observed order far from 1 says that the grids are not yet
// there (or that something else moves the values).

#include <cstdint>
#include <span>
#include <vector>

namespace quilar::accuracy {

struct GridValue {
  std::int32_t layers = 0;
  double value = 0.0;
};

enum class Convergence {
  kAgreed,          // the grids give the same value within the table's precision
  kFirstOrder,      // the observed order is near 1, the scheme's own
  kOtherOrder,      // an order far from 1: estimated with the smaller of it and 1
  kSlow,            // the differences shrink, but so slowly that no estimate holds
  kDiverging,       // the differences grow: the grids are far from converging
  kOscillating,     // the differences change sign: no estimate
  kOrderUnchecked,  // two grids only: first order assumed, not seen
  kTooFewGrids,     // fewer than two grids
};

// The band of observed orders taken as first order, and the smallest order an
// estimate is made with.
inline constexpr double kFirstOrderLow = 0.8;
inline constexpr double kFirstOrderHigh = 1.25;
inline constexpr double kSmallestUsableOrder = 0.5;

// Differences below this share of the values are within the rounding of the
// single-precision table (a few units in the last place of a float).
inline constexpr double kTableNoise = 8.0 / 16777216.0;

struct ConvergenceEstimate {
  Convergence kind = Convergence::kTooFewGrids;
  // Per three consecutive grids, the observed order (NaN where the differences
  // give none); per consecutive pair, the first-order extrapolation.
  std::vector<double> orders;
  std::vector<double> first_order_extrapolations;
  double observed_order = 0.0;         // of the three finest grids (NaN where none)
  double extrapolated_observed = 0.0;  // finest pair, observed order (NaN where none)
  double extrapolated_first = 0.0;     // finest pair, first order
  double order_used = 0.0;             // the order of the estimate (NaN for none)
  double extrapolated = 0.0;           // the estimate of the converged value (NaN for none)
  // Relative error of the first grid against the estimate, (U1 - U) / |U|
  // (NaN for none); positive when the grid over-predicts.
  double error = 0.0;
  std::vector<double> errors;  // the same for every grid (empty for none)
  // Without an estimate, where the values change monotonically: the relative
  // change from the first to the finest grid, which the error exceeds.
  double at_least = 0.0;
};

// The grids in order, coarsest first, each refining the one before by the same
// ratio (finest / coarsest layers of each pair).
ConvergenceEstimate EstimateConvergence(std::span<const GridValue> grids);

// Whether an estimate was made (the error is known).
bool HasEstimate(const ConvergenceEstimate& estimate);

// The smallest layer count whose error, |error| at `layers` and falling as the
// layer count to the power `order`, is within `tolerance`. Not rounded: the
// caller takes the next whole number.
double LayersForTolerance(std::int32_t layers, double error, double order, double tolerance);

// The next whole layer count at or above `layers`, free of the rounding of the
// power that gave it.
std::int64_t WholeLayers(double layers);

}  // namespace quilar::accuracy
