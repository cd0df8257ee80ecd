#pragma once
// The rate sums of the step choice, SUMLIQ and SUMSOL, layer by layer: parts of
// the checked step choice and of the fast rates, which form the sums in the
// same sweep as the exchange (model/rates.cpp).

#include "model/checked_number.h"
#include "model/kernel_variants.h"

namespace quilar {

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

}  // namespace quilar
