#include "model/initial_state.h"

#include <algorithm>
#include <cmath>

namespace quilar {

void SetInitialState(ModelState& s) {
  const int inc = s.INC;
  s.ALPHA = s.IMAX / (s.KM + s.CLI);
  if (s.SWE == 0 || s.SWE == 2) {
    s.GAMMA = (-(s.R * s.UP)) / (s.DE * s.B);
  } else if (s.SWE == 1) {
    s.GAMMA = (-(s.R * s.UP)) / s.DE;
  }

  std::fill(s.XLC.begin(), s.XLC.end(), 0.0);
  for (int k = 1; k <= inc; ++k) {
    if (s.SWD == 0) {  // uniform
      s.XLC[k] = s.CLI;
      s.XSC[k] = s.CLI * s.B;
    } else if (s.SWD == 1) {  // steady-state profile around a root taking up
      const double q = (s.DISLAY[k] + s.R) / s.R;
      s.XLC[k] = (((std::pow(q, s.GAMMA)) * (s.UP - s.ALPHA)) + s.ALPHA) * (s.CLI / s.UP);
      s.XSC[k] = s.XLC[k] * s.B;
    } else if (s.SWD == 2) {  // rising towards the root
      s.XLC[k] = (s.XLC[k - 1] * 0.1) + s.CLI;
      s.XSC[k] = s.XLC[k] * s.B;
    }
  }

  for (int k = 2; k <= inc + 1; ++k) s.XR[k] = 0.0;
  for (int k = 1; k <= inc; ++k) {
    s.XL[k] = s.VOLLIQ[k] * s.XLC[k];
    s.XS[k] = s.VOLSOL[k] * s.XSC[k];
  }

  if (s.SWA == 0 || s.SWA == 1) {
    const double supply = s.SWA == 1 ? 1.0E6 : 0.0;
    for (int k = 0; k <= inc; ++k) s.XE[k] = supply;
  }
  if (s.SWB == 0) {
    for (int k = 1; k <= inc; ++k) s.XO[k] = 0.0;
  } else if (s.SWB == 1) {  // one million shared in proportion to layer volume
    for (int k = 1; k <= inc; ++k) s.XO[k] = (s.VOLLAY[k] / (s.V - s.VOLR)) * 1.0E6;
  }

  for (std::vector<double>* array : {&s.EXR, &s.DXR, &s.MXR, &s.UXR, &s.OXR, &s.SXR, &s.EXA, &s.DXA,
                                     &s.MXA, &s.UXA, &s.OXA, &s.SXA}) {
    std::fill(array->begin(), array->end(), 0.0);
  }
  s.TOTRT = 0.0;
}

}  // namespace quilar
