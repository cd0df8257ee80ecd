#include "model/state_update.h"

#include "model/wide_vectors.h"

namespace quilar {
namespace {

// The amounts and the liquid of the middle layers, k = 2 to INC - 1: the liquid
// gains what diffuses and flows in through its outer face, is released and
// exchanged, and loses what leaves through its inner face (the amounts of face
// k - 1 are formed again from their rates: the same products).
QUILAR_WIDE_VECTORS
void MiddleLiquids(int inc, double delt, const double* __restrict sxr, const double* __restrict oxr,
                   const double* __restrict dxr, const double* __restrict mxr,
                   const double* __restrict uxr, double* __restrict sxa, double* __restrict oxa,
                   double* __restrict dxa, double* __restrict mxa, double* __restrict uxa,
                   double* __restrict xl) {
  ForLayersAligned(xl, 2, inc - 1, [&](int k) {
    const double sxa_k = sxr[k] * delt;
    const double oxa_k = oxr[k] * delt;
    const double dxa_k = dxr[k] * delt;
    const double mxa_k = mxr[k] * delt;
    sxa[k] = sxa_k;
    oxa[k] = oxa_k;
    dxa[k] = dxa_k;
    mxa[k] = mxa_k;
    uxa[k] = uxr[k] * delt;
    const double dxa_outer = dxr[k - 1] * delt;
    const double mxa_outer = mxr[k - 1] * delt;
    xl[k] = (((((dxa_outer - dxa_k) - mxa_k) + mxa_outer) + oxa_k) + sxa_k) + xl[k];
  });
}

// The solid and the release pool of every layer give up what they exchange and
// release; then the concentrations of both phases.
QUILAR_WIDE_VECTORS
void SolidsAndConcentrations(int inc, const double* __restrict sxa, const double* __restrict oxa,
                             const double* __restrict volsol, const double* __restrict volliq,
                             const double* __restrict xl, double* __restrict xs,
                             double* __restrict xo, double* __restrict xsc,
                             double* __restrict xlc) {
  ForLayersAligned(xs, 1, inc, [&](int k) {
    const double xs_k = xs[k] - sxa[k];
    xs[k] = xs_k;
    xo[k] = xo[k] - oxa[k];
    xsc[k] = xs_k / volsol[k];
    xlc[k] = xl[k] / volliq[k];
  });
}

QUILAR_WIDE_VECTORS
void SupplyAmounts(int inc, double delt, const double* __restrict exr, double* __restrict exa) {
  ForLayersAligned(exa, 0, inc - 1, [&](int k) { exa[k] = exr[k] * delt; });
}

}  // namespace

// Every amount comes from the rates of the previous pass, so no pool that
// changes here feeds an amount of the same pass.
void UpdateState(ModelState& s) {
  const int inc = s.INC;
  const double delt = s.DELT;
  double* const exa = s.EXA.data();
  double* const dxa = s.DXA.data();
  double* const mxa = s.MXA.data();
  double* const uxa = s.UXA.data();
  double* const oxa = s.OXA.data();
  double* const sxa = s.SXA.data();
  double* const xl = s.XL.data();
  SupplyAmounts(inc, delt, s.EXR.data(), exa);

  auto amounts = [&](int k) {
    sxa[k] = s.SXR[k] * delt;
    oxa[k] = s.OXR[k] * delt;
    dxa[k] = s.DXR[k] * delt;
    mxa[k] = s.MXR[k] * delt;
    uxa[k] = s.UXR[k] * delt;
  };
  amounts(1);
  if (inc == 1) {
    // A single layer takes the supply and gives up the uptake, every term once.
    xl[1] = (((exa[0] - uxa[1]) + oxa[1]) + sxa[1]) + xl[1];
  } else {
    xl[1] = ((((exa[0] - dxa[1]) - mxa[1]) + oxa[1]) + sxa[1]) + xl[1];
    MiddleLiquids(inc, delt, s.SXR.data(), s.OXR.data(), s.DXR.data(), s.MXR.data(), s.UXR.data(),
                  sxa, oxa, dxa, mxa, uxa, xl);
    amounts(inc);
    xl[inc] = ((((dxa[inc - 1] + mxa[inc - 1]) - uxa[inc]) + oxa[inc]) + sxa[inc]) + xl[inc];
  }
  SolidsAndConcentrations(inc, sxa, oxa, s.VOLSOL.data(), s.VOLLIQ.data(), xl, s.XS.data(),
                          s.XO.data(), s.XSC.data(), s.XLC.data());
  s.XR[inc + 1] = uxa[inc] + s.XR[inc + 1];  // the root keeps what it takes up
}

void ComputeTotals(ModelState& s) {
  const int inc = s.INC;
  const double previous_totrt = s.TOTRT;
  const double* const xe = s.XE.data();
  const double* const xs = s.XS.data();
  const double* const xl = s.XL.data();
  const double* const xr = s.XR.data();
  const double* const xo = s.XO.data();
  double totall = 0.0;
  double totsl = 0.0;
  for (int k = 1; k <= inc; ++k) {
    const double sum = (xe[k - 1] + xs[k]) + xl[k];
    totall = totall + ((xr[k + 1] + xo[k]) + sum);
    totsl = totsl + (sum + xo[k]);
  }
  s.TOTALL = totall;
  s.TOTSL = totsl;
  s.TOTRT = s.XR[inc + 1];
  s.TOTTR = s.UXA[inc];
  s.RATIOA = (s.TOTRT + s.TOTSL) - s.TOTALL;
  s.RATIOB = s.TOTTR - (s.TOTRT - previous_totrt);
}

}  // namespace quilar
