#include "quilar/accuracy/convergence.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quilar::accuracy {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinite = std::numeric_limits<double>::infinity();

double Ratio(const GridValue& coarse, const GridValue& fine) {
  return static_cast<double>(fine.layers) / static_cast<double>(coarse.layers);
}

// U(h) = U + C h^p: the value of the finer grid moved on by the part of the
// difference that the refinements still to come add up to.
double Extrapolate(const GridValue& coarse, const GridValue& fine, double order) {
  return fine.value + (fine.value - coarse.value) / (std::pow(Ratio(coarse, fine), order) - 1.0);
}

// The order of three grids from the differences of their two pairs: NaN where
// none is seen (both within the noise, or of opposite signs), +inf where the
// finer pair agrees, -inf where only the coarser does.
double Order(const GridValue& a, const GridValue& b, const GridValue& c, double noise) {
  const double coarse = a.value - b.value;
  const double fine = b.value - c.value;
  const bool coarse_seen = std::fabs(coarse) > noise;
  const bool fine_seen = std::fabs(fine) > noise;
  if (!coarse_seen && !fine_seen) return kNone;
  if (!fine_seen) return kInfinite;
  if (!coarse_seen) return -kInfinite;
  if ((coarse < 0.0) != (fine < 0.0)) return kNone;
  return std::log(coarse / fine) / std::log(Ratio(b, c));
}

double RelativeError(double value, double reference) {
  if (value == reference) return 0.0;
  return (value - reference) / std::fabs(reference);
}

}  // namespace

ConvergenceEstimate EstimateConvergence(std::span<const GridValue> grids) {
  ConvergenceEstimate e;
  e.observed_order = e.extrapolated_observed = e.extrapolated_first = kNone;
  e.order_used = e.extrapolated = e.error = e.at_least = kNone;
  const std::size_t n = grids.size();
  if (n < 2) return e;

  double scale = 0.0;
  for (const GridValue& g : grids) scale = std::max(scale, std::fabs(g.value));
  const double noise = kTableNoise * scale;
  bool all_agree = true;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    e.first_order_extrapolations.push_back(Extrapolate(grids[i], grids[i + 1], 1.0));
    all_agree = all_agree && std::fabs(grids[i].value - grids[i + 1].value) <= noise;
  }
  for (std::size_t i = 0; i + 2 < n; ++i) {
    e.orders.push_back(Order(grids[i], grids[i + 1], grids[i + 2], noise));
  }

  const GridValue& first = grids[0];
  const GridValue& fine = grids[n - 1];
  const GridValue& middle = grids[n - 2];
  e.extrapolated_first = e.first_order_extrapolations.back();
  const auto estimate_with = [&](double order) {
    e.order_used = order;
    e.extrapolated = order == 1.0 ? e.extrapolated_first : Extrapolate(middle, fine, order);
    e.error = RelativeError(first.value, e.extrapolated);
    for (const GridValue& g : grids) e.errors.push_back(RelativeError(g.value, e.extrapolated));
  };

  if (all_agree) {
    e.kind = Convergence::kAgreed;
    e.order_used = kNone;
    e.extrapolated = fine.value;
    e.error = RelativeError(first.value, fine.value);
    for (const GridValue& g : grids) e.errors.push_back(RelativeError(g.value, fine.value));
    return e;
  }
  if (n == 2) {
    e.kind = Convergence::kOrderUnchecked;
    estimate_with(1.0);
    return e;
  }

  const double p = e.orders.back();
  e.observed_order = p;
  if (std::isfinite(p) && p > 0.0) e.extrapolated_observed = Extrapolate(middle, fine, p);
  if (std::fabs(middle.value - fine.value) <= noise) {
    // The finer grids agree, the coarser do not: converged faster than any
    // order says, at the finest grid.
    e.kind = Convergence::kOtherOrder;
    e.extrapolated_observed = fine.value;
    estimate_with(1.0);
  } else if (std::isnan(p)) {
    e.kind = Convergence::kOscillating;
  } else if (p >= kFirstOrderLow && p <= kFirstOrderHigh) {
    e.kind = Convergence::kFirstOrder;
    estimate_with(std::min(p, 1.0));
  } else if (p >= kSmallestUsableOrder) {
    e.kind = Convergence::kOtherOrder;
    estimate_with(std::min(p, 1.0));
  } else {
    e.kind = p > 0.0 ? Convergence::kSlow : Convergence::kDiverging;
  }
  if (!HasEstimate(e) && e.kind != Convergence::kOscillating) {
    e.at_least = std::fabs(RelativeError(first.value, fine.value));
  }
  return e;
}

bool HasEstimate(const ConvergenceEstimate& estimate) { return !std::isnan(estimate.error); }

double LayersForTolerance(std::int32_t layers, double error, double order, double tolerance) {
  if (error == 0.0) return 0.0;
  return static_cast<double>(layers) * std::pow(std::fabs(error) / tolerance, 1.0 / order);
}

std::int64_t WholeLayers(double layers) {
  if (!(layers > 1.0)) return 1;
  if (layers > 1e15) return static_cast<std::int64_t>(1e15);
  // 20.000000000000004 from a power is 20 layers, not 21.
  return static_cast<std::int64_t>(std::ceil(layers * (1.0 - 1e-12)));
}

}  // namespace quilar::accuracy
