#include "model/rates.h"

#include "model/fault_labels.h"
#include "model/rate_sums.h"
#include "model/step_bound.h"

namespace quilar {
namespace {

// The exchange passes on to the solid phase the solid's share of the layer's net
// inflow N, so that a step keeps the ratio of XS to XL of the layer.
template <typename Real>
QUILAR_KERNEL_PART Real Exchange(Real net, Real xl, Real xs) {
  return -((net / (xl + xs)) * xs);
}

// The net inflow of the outermost, a middle and the innermost layer, from the
// rates of its outer face, its inner face and the layer's release; and of a
// single layer, which is both outermost and innermost: supply in, uptake out.
template <typename Real>
QUILAR_KERNEL_PART Real OuterNet(Real supply, Real dxr, Real mxr, Real oxr) {
  return ((supply - dxr) - mxr) + oxr;
}
template <typename Real>
QUILAR_KERNEL_PART Real MiddleNet(Real dxr_outer, Real dxr, Real mxr_outer, Real mxr, Real oxr) {
  return (((dxr_outer - dxr) - mxr) + mxr_outer) + oxr;
}
template <typename Real>
QUILAR_KERNEL_PART Real InnerNet(Real dxr_outer, Real uptake, Real mxr_outer, Real oxr) {
  return ((dxr_outer - uptake) + mxr_outer) + oxr;
}
template <typename Real>
QUILAR_KERNEL_PART Real SingleNet(Real supply, Real uptake, Real oxr) {
  return (supply - uptake) + oxr;
}

// Diffusion over one layer thickness through face i, the outer surface of layer
// i + 1; mass flow carries the concentration of the outer layer.
template <typename Real>
QUILAR_KERNEL_PART void FlowsAcrossFaces(int inc, Real thilay, Real de, Real oppr, Real up,
                                         In<Real> xlc, In<Real> opplay, Out<Real> dxr,
                                         Out<Real> mxr, const double* aligned) {
  ForLayers<Real>(aligned, 1, inc - 1, quantity::kFaceFlows, [&](int i) {
    dxr[i] = (((xlc[i] - xlc[i + 1]) / thilay) * opplay[i + 1]) * de;
    mxr[i] = (xlc[i] * oppr) * up;
  });
}

// Saturating uptake above CMIN into UXR(INC); the supply EXR(0).
template <typename Real>
QUILAR_KERNEL_PART void UptakeAndSupply(const ModelParameters& p, const Grid& grid,
                                        const Pools& pools, Rates& rates) {
  const int inc = p.INC;
  AtLayer<Real>(quantity::kUXR, inc, [&] {
    const Real xlc_root = pools.XLC[inc];
    const Real c = xlc_root - Real(p.CMIN);
    rates.UXR[inc] = Value(
        xlc_root > Real(p.CMIN) ? c * ((Real(p.IMAX) / (Real(p.KM) + c)) * grid.OPPR) : Real(0.0));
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

template <typename Real>
QUILAR_KERNEL_PART void Releases(const ModelParameters& p, const Grid& grid, Rates& rates) {
  const int inc = p.INC;
  double* const oxr = rates.OXR.data();
  if (p.SWB == 0) {
    for (int k = 1; k <= inc; ++k) oxr[k] = 0.0;
  } else if (p.SWB == 1) {
    Real soil_volume = 0.0;
    AtLayer<Real>(quantity::kSoilVolume, -1, [&] { soil_volume = Real(p.V) - Real(grid.VOLR); });
    Release<Real>(inc, soil_volume, Real(rates.UXR[inc]),
                  LayerArrays<Real>::Read(grid.VOLLAY.data()), LayerArrays<Real>::Write(oxr), oxr);
  }
}

// The rates in the checked arithmetic, one after another in the program's order.
void CheckedRates(const ModelParameters& p, const Grid& grid, const Pools& pools, Rates& rates) {
  using Real = Checked;
  using A = LayerArrays<Real>;
  const int inc = p.INC;
  FlowsAcrossFaces<Real>(inc, grid.THILAY, p.DE, grid.OPPR, p.UP, A::Read(pools.XLC.data()),
                         A::Read(grid.OPPLAY.data()), A::Write(rates.DXR.data()),
                         A::Write(rates.MXR.data()), rates.DXR.data());
  UptakeAndSupply<Real>(p, grid, pools, rates);
  Releases<Real>(p, grid, rates);

  const auto sxr = A::Write(rates.SXR.data());
  const auto xl = A::Read(pools.XL.data());
  const auto xs = A::Read(pools.XS.data());
  const auto dxr = A::Read(rates.DXR.data());
  const auto mxr = A::Read(rates.MXR.data());
  const auto oxr = A::Read(rates.OXR.data());
  const Real supply = rates.EXR[0];
  const Real uptake = rates.UXR[inc];
  if (inc == 1) {
    AtLayer<Real>(quantity::kSXR, 1,
                  [&] { sxr[1] = Exchange(SingleNet(supply, uptake, oxr[1]), xl[1], xs[1]); });
    return;
  }
  AtLayer<Real>(quantity::kSXR, 1, [&] {
    sxr[1] = Exchange(OuterNet<Real>(supply, dxr[1], mxr[1], oxr[1]), xl[1], xs[1]);
  });
  ForLayers<Real>(nullptr, 2, inc - 1, quantity::kSXR, [&](int k) {
    const Real net = MiddleNet<Real>(dxr[k - 1], dxr[k], mxr[k - 1], mxr[k], oxr[k]);
    sxr[k] = Exchange(net, xl[k], xs[k]);
  });
  AtLayer<Real>(quantity::kSXR, inc, [&] {
    sxr[inc] =
        Exchange(InnerNet<Real>(dxr[inc - 1], uptake, mxr[inc - 1], oxr[inc]), xl[inc], xs[inc]);
  });
}

// The rates of a pass of the fast arithmetic (model/pass_plan.h) with the rate
// sums of the step choice (model/rate_sums.h) and, where planned, the test of
// its first step, all in the sweep of the exchange: each element by the same
// operations as in the checked rates and sums. Without release pools (SWB
// other than 1) OXR is zero: the middle layers add the +0 it holds.
template <bool kTest, bool kReleases>
QUILAR_KERNEL_PART BoundTest RatesAndSumsOf(const ModelParameters& p, const Grid& grid,
                                            const Pools& pools, Rates& rates,
                                            StepChoiceMemory& step, bool seen, BoundTest test) {
  const int inc = p.INC;
  double* __restrict const dxr_out = rates.DXR.data();
  double* __restrict const mxr_out = rates.MXR.data();
  FlowsAcrossFaces<double>(inc, grid.THILAY, p.DE, grid.OPPR, p.UP, pools.XLC.data(),
                           grid.OPPLAY.data(), dxr_out, mxr_out, rates.DXR.data());
  UptakeAndSupply<double>(p, grid, pools, rates);
  // The zeros of OXR without release pools stay from the first pass, a print
  // time.
  if (seen || kReleases) Releases<double>(p, grid, rates);

  double* __restrict const sxr = rates.SXR.data();
  double* __restrict const sumliq = step.SUMLIQ.data();
  double* __restrict const sumsol = step.SUMSOL.data();
  const double* __restrict const xl = pools.XL.data();
  const double* __restrict const xs = pools.XS.data();
  const double* __restrict const dxr = rates.DXR.data();
  const double* __restrict const mxr = rates.MXR.data();
  const double* __restrict const oxr = rates.OXR.data();
  const double supply = rates.EXR[0];
  const double uptake = rates.UXR[inc];
  const double exr0 = Abs(supply);
  const double uxr = Abs(uptake);
  const auto record = [&](int k, double sxr_k, double liquid) {
    sxr[k] = sxr_k;
    const double solid = Abs(sxr_k);
    sumliq[k] = liquid;
    sumsol[k] = solid;
    if constexpr (kTest) test.LayerSums(liquid, solid, xl[k], xs[k]);
  };
  if (inc == 1) {
    const double sxr_1 = Exchange(SingleNet(supply, uptake, oxr[1]), xl[1], xs[1]);
    record(1, sxr_1, SingleSum(exr0, uxr, oxr[1], sxr_1));
    return test;
  }
  const double sxr_1 = Exchange(OuterNet(supply, dxr[1], mxr[1], oxr[1]), xl[1], xs[1]);
  record(1, sxr_1, OuterSum(exr0, dxr[1], mxr[1], oxr[1], sxr_1));
  ForLayersAligned(sxr, 2, inc - 1, [&](int k) {
    const double oxr_k = kReleases ? oxr[k] : 0.0;
    const double sxr_k =
        Exchange(MiddleNet(dxr[k - 1], dxr[k], mxr[k - 1], mxr[k], oxr_k), xl[k], xs[k]);
    if constexpr (kReleases) {
      record(k, sxr_k, MiddleSum(dxr[k - 1], dxr[k], mxr[k - 1], mxr[k], oxr_k, sxr_k));
    } else {
      // Each partial sum of absolute values is +0 or above: adding the +0 of
      // OXR leaves it as it is.
      record(k, sxr_k, MiddleSumWithoutRelease(dxr[k - 1], dxr[k], mxr[k - 1], mxr[k], sxr_k));
    }
  });
  const double sxr_inc =
      Exchange(InnerNet(dxr[inc - 1], uptake, mxr[inc - 1], oxr[inc]), xl[inc], xs[inc]);
  record(inc, sxr_inc, InnerSum(uxr, dxr[inc - 1], mxr[inc - 1], oxr[inc], sxr_inc));
  return test;
}

QUILAR_KERNEL_PART BoundTest RatesAndSums(const ModelParameters& p, const Grid& grid,
                                          const Pools& pools, Rates& rates, StepChoiceMemory& step,
                                          bool seen, const FirstStepTest& first) {
  if (p.SWB == 1) {
    return first.made ? RatesAndSumsOf<true, true>(p, grid, pools, rates, step, seen, first.test)
                      : RatesAndSumsOf<false, true>(p, grid, pools, rates, step, seen, first.test);
  }
  return first.made ? RatesAndSumsOf<true, false>(p, grid, pools, rates, step, seen, first.test)
                    : RatesAndSumsOf<false, false>(p, grid, pools, rates, step, seen, first.test);
}

}  // namespace

void ComputeRates(const ModelParameters& parameters, const Grid& grid, const Pools& pools,
                  Rates& rates) {
  CheckedRates(parameters, grid, pools, rates);
}

FirstStepTest ComputeRatesAndSums(const ModelParameters& parameters, const Grid& grid,
                                  const Pools& pools, Rates& rates, StepChoiceMemory& step,
                                  VectorWidth width, bool seen) {
  FirstStepTest first = PlanFirstStepTest(parameters, step);
  first.test = InVectors<&RatesAndSums>(width, parameters, grid, pools, rates, step, seen, first);
  return first;
}

}  // namespace quilar
