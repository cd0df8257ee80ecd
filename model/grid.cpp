#include "model/grid.h"

#include "model/checked_number.h"
#include "model/kernel_variants.h"

namespace quilar {

void BuildGrid(ModelState& s) {
  using Real = Checked;
  const int inc = s.INC;
  const Real r0 = s.R;
  const Real li = s.LI;
  // Outer radius of the cylinder whose volume is V.
  AtLayer<Real>("RSOIL", -1, [&] { s.RSOIL = Value(Pow(Real(s.V) / (li * kPi), 0.5)); });
  AtLayer<Real>("THILAY", -1,
                [&] { s.THILAY = Value((Real(s.RSOIL) - r0) / static_cast<double>(inc)); });
  const Real thilay = s.THILAY;

  AtLayer<Real>("VOLR and OPPR", inc + 1, [&] {
    s.VOLLAY[inc + 1] = Value(((r0 * r0) * li) * kPi);
    s.OPPLAY[inc + 1] = Value((li * r0) * kTwoPi);
  });
  s.VOLR = s.VOLLAY[inc + 1];
  s.OPPR = s.OPPLAY[inc + 1];

  // From the root outwards. The distance is a running sum of the thickness, and
  // each layer's volume is the cylinder at its outer radius less everything
  // inside it, so the volumes add up to the whole cylinder.
  Real half = 0.0;
  AtLayer<Real>("DISLAY", -1, [&] { half = thilay * 0.5; });
  Real d = thilay;
  Real j = 1.0;
  Real enclosed = s.VOLR;
  for (int k = inc; k >= 1; --k) {
    AtLayer<Real>("VOLLAY, OPPLAY and DISLAY of layer", k, [&] {
      const Real r = r0 + d;
      s.VOLLAY[k] = Value((((r * r) * li) * kPi) - enclosed);
      s.OPPLAY[k] = Value((r * li) * kTwoPi);
      s.DISLAY[k] = Value(((j - Real(1.0)) * thilay) + half);
      d = d + thilay;
      j = j + Real(1.0);
      enclosed = enclosed + Real(s.VOLLAY[k]);
    });
  }

  Real solid = 0.0;
  AtLayer<Real>("VOLSOL", -1, [&] { solid = Real(1.0) - Real(s.T); });
  for (int k = 1; k <= inc; ++k) {
    AtLayer<Real>("VOLLIQ and VOLSOL of layer", k, [&] {
      s.VOLLIQ[k] = Value(Real(s.VOLLAY[k]) * s.T);
      s.VOLSOL[k] = Value(Real(s.VOLLAY[k]) * solid);
    });
  }
}

}  // namespace quilar
