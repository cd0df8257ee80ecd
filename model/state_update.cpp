#include "model/state_update.h"

namespace quilar {

void UpdateState(ModelState& s) {
  const int inc = s.INC;
  const double delt = s.DELT;
  // Every amount comes from the rates before any pool changes.
  for (int k = 1; k <= inc; ++k) {
    s.EXA[k - 1] = s.EXR[k - 1] * delt;
    s.SXA[k] = s.SXR[k] * delt;
    s.OXA[k] = s.OXR[k] * delt;
    s.DXA[k] = s.DXR[k] * delt;
    s.MXA[k] = s.MXR[k] * delt;
    s.UXA[k] = s.UXR[k] * delt;
  }

  double* const xl = s.XL.data();
  double* const xs = s.XS.data();
  double* const xo = s.XO.data();
  const double* const exa = s.EXA.data();
  const double* const dxa = s.DXA.data();
  const double* const mxa = s.MXA.data();
  const double* const uxa = s.UXA.data();
  const double* const oxa = s.OXA.data();
  const double* const sxa = s.SXA.data();

  if (inc == 1) {
    // A single layer takes the supply and gives up the uptake, every term once.
    xl[1] = (((exa[0] - uxa[1]) + oxa[1]) + sxa[1]) + xl[1];
  } else {
    xl[1] = ((((exa[0] - dxa[1]) - mxa[1]) + oxa[1]) + sxa[1]) + xl[1];
    for (int k = 2; k <= inc - 1; ++k) {
      xl[k] = (((((dxa[k - 1] - dxa[k]) - mxa[k]) + mxa[k - 1]) + oxa[k]) + sxa[k]) + xl[k];
    }
    xl[inc] = ((((dxa[inc - 1] + mxa[inc - 1]) - uxa[inc]) + oxa[inc]) + sxa[inc]) + xl[inc];
  }
  for (int k = 1; k <= inc; ++k) {
    xs[k] = xs[k] - sxa[k];
    xo[k] = xo[k] - oxa[k];
  }
  s.XR[inc + 1] = uxa[inc] + s.XR[inc + 1];

  for (int k = 1; k <= inc; ++k) {
    s.XSC[k] = xs[k] / s.VOLSOL[k];
    s.XLC[k] = xl[k] / s.VOLLIQ[k];
  }
}

void ComputeTotals(ModelState& s) {
  const int inc = s.INC;
  const double previous_totrt = s.TOTRT;
  double totall = 0.0;
  double totsl = 0.0;
  for (int k = 1; k <= inc; ++k) {
    const double sum = (s.XE[k - 1] + s.XS[k]) + s.XL[k];
    totall = totall + ((s.XR[k + 1] + s.XO[k]) + sum);
    totsl = totsl + (sum + s.XO[k]);
  }
  s.TOTALL = totall;
  s.TOTSL = totsl;
  s.TOTRT = s.XR[inc + 1];
  s.TOTTR = s.UXA[inc];
  s.RATIOA = (s.TOTRT + s.TOTSL) - s.TOTALL;
  s.RATIOB = s.TOTTR - (s.TOTRT - previous_totrt);
}

}  // namespace quilar
