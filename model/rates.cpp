#include "model/rates.h"

namespace quilar {
namespace {

// The exchange passes on to the solid phase the solid's share of the layer's net
// inflow N, so that a step keeps the ratio of XS to XL of the layer.
inline double Exchange(double net, double xl, double xs) { return -((net / (xl + xs)) * xs); }

}  // namespace

void ComputeRates(ModelState& s) {
  const int inc = s.INC;
  double* const xlc = s.XLC.data();
  double* const dxr = s.DXR.data();
  double* const mxr = s.MXR.data();

  // Diffusion over one layer thickness through face i, the outer surface of
  // layer i + 1; mass flow carries the concentration of the outer layer.
  for (int i = 1; i <= inc - 1; ++i) {
    dxr[i] = (((xlc[i] - xlc[i + 1]) / s.THILAY) * s.OPPLAY[i + 1]) * s.DE;
  }
  for (int i = 1; i <= inc - 1; ++i) mxr[i] = (xlc[i] * s.OPPR) * s.UP;

  // Saturating uptake above CMIN.
  const double c = xlc[inc] - s.CMIN;
  s.UXR[inc] = xlc[inc] > s.CMIN ? c * ((s.IMAX / (s.KM + c)) * s.OPPR) : 0.0;
  const double uptake = s.UXR[inc];

  if (s.SWA == 0) {
    s.EXR[0] = 0.0;
  } else if (s.SWA == 1) {  // the boundary delivers what the root takes up
    s.EXR[0] = uptake;
  }
  if (s.SWB == 0) {
    for (int k = 1; k <= inc; ++k) s.OXR[k] = 0.0;
  } else if (s.SWB == 1) {  // the release pools together deliver the uptake
    for (int k = 1; k <= inc; ++k) s.OXR[k] = (s.VOLLAY[k] / (s.V - s.VOLR)) * uptake;
  }

  double* const oxr = s.OXR.data();
  double* const sxr = s.SXR.data();
  const double* const xl = s.XL.data();
  const double* const xs = s.XS.data();
  if (inc == 1) {
    // A single layer is both outermost and innermost: supply in, uptake out.
    const double net = (s.EXR[0] - uptake) + oxr[1];
    sxr[1] = Exchange(net, xl[1], xs[1]);
    return;
  }
  sxr[1] = Exchange(((s.EXR[0] - dxr[1]) - mxr[1]) + oxr[1], xl[1], xs[1]);
  for (int k = 2; k <= inc - 1; ++k) {
    const double net = (((dxr[k - 1] - dxr[k]) - mxr[k]) + mxr[k - 1]) + oxr[k];
    sxr[k] = Exchange(net, xl[k], xs[k]);
  }
  const double net = ((dxr[inc - 1] - uptake) + mxr[inc - 1]) + oxr[inc];
  sxr[inc] = Exchange(net, xl[inc], xs[inc]);
}

}  // namespace quilar
