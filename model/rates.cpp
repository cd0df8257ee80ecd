#include "model/rates.h"

#include "model/wide_vectors.h"

namespace quilar {
namespace {

// The exchange passes on to the solid phase the solid's share of the layer's net
// inflow N, so that a step keeps the ratio of XS to XL of the layer.
QUILAR_KERNEL_PART double Exchange(double net, double xl, double xs) {
  return -((net / (xl + xs)) * xs);
}

// Diffusion over one layer thickness through face i, the outer surface of layer
// i + 1; mass flow carries the concentration of the outer layer.
QUILAR_WIDE_VECTORS
void FlowsAcrossFaces(int inc, double thilay, double de, double oppr, double up,
                      const double* __restrict xlc, const double* __restrict opplay,
                      double* __restrict dxr, double* __restrict mxr) {
  ForLayersAligned(dxr, 1, inc - 1, [&](int i) {
    dxr[i] = (((xlc[i] - xlc[i + 1]) / thilay) * opplay[i + 1]) * de;
    mxr[i] = (xlc[i] * oppr) * up;
  });
}

// The release pools together deliver the uptake, shared by layer volume.
QUILAR_WIDE_VECTORS
void Release(int inc, double soil_volume, double uptake, const double* __restrict vollay,
             double* __restrict oxr) {
  ForLayersAligned(oxr, 1, inc, [&](int k) { oxr[k] = (vollay[k] / soil_volume) * uptake; });
}

QUILAR_WIDE_VECTORS
void ExchangeInMiddleLayers(int inc, const double* __restrict dxr, const double* __restrict mxr,
                            const double* __restrict oxr, const double* __restrict xl,
                            const double* __restrict xs, double* __restrict sxr) {
  ForLayersAligned(sxr, 2, inc - 1, [&](int k) {
    const double net = (((dxr[k - 1] - dxr[k]) - mxr[k]) + mxr[k - 1]) + oxr[k];
    sxr[k] = Exchange(net, xl[k], xs[k]);
  });
}

}  // namespace

void ComputeRates(ModelState& s) {
  const int inc = s.INC;
  double* const dxr = s.DXR.data();
  double* const mxr = s.MXR.data();
  FlowsAcrossFaces(inc, s.THILAY, s.DE, s.OPPR, s.UP, s.XLC.data(), s.OPPLAY.data(), dxr, mxr);

  // Saturating uptake above CMIN.
  const double xlc_root = s.XLC[inc];
  const double c = xlc_root - s.CMIN;
  s.UXR[inc] = xlc_root > s.CMIN ? c * ((s.IMAX / (s.KM + c)) * s.OPPR) : 0.0;
  const double uptake = s.UXR[inc];

  if (s.SWA == 0) {
    s.EXR[0] = 0.0;
  } else if (s.SWA == 1) {  // the boundary delivers what the root takes up
    s.EXR[0] = uptake;
  }
  double* const oxr = s.OXR.data();
  if (s.SWB == 0) {
    for (int k = 1; k <= inc; ++k) oxr[k] = 0.0;
  } else if (s.SWB == 1) {
    Release(inc, s.V - s.VOLR, uptake, s.VOLLAY.data(), oxr);
  }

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
  ExchangeInMiddleLayers(inc, dxr, mxr, oxr, xl, xs, sxr);
  const double net = ((dxr[inc - 1] - uptake) + mxr[inc - 1]) + oxr[inc];
  sxr[inc] = Exchange(net, xl[inc], xs[inc]);
}

}  // namespace quilar
