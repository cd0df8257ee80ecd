#pragma once
// The balance of the layers, written once for the checked kernels and the fast
// ones: what the rates of a pass move into a layer's liquid (its net inflow,
// whose share the exchange passes on to the solid), the step choice's rate sum
// of that liquid (SUMLIQ: every rate that moves it, in size), and the liquid
// that the amounts of a step leave. Each for the outermost layer, which takes
// the supply across face 0, a middle layer, the innermost, which gives up the
// uptake at the root surface, and a single layer, which does both; every term
// in the program's order. A new flux term enters here, in the rates and
// amounts (model/model_state.h) and where its rate is formed.

#include <cstdint>
#include <type_traits>

#include "model/checked_number.h"
#include "model/kernel_variants.h"
#include "model/model_state.h"

namespace quilar {

// The release rates of a pass without release pools (SWB other than 1): +0 in
// every layer, as OXR holds them, known to the fast kernels without a load.
struct NoRelease {
  double operator[](std::int64_t) const { return 0.0; }
};

// The exchange passes on to the solid phase the solid's share of the layer's net
// inflow N, so that a step keeps the ratio of XS to XL of the layer.
template <typename Real>
QUILAR_KERNEL_PART Real Exchange(Real net, Real xl, Real xs) {
  return -((net / (xl + xs)) * xs);
}

// The rates of a pass as a kernel reads them (model/checked_number.h).
template <typename Real, typename Release = In<Real>>
struct LayerRates {
  static constexpr bool kReleases = !std::is_same_v<Release, NoRelease>;

  In<Real> exr, dxr, mxr, uxr;
  Release oxr;
  In<Real> sxr;

  static LayerRates Of(const Rates& rates) {
    using A = LayerArrays<Real>;
    LayerRates r{A::Read(rates.EXR.data()),
                 A::Read(rates.DXR.data()),
                 A::Read(rates.MXR.data()),
                 A::Read(rates.UXR.data()),
                 {},
                 A::Read(rates.SXR.data())};
    if constexpr (kReleases) r.oxr = A::Read(rates.OXR.data());
    return r;
  }

  // The net inflow of the liquid: from the rates of the layer's outer face, its
  // inner face and the layer's release.
  QUILAR_KERNEL_PART Real OuterNet() const { return ((Real(exr[0]) - dxr[1]) - mxr[1]) + oxr[1]; }
  QUILAR_KERNEL_PART Real MiddleNet(int k) const {
    return (((Real(dxr[k - 1]) - dxr[k]) - mxr[k]) + mxr[k - 1]) + oxr[k];
  }
  QUILAR_KERNEL_PART Real InnerNet(int inc) const {
    return ((Real(dxr[inc - 1]) - uxr[inc]) + mxr[inc - 1]) + oxr[inc];
  }
  QUILAR_KERNEL_PART Real SingleNet() const { return (Real(exr[0]) - uxr[1]) + oxr[1]; }

