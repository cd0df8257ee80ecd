/*
 * Fills the state a run starts from, in an order that later steps rely on: ALPHA and GAMMA shape
 * the steady-state profile, and the concentrations XLC and XSC are then multiplied by the grid's
 * phase volumes to give the amounts XL and XS. Computations that can fault run inside AtLayer,
 * which names the quantity and layer.
 */
#include "model/initial_state.h"

#include <algorithm>

#include "model/checked_number.h"
#include "model/fault_labels.h"
#include "model/kernel_variants.h"

namespace quilar {

// Set once, in the checked arithmetic: throws ArithmeticFault at a fault.
void SetInitialState(const ModelParameters& p, const Grid& grid, StartProfile& profile,
                     Pools& pools, Rates& rates, StepAmounts& amounts, Totals& totals) {
  using Real = Checked;
  const int inc = p.INC;
  AtLayer<Real>(quantity::kALPHA, -1,
                [&] { profile.ALPHA = Value(Real(p.IMAX) / (Real(p.KM) + p.CLI)); });
  AtLayer<Real>(quantity::kGAMMA, -1, [&] {
    // With R = 0.5, UP = 2, DE = 0.5 and B = 4, GAMMA is -0.5 here and -2 under SWE 1. Another SWE
    // leaves it unchanged.
    if (p.SWE == 0 || p.SWE == 2) {
      // Left before right, here and below, where both sides could fault.
      const Real flow = -(Real(p.R) * p.UP);
      profile.GAMMA = Value(flow / (Real(p.DE) * p.B));
    } else if (p.SWE == 1) {
      profile.GAMMA = Value((-(Real(p.R) * p.UP)) / p.DE);
    }
  });

  // Element 0 must be cleared too: the profile of SWD 2 reads it as the outer neighbour of layer
  // 1.
  std::fill(pools.XLC.begin(), pools.XLC.end(), 0.0);
  for (int k = 1; k <= inc; ++k) {
    AtLayer<Real>(quantity::kStartConcentrations, k, [&] {
      if (p.SWD == 0) {  // uniform
        pools.XLC[k] = p.CLI;
        pools.XSC[k] = Value(Real(p.CLI) * p.B);
      } else if (p.SWD == 1) {  // steady-state profile around a root taking up
        const Real q = (Real(grid.DISLAY[k]) + p.R) / p.R;
        const Real power = Pow(q, profile.GAMMA);
        // At q = 1 the power is 1 and steady equals UP, so XLC would be CLI there.
        const Real steady = (power * (Real(p.UP) - profile.ALPHA)) + profile.ALPHA;
        pools.XLC[k] = Value(steady * (Real(p.CLI) / p.UP));
        pools.XSC[k] = Value(Real(pools.XLC[k]) * p.B);
      } else if (p.SWD == 2) {  // rising towards the root
        // Needs ascending k: with CLI = 1 the layers get 1, 1.1, 1.11.
        pools.XLC[k] = Value((Real(pools.XLC[k - 1]) * 0.1) + p.CLI);
        pools.XSC[k] = Value(Real(pools.XLC[k]) * p.B);
      }
    });
  }

  for (int k = 2; k <= inc + 1; ++k) pools.XR[k] = 0.0;
  for (int k = 1; k <= inc; ++k) {
    AtLayer<Real>(quantity::kStartAmounts, k, [&] {
      pools.XL[k] = Value(Real(grid.VOLLIQ[k]) * pools.XLC[k]);
      pools.XS[k] = Value(Real(grid.VOLSOL[k]) * pools.XSC[k]);
    });
  }

  if (p.SWA == 0 || p.SWA == 1) {
    const double supply = p.SWA == 1 ? 1.0E6 : 0.0;
    for (int k = 0; k <= inc; ++k) pools.XE[k] = supply;
  }
  if (p.SWB == 0) {
    for (int k = 1; k <= inc; ++k) pools.XO[k] = 0.0;
  } else if (p.SWB == 1) {  // one million shared in proportion to layer volume
    for (int k = 1; k <= inc; ++k) {
      AtLayer<Real>(quantity::kStartReleasePool, k, [&] {
        // A layer with a quarter of V - VOLR gets 250000.
        pools.XO[k] = Value((Real(grid.VOLLAY[k]) / (Real(p.V) - grid.VOLR)) * 1.0E6);
      });
    }
  }

  for (LayerArray* array : rates.Arrays()) std::fill(array->begin(), array->end(), 0.0);
  for (LayerArray* array : amounts.Arrays()) std::fill(array->begin(), array->end(), 0.0);
  totals.TOTRT = 0.0;
}

}  // namespace quilar
