#include "model/checks.h"

#include <cstdint>

#include "model/wide_vectors.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

void Report(const char* test, std::int32_t layer, const ModelState& s) {
  const Item items[] = {Item::Text("ERROR  "), Item::Text(test), Item::Integer(layer),
                        Item::Double(s.TIMED), Item::Double(s.DELT)};
  FreeFormWrite(items);
}

// Whether any tested pool is below zero: one scan over the layers without a
// branch per value, since a healthy run has none.
QUILAR_WIDE_VECTORS
bool AnyBelowZero(int inc, const double* __restrict xe, const double* __restrict xl,
                  const double* __restrict xs, const double* __restrict xo,
                  const double* __restrict xr) {
  std::uint64_t below = 0;  // all ones where a value is below zero
  for (int l = 1; l <= inc; ++l) {
    below |= LaneMask(xe[l] < 0.0) | LaneMask(xl[l] < 0.0) | LaneMask(xs[l] < 0.0) |
             LaneMask(xo[l] < 0.0) | LaneMask(xr[l + 1] < 0.0);
  }
  return below != 0;
}

}  // namespace

void CheckPools(const ModelState& s) {
  if (!AnyBelowZero(s.INC, s.XE.data(), s.XL.data(), s.XS.data(), s.XO.data(), s.XR.data())) {
    return;
  }
  for (std::int32_t l = 1; l <= s.INC; ++l) {
    if (s.XE[l] < 0.0) Report("XE for L=", l, s);
    if (s.XL[l] < 0.0) Report("XL for L=", l, s);
    if (s.XS[l] < 0.0) Report("XS for L=", l, s);
    if (s.XO[l] < 0.0) Report("XO for L=", l, s);
    if (s.XR[l + 1] < 0.0) Report("XR for L=", l, s);
  }
}

}  // namespace quilar
