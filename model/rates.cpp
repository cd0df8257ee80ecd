#include "model/rates.h"

#include <type_traits>

#include "model/fault_flags.h"
#include "model/fault_labels.h"
#include "model/layer_balance.h"
#include "model/step_bound.h"

namespace quilar {
namespace {

// Diffusion over one layer thickness through face i, the outer surface of layer
// i + 1; mass flow carries the concentration of the outer layer.
template <typename Real>
QUILAR_KERNEL_PART void FlowsAcrossFaces(const ModelParameters& p, const Grid& grid,
                                         const Pools& pools, Rates& rates) {
  using A = LayerArrays<Real>;
  const Real thilay = grid.THILAY;
  const Real de = p.DE;
  const Real oppr = grid.OPPR;
  const Real up = p.UP;
  const auto xlc = A::Read(pools.XLC.data());
  const auto opplay = A::Read(grid.OPPLAY.data());
  const auto dxr = A::Write(rates.DXR.data());
  const auto mxr = A::Write(rates.MXR.data());
  ForLayers<Real>(rates.DXR.data(), 1, p.INC - 1, quantity::kFaceFlows, [&](int i) {
    dxr[i] = (((xlc[i] - xlc[i + 1]) / thilay) * opplay[i + 1]) * de;
    mxr[i] = (xlc[i] * oppr) * up;
  });
}

// Saturating uptake above CMIN into UXR(INC); the supply EXR(0). XLC lies
// above CMIN where their difference lies above zero (the same test for finite
// numbers), so that the fast arithmetic forms the difference, which may
// overflow, in every pass. A watch is shown the difference and the divisor
// (model/fault_watch.h).
template <typename Real, typename Watch = NoWatch>
QUILAR_KERNEL_PART void UptakeAndSupply(const ModelParameters& p, const Grid& grid,
                                        const Pools& pools, Rates& rates, Watch&& watch = {}) {
  const int inc = p.INC;
  AtLayer<Real>(quantity::kUXR, inc, [&] {
    const Real xlc_root = pools.XLC[inc];
    const Real c = xlc_root - Real(p.CMIN);
    watch.Finite(Value(c));
    Real uptake = 0.0;
    if (c > Real(0.0)) {
      const Real saturation = Real(p.KM) + c;
      watch.Finite(Value(saturation));
      uptake = c * ((Real(p.IMAX) / saturation) * grid.OPPR);
    }
    rates.UXR[inc] = Value(uptake);
  });
  if (p.SWA == 0) {
    rates.EXR[0] = 0.0;
  } else if (p.SWA == 1) {  // the boundary delivers what the root takes up
    rates.EXR[0] = rates.UXR[inc];
  }
}

// The release pools together deliver the uptake, shared by layer volume.
template <typename Real>
QUILAR_KERNEL_PART void Release(int inc, Real soil_volume, Real uptake, In<Real> vollay,
                                Out<Real> oxr, const double* aligned) {
  ForLayers<Real>(aligned, 1, inc, quantity::kOXR,
                  [&](int k) { oxr[k] = (vollay[k] / soil_volume) * uptake; });
}

// A watch is shown the divisor (model/fault_watch.h).
template <typename Real, typename Watch = NoWatch>
QUILAR_KERNEL_PART void Releases(const ModelParameters& p, const Grid& grid, Rates& rates,
                                 Watch&& watch = {}) {
  const int inc = p.INC;
  double* const oxr = rates.OXR.data();
  if (p.SWB == 0) {
    for (int k = 1; k <= inc; ++k) oxr[k] = 0.0;
  } else if (p.SWB == 1) {
    Real soil_volume = 0.0;
    AtLayer<Real>(quantity::kSoilVolume, -1, [&] { soil_volume = Real(p.V) - Real(grid.VOLR); });
    watch.Finite(Value(soil_volume));
    Release<Real>(inc, soil_volume, Real(rates.UXR[inc]),
                  LayerArrays<Real>::Read(grid.VOLLAY.data()), LayerArrays<Real>::Write(oxr), oxr);
  }
}

// The rates in the checked arithmetic, one after another in the program's order.
void CheckedRates(const ModelParameters& p, const Grid& grid, const Pools& pools, Rates& rates) {
  using Real = Checked;
  using A = LayerArrays<Real>;
  const int inc = p.INC;
  FlowsAcrossFaces<Real>(p, grid, pools, rates);
  UptakeAndSupply<Real>(p, grid, pools, rates);
  Releases<Real>(p, grid, rates);

  const auto r = LayerRates<Real>::Of(rates);
  const auto sxr = A::Write(rates.SXR.data());
  const auto xl = A::Read(pools.XL.data());
  const auto xs = A::Read(pools.XS.data());
  if (inc == 1) {
    AtLayer<Real>(quantity::kSXR, 1, [&] { sxr[1] = Exchange(r.SingleNet(), xl[1], xs[1]); });
    return;
  }
  AtLayer<Real>(quantity::kSXR, 1, [&] { sxr[1] = Exchange(r.OuterNet(), xl[1], xs[1]); });
  ForLayers<Real>(nullptr, 2, inc - 1, quantity::kSXR,
                  [&](int k) { sxr[k] = Exchange(r.MiddleNet(k), xl[k], xs[k]); });
  AtLayer<Real>(quantity::kSXR, inc,
                [&] { sxr[inc] = Exchange(r.InnerNet(inc), xl[inc], xs[inc]); });
}

// The rates of a pass of the fast arithmetic (model/pass_plan.h) with the rate
// sums of the step choice (model/layer_balance.h) and, where planned, the test of
// its first step, all in the sweep of the exchange: each element by the same
// operations as in the checked rates and sums. Without release pools (SWB
// other than 1) OXR is zero: the middle layers add the +0 it holds. A watching
// kernel shows the watch each layer's SUMLIQ (model/fault_watch.h).
template <bool kSeen, bool kTest, bool kReleases, typename Watch>
QUILAR_KERNEL_PART void RatesAndSumsOf(const RatesParts& parts, BoundTest& first_step,
                                       Watch& watch) {
  const ModelParameters& p = parts.parameters;
  const Pools& pools = parts.pools;
  Rates& rates = parts.rates;
  const int inc = p.INC;
  Watch watched;
  FlowsAcrossFaces<double>(p, parts.grid, pools, rates);
  UptakeAndSupply<double>(p, parts.grid, pools, rates, watched);
  // The zeros of OXR without release pools stay from the first pass, a print
  // time.
  if (kSeen || kReleases) Releases<double>(p, parts.grid, rates, watched);

  const auto r =
      LayerRates<double, std::conditional_t<kReleases, In<double>, NoRelease>>::Of(rates);
  double* __restrict const sxr = rates.SXR.data();
  double* __restrict const sumliq = parts.step_choice.SUMLIQ.data();
  double* __restrict const sumsol = parts.step_choice.SUMSOL.data();
  const double* __restrict const xl = pools.XL.data();
  const double* __restrict const xs = pools.XS.data();
  BoundTest test = first_step;
  const auto record = [&](int k, double sxr_k, double liquid) {
    sxr[k] = sxr_k;
    const double solid = Abs(sxr_k);
    sumliq[k] = liquid;
    sumsol[k] = solid;
    if constexpr (kTest) {
      if constexpr (std::is_same_v<Watch, FaultWatch>) {
        test.LayerSumsAsTheyAre(liquid, solid, xl[k], xs[k]);
      } else {
        test.LayerSums(liquid, solid, xl[k], xs[k]);
      }
    }
    watched.Finite(liquid);
  };
  if (inc == 1) {
    const double sxr_1 = Exchange(r.SingleNet(), xl[1], xs[1]);
    record(1, sxr_1, r.SingleSum(sxr_1));
  } else {
    const double sxr_1 = Exchange(r.OuterNet(), xl[1], xs[1]);
    record(1, sxr_1, r.OuterSum(sxr_1));
    ForLayersAligned(sxr, 2, inc - 1, [&](int k) {
      const double sxr_k = Exchange(r.MiddleNet(k), xl[k], xs[k]);
      record(k, sxr_k, r.MiddleSum(k, sxr_k));
    });
    const double sxr_inc = Exchange(r.InnerNet(inc), xl[inc], xs[inc]);
    record(inc, sxr_inc, r.InnerSum(inc, sxr_inc));
  }
  if constexpr (kTest) first_step = test;
  watch.Add(watched);
}

// A kernel of the fast rates, of one vector width: finding faults by the flags
// or by the watch.
template <bool kSeen, bool kTest, bool kReleases>
QUILAR_KERNEL_PART void RatesByFlags(const RatesParts& parts, BoundTest& first_step, FaultWatch&) {
  NoWatch none;
  RatesAndSumsOf<kSeen, kTest, kReleases>(parts, first_step, none);
}
template <bool kSeen, bool kTest, bool kReleases>
QUILAR_KERNEL_PART void RatesWatched(const RatesParts& parts, BoundTest& first_step,
                                     FaultWatch& watch) {
  RatesAndSumsOf<kSeen, kTest, kReleases>(parts, first_step, watch);
}

template <bool kTest, bool kReleases>
FastRates FastRatesOf(VectorWidth width, FaultFinding finding) {
  if constexpr (kHasFaultFlags) {
    if (finding == FaultFinding::kFlags) {
      return {ForEachWidth<&RatesByFlags<true, kTest, kReleases>>::For(width),
              ForEachWidth<&RatesByFlags<false, kTest, kReleases>>::For(width), kTest};
    }
  }
  return {ForEachWidth<&RatesWatched<true, kTest, kReleases>>::For(width),
          ForEachWidth<&RatesWatched<false, kTest, kReleases>>::For(width), kTest};
}

}  // namespace

void ComputeRates(const ModelParameters& parameters, const Grid& grid, const Pools& pools,
                  Rates& rates) {
  CheckedRates(parameters, grid, pools, rates);
}

FastRates PickFastRates(const ModelParameters& parameters, const StepChoiceMemory& step_choice,
                        VectorWidth width, FaultFinding finding) {
  const bool test = TestsFirstStep(parameters, step_choice);
  if (parameters.SWB == 1) {
    return test ? FastRatesOf<true, true>(width, finding)
                : FastRatesOf<false, true>(width, finding);
  }
  return test ? FastRatesOf<true, false>(width, finding)
              : FastRatesOf<false, false>(width, finding);
}

}  // namespace quilar
