#pragma once
// The rate sums of the step choice, SUMLIQ and SUMSOL, and the test of a step
// against the bounds they set. Parts of the kernels of the step choice and of
// the rates, which in the fast arithmetic form the sums in the same sweep as
// the exchange and test the step the step choice tries first.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "model/checked_number.h"
#include "model/kernel_variants.h"
#include "model/model_state.h"

namespace quilar {

// A rate sum up to this over DELTA (over 1 for a DELTA below 1) gives a product
// with any step that is far from overflow.
inline constexpr double kLargestSumTimesDelta = std::numeric_limits<double>::max() * 0.25;
inline double LargestRateSum(double delta) { return kLargestSumTimesDelta / std::max(delta, 1.0); }

// SUMLIQ of the outermost, a middle and the innermost layer: the rates that the
// next update adds to or takes from XL(k), from the rates of the layer's outer
// face, its inner face and the layer itself. `exr0` and `uxr` are |EXR(0)| and
// |UXR(INC)|.
template <typename Real>
QUILAR_KERNEL_PART Real OuterSum(Real exr0, Real dxr, Real mxr, Real oxr, Real sxr) {
  return (((Abs(dxr) + Abs(mxr)) + exr0) + Abs(oxr)) + Abs(sxr);
}
template <typename Real>
QUILAR_KERNEL_PART Real MiddleSum(Real dxr_outer, Real dxr, Real mxr_outer, Real mxr, Real oxr,
                                  Real sxr) {
  return ((((Abs(dxr_outer) + Abs(dxr)) + Abs(mxr_outer)) + Abs(mxr)) + Abs(oxr)) + Abs(sxr);
}
// MiddleSum with OXR zero.
QUILAR_KERNEL_PART double MiddleSumWithoutRelease(double dxr_outer, double dxr, double mxr_outer,
                                                  double mxr, double sxr) {
  return (((Abs(dxr_outer) + Abs(dxr)) + Abs(mxr_outer)) + Abs(mxr)) + Abs(sxr);
}
template <typename Real>
QUILAR_KERNEL_PART Real InnerSum(Real uxr, Real dxr_outer, Real mxr_outer, Real oxr, Real sxr) {
  return (((Abs(dxr_outer) + Abs(mxr_outer)) + uxr) + Abs(oxr)) + Abs(sxr);
}
// A single layer is both outermost and innermost: supply and uptake, once each.
template <typename Real>
QUILAR_KERNEL_PART Real SingleSum(Real exr0, Real uxr, Real oxr, Real sxr) {
  return ((exr0 + uxr) + Abs(oxr)) + Abs(sxr);
}

// The rate arrays a step choice reads and the sums it forms.
template <typename Real>
struct RateSums {
  int inc;
  Real exr0, uxr;
  In<Real> dxr, mxr, oxr, sxr;
  const double* aligned;  // SUMLIQ, for the alignment of the vector loop

  explicit RateSums(const ModelState& s)
      : inc(s.INC),
        exr0(Abs(Real(s.EXR[0]))),
        uxr(Abs(Real(s.UXR[s.INC]))),
        dxr(LayerArrays<Real>::Read(s.DXR.data())),
        mxr(LayerArrays<Real>::Read(s.MXR.data())),
        oxr(LayerArrays<Real>::Read(s.OXR.data())),
        sxr(LayerArrays<Real>::Read(s.SXR.data())),
        aligned(s.SUMLIQ.data()) {}

  // SUMLIQ and SUMSOL for every layer; sum(k, liquid, solid) receives each pair.
  template <typename Sum>
  QUILAR_KERNEL_PART void ForEach(Sum sum) const {
    if (inc == 1) {
      AtLayer<Real>("SUMLIQ of layer", 1,
                    [&] { sum(1, SingleSum<Real>(exr0, uxr, oxr[1], sxr[1]), Abs(sxr[1])); });
      return;
    }
    AtLayer<Real>("SUMLIQ of layer", 1, [&] {
      sum(1, OuterSum<Real>(exr0, dxr[1], mxr[1], oxr[1], sxr[1]), Abs(sxr[1]));
    });
    ForLayers<Real>(aligned, 2, inc - 1, "SUMLIQ of layer", [&](int k) {
      sum(k, MiddleSum<Real>(dxr[k - 1], dxr[k], mxr[k - 1], mxr[k], oxr[k], sxr[k]), Abs(sxr[k]));
    });
    AtLayer<Real>("SUMLIQ of layer", inc, [&] {
      sum(inc, InnerSum<Real>(uxr, dxr[inc - 1], mxr[inc - 1], oxr[inc], sxr[inc]), Abs(sxr[inc]));
    });
  }
};

// One step tested against every bound: SUMLIQ(k) x step against XL(k) x FTD and
// SUMSOL(k) x step against XS(k) x FTD. A sum above `largest` enters its product
// as `largest`, so that no product can overflow, and is marked too large; the
// test then stands for nothing. It raises no fault for an FTD within 1 in size.
// Fast arithmetic only.
struct BoundTest {
  double step, ftd, largest;
  std::uint64_t missed = 0, too_large = 0;  // lane masks, nonzero when any

  QUILAR_KERNEL_PART void Layer(double sumliq, double sumsol, double xl, double xs) {
    const double liquid = sumliq < largest ? sumliq : largest;
    const double solid = sumsol < largest ? sumsol : largest;
    missed |= LaneMask(liquid * step > xl * ftd) | LaneMask(solid * step > xs * ftd);
    too_large |= LaneMask(sumliq > largest) | LaneMask(sumsol > largest);
  }
  // The same for a layer's own pair of sums: SUMLIQ ends with the term that is
  // the whole of SUMSOL, and every term is at least zero, so SUMSOL is too
  // large only where SUMLIQ is.
  QUILAR_KERNEL_PART void LayerSums(double sumliq, double sumsol, double xl, double xs) {
    const double liquid = sumliq < largest ? sumliq : largest;
    const double solid = sumsol < largest ? sumsol : largest;
    missed |= LaneMask(liquid * step > xl * ftd) | LaneMask(solid * step > xs * ftd);
    too_large |= LaneMask(sumliq > largest);
  }
};

// The test of the step that the step choice tries first, the rung its last
// choices point to: made with the rate sums in the fast arithmetic wherever the
// step choice would make it (a ladder, an FTD within 1 in size).
struct FirstStepTest {
  bool made = false;
  BoundTest test{0.0, 0.0, 0.0};
};

// The test to make, not yet made.
FirstStepTest PlanFirstStepTest(const ModelState& state);

}  // namespace quilar
