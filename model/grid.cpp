#include "model/grid.h"

#include <cmath>

namespace quilar {

void BuildGrid(ModelState& s) {
  const int inc = s.INC;
  // Outer radius of the cylinder whose volume is V.
  s.RSOIL = std::pow(s.V / (s.LI * kPi), 0.5);
  s.THILAY = (s.RSOIL - s.R) / static_cast<double>(inc);

  s.VOLLAY[inc + 1] = ((s.R * s.R) * s.LI) * kPi;
  s.OPPLAY[inc + 1] = (s.LI * s.R) * kTwoPi;
  s.VOLR = s.VOLLAY[inc + 1];
  s.OPPR = s.OPPLAY[inc + 1];

  // From the root outwards. The distance is a running sum of the thickness, and
  // each layer's volume is the cylinder at its outer radius less everything
  // inside it, so the volumes add up to the whole cylinder.
  const double half = s.THILAY * 0.5;
  double d = s.THILAY;
  double j = 1.0;
  double enclosed = s.VOLR;
  for (int k = inc; k >= 1; --k) {
    const double r = s.R + d;
    s.VOLLAY[k] = (((r * r) * s.LI) * kPi) - enclosed;
    s.OPPLAY[k] = (r * s.LI) * kTwoPi;
    s.DISLAY[k] = ((j - 1.0) * s.THILAY) + half;
    d = d + s.THILAY;
    j = j + 1.0;
    enclosed = enclosed + s.VOLLAY[k];
  }

  const double solid = 1.0 - s.T;
  for (int k = 1; k <= inc; ++k) {
    s.VOLLIQ[k] = s.VOLLAY[k] * s.T;
    s.VOLSOL[k] = s.VOLLAY[k] * solid;
  }
}

}  // namespace quilar
