/*
 * Derives the starting state in stages that feed each other: ALPHA and GAMMA, then the
 * concentrations, then the amounts as concentration times the liquid or solid volume from the
 * grid. A switch value that no branch handles leaves its targets as they were.
 */
#include "model/initial_state.h"

#include <algorithm>

#include "model/checked_number.h"
#include "model/kernel_variants.h"

namespace quilar {

// Set once, in the checked arithmetic: throws ArithmeticFault at a fault.
void SetInitialState(ModelState& s) {
  using Real = Checked;
  const int inc = s.INC;
  AtLayer<Real>("ALPHA", -1, [&] { s.ALPHA = Value(Real(s.IMAX) / (Real(s.KM) + s.CLI)); });
  AtLayer<Real>("GAMMA", -1, [&] {
    // SWE = 1 leaves B out of the divisor, as if it were 1.
    if (s.SWE == 0 || s.SWE == 2) {
      // Left before right, here and below, where both sides could fault.
      const Real flow = -(Real(s.R) * s.UP);
      s.GAMMA = Value(flow / (Real(s.DE) * s.B));
    } else if (s.SWE == 1) {
      s.GAMMA = Value((-(Real(s.R) * s.UP)) / s.DE);
    }
  });

  // Index 0 must be zero: the rising profile reads it for layer 1.
  std::fill(s.XLC.begin(), s.XLC.end(), 0.0);
  for (int k = 1; k <= inc; ++k) {
    AtLayer<Real>("XLC and XSC of layer", k, [&] {
      if (s.SWD == 0) {  // uniform
        s.XLC[k] = s.CLI;
        s.XSC[k] = Value(Real(s.CLI) * s.B);
      } else if (s.SWD == 1) {  // steady-state profile around a root taking up
        // Radius of the layer's middle in units of the root radius.
        const Real q = (Real(s.DISLAY[k]) + s.R) / s.R;
        const Real power = Pow(q, s.GAMMA);
        const Real profile = (power * (Real(s.UP) - s.ALPHA)) + s.ALPHA;
        // UP divides here, so it must not be zero.
        s.XLC[k] = Value(profile * (Real(s.CLI) / s.UP));
        s.XSC[k] = Value(Real(s.XLC[k]) * s.B);
      } else if (s.SWD == 2) {  // rising towards the root
        // Needs ascending k: with CLI = 1 the layers get 1, 1.1, 1.11 and so on.
        s.XLC[k] = Value((Real(s.XLC[k - 1]) * 0.1) + s.CLI);
        s.XSC[k] = Value(Real(s.XLC[k]) * s.B);
      }
    });
  }

  for (int k = 2; k <= inc + 1; ++k) s.XR[k] = 0.0;
  for (int k = 1; k <= inc; ++k) {
    AtLayer<Real>("XL and XS of layer", k, [&] {
      s.XL[k] = Value(Real(s.VOLLIQ[k]) * s.XLC[k]);
      s.XS[k] = Value(Real(s.VOLSOL[k]) * s.XSC[k]);
    });
  }

  if (s.SWA == 0 || s.SWA == 1) {
    const double supply = s.SWA == 1 ? 1.0E6 : 0.0;
    for (int k = 0; k <= inc; ++k) s.XE[k] = supply;
  }
  if (s.SWB == 0) {
    for (int k = 1; k <= inc; ++k) s.XO[k] = 0.0;
  } else if (s.SWB == 1) {  // one million shared in proportion to layer volume
    // The divisor is the soil volume without the root, so a layer holding a quarter of it gets
    // 250000.
    for (int k = 1; k <= inc; ++k) {
      AtLayer<Real>("XO of layer", k,
                    [&] { s.XO[k] = Value((Real(s.VOLLAY[k]) / (Real(s.V) - s.VOLR)) * 1.0E6); });
    }
  }

  for (LayerArray* array : {&s.EXR, &s.DXR, &s.MXR, &s.UXR, &s.OXR, &s.SXR, &s.EXA, &s.DXA, &s.MXA,
                            &s.UXA, &s.OXA, &s.SXA}) {
    std::fill(array->begin(), array->end(), 0.0);
  }
  // Agrees with the root pool XR[INC + 1], zeroed above.
  s.TOTRT = 0.0;
}

}  // namespace quilar