  // SUMLIQ: the rates that the next update adds to or takes from XL(k), the
  // layer's exchange rate (just formed, the whole of SUMSOL) last.
  QUILAR_KERNEL_PART Real OuterSum(Real sxr_1) const {
    return (((Abs(Real(dxr[1])) + Abs(Real(mxr[1]))) + Abs(Real(exr[0]))) + Abs(Real(oxr[1]))) +
           Abs(sxr_1);
  }
  QUILAR_KERNEL_PART Real MiddleSum(int k, Real sxr_k) const {
    const Real faces =
        ((Abs(Real(dxr[k - 1])) + Abs(Real(dxr[k]))) + Abs(Real(mxr[k - 1]))) + Abs(Real(mxr[k]));
    // Without releases each partial sum of sizes is +0 or above: adding the +0
    // of OXR leaves it as it is.
    if constexpr (kReleases) {
      return (faces + Abs(Real(oxr[k]))) + Abs(sxr_k);
    } else {
      return faces + Abs(sxr_k);
    }
  }
  QUILAR_KERNEL_PART Real InnerSum(int inc, Real sxr_inc) const {
    return (((Abs(Real(dxr[inc - 1])) + Abs(Real(mxr[inc - 1]))) + Abs(Real(uxr[inc]))) +
            Abs(Real(oxr[inc]))) +
           Abs(sxr_inc);
  }
  QUILAR_KERNEL_PART Real SingleSum(Real sxr_1) const {
    return ((Abs(Real(exr[0])) + Abs(Real(uxr[1]))) + Abs(Real(oxr[1]))) + Abs(sxr_1);
  }
};

// The amounts that a step of a middle layer k moves: across its outer face
// (k - 1) and its inner face (k), released and exchanged.
template <typename Real>
struct LayerAmounts {
  Real sxa, oxa, dxa, mxa, outer_dxa, outer_mxa;
};

// The amounts of a middle layer from the rates, in this order; face k - 1's
// are formed again from their rates, which gives the same products.
template <typename Real, typename Release>
QUILAR_KERNEL_PART LayerAmounts<Real> MiddleAmounts(const LayerRates<Real, Release>& r, int k,
                                                    Real delt) {
  LayerAmounts<Real> a;
  a.sxa = r.sxr[k] * delt;
  if constexpr (LayerRates<Real, Release>::kReleases) {
    a.oxa = r.oxr[k] * delt;
  } else {
    a.oxa = 0.0;  // the +0 that the product with OXR's +0 gives
  }
  a.dxa = r.dxr[k] * delt;
  a.mxa = r.mxr[k] * delt;
  a.outer_dxa = r.dxr[k - 1] * delt;
  a.outer_mxa = r.mxr[k - 1] * delt;
  return a;
}

// The new liquid of a middle layer: it gains what diffuses and flows in
// through its outer face, is released and exchanged, and loses what leaves
// through its inner face.
template <typename Real>
QUILAR_KERNEL_PART Real MiddleLiquid(const LayerAmounts<Real>& a, Real xl) {
  return (((((a.outer_dxa - a.dxa) - a.mxa) + a.outer_mxa) + a.oxa) + a.sxa) + xl;
}

// The amount arrays of a step as a kernel writes them.
template <typename Real>
struct AmountArrays {
  Out<Real> exa, dxa, mxa, uxa, oxa, sxa;

  static AmountArrays Of(StepAmounts& amounts) {
    using A = LayerArrays<Real>;
    return {A::Write(amounts.EXA.data()), A::Write(amounts.DXA.data()),
            A::Write(amounts.MXA.data()), A::Write(amounts.UXA.data()),
            A::Write(amounts.OXA.data()), A::Write(amounts.SXA.data())};
  }

  // Every amount of layer k from the rates.
  template <typename Release>
  QUILAR_KERNEL_PART void Form(const LayerRates<Real, Release>& r, int k, Real delt) const {
    sxa[k] = r.sxr[k] * delt;
    oxa[k] = r.oxr[k] * delt;
    dxa[k] = r.dxr[k] * delt;
    mxa[k] = r.mxr[k] * delt;
    uxa[k] = r.uxr[k] * delt;
  }
  // Those of a middle layer, formed by MiddleAmounts.
  template <typename Release>
  QUILAR_KERNEL_PART void Store(const LayerRates<Real, Release>& r, int k, Real delt,
                                const LayerAmounts<Real>& a) const {
    sxa[k] = a.sxa;
    oxa[k] = a.oxa;
    dxa[k] = a.dxa;
    mxa[k] = a.mxa;
    uxa[k] = r.uxr[k] * delt;
  }

  // The new liquid of the outermost, the innermost and a single layer from the
  // amounts formed: the outermost takes the supply EXA(0), the innermost gives
  // up the uptake, a single layer does both, every term once.
  QUILAR_KERNEL_PART Real OuterLiquid(Real xl) const {
    return ((((Real(exa[0]) - dxa[1]) - mxa[1]) + oxa[1]) + sxa[1]) + xl;
  }
  QUILAR_KERNEL_PART Real InnerLiquid(int inc, Real xl) const {
    return ((((Real(dxa[inc - 1]) + mxa[inc - 1]) - uxa[inc]) + oxa[inc]) + sxa[inc]) + xl;
  }
  QUILAR_KERNEL_PART Real SingleLiquid(Real xl) const {
    return (((Real(exa[0]) - uxa[1]) + oxa[1]) + sxa[1]) + xl;
  }
};

}  // namespace quilar
