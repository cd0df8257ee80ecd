#include "model/grid.h"

#include "model/checked_number.h"
#include "model/fault_labels.h"
#include "model/kernel_variants.h"

namespace quilar {

void BuildGrid(const ModelParameters& p, Grid& grid) {
  using Real = Checked;
  const int inc = p.INC;
  const Real r0 = p.R;
  const Real li = p.LI;
  // Outer radius of the cylinder whose volume is V.
  AtLayer<Real>(quantity::kRSOIL, -1,
                [&] { grid.RSOIL = Value(Pow(Real(p.V) / (li * kPi), 0.5)); });
  AtLayer<Real>(quantity::kTHILAY, -1,
                [&] { grid.THILAY = Value((Real(grid.RSOIL) - r0) / static_cast<double>(inc)); });
  const Real thilay = grid.THILAY;

  AtLayer<Real>(quantity::kVOLRAndOPPR, inc + 1, [&] {
    grid.VOLLAY[inc + 1] = Value(((r0 * r0) * li) * kPi);
    grid.OPPLAY[inc + 1] = Value((li * r0) * kTwoPi);
  });
  grid.VOLR = grid.VOLLAY[inc + 1];
  grid.OPPR = grid.OPPLAY[inc + 1];

  // From the root outwards. The distance is a running sum of the thickness, and
  // each layer's volume is the cylinder at its outer radius less everything
  // inside it, so the volumes add up to the whole cylinder.
  Real half = 0.0;
  AtLayer<Real>(quantity::kDISLAY, -1, [&] { half = thilay * 0.5; });
  Real d = thilay;
  Real j = 1.0;
  Real enclosed = grid.VOLR;
  for (int k = inc; k >= 1; --k) {
    AtLayer<Real>(quantity::kLayerGeometry, k, [&] {
      const Real r = r0 + d;
      grid.VOLLAY[k] = Value((((r * r) * li) * kPi) - enclosed);
      grid.OPPLAY[k] = Value((r * li) * kTwoPi);
      grid.DISLAY[k] = Value(((j - Real(1.0)) * thilay) + half);
      d = d + thilay;
      j = j + Real(1.0);
      enclosed = enclosed + Real(grid.VOLLAY[k]);
    });
  }

  Real solid = 0.0;
  AtLayer<Real>(quantity::kVOLSOL, -1, [&] { solid = Real(1.0) - Real(p.T); });
  for (int k = 1; k <= inc; ++k) {
    AtLayer<Real>(quantity::kPhaseVolumes, k, [&] {
      grid.VOLLIQ[k] = Value(Real(grid.VOLLAY[k]) * p.T);
      grid.VOLSOL[k] = Value(Real(grid.VOLLAY[k]) * solid);
    });
  }
}

}  // namespace quilar
