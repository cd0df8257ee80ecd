#include "model/checks.h"

#include <cstdint>

#include "textio/free_form.h"

namespace quilar {
namespace {

void Report(Console& console, const char* test, std::int32_t layer, const ModelState& s) {
  const Item items[] = {Item::Text("ERROR  "), Item::Text(test), Item::Integer(layer),
                        Item::Double(s.TIMED), Item::Double(s.DELT)};
  FreeFormWrite(console, items);
}

// Whether any tested pool is below zero: one scan over the layers without a
// branch per value, since a healthy run has none.
QUILAR_KERNEL_PART bool AnyBelowZero(const ModelState& s) {
  const double* __restrict const xe = s.XE.data();
  const double* __restrict const xl = s.XL.data();
  const double* __restrict const xs = s.XS.data();
  const double* __restrict const xo = s.XO.data();
  const double* __restrict const xr = s.XR.data();
  std::uint64_t below = 0;  // all ones where a value is below zero
  QUILAR_INDEPENDENT_LAYERS
  for (int l = 1; l <= s.INC; ++l) {
    below |= LaneMask(xe[l] < 0.0) | LaneMask(xl[l] < 0.0) | LaneMask(xs[l] < 0.0) |
             LaneMask(xo[l] < 0.0) | LaneMask(xr[l + 1] < 0.0);
  }
  return below != 0;
}

}  // namespace

void CheckPools(const ModelState& s, Console& console, VectorWidth width) {
  if (InVectors<&AnyBelowZero>(width, s)) ReportPoolsBelowZero(s, console);
}

void ReportPoolsBelowZero(const ModelState& s, Console& console) {
  for (std::int32_t l = 1; l <= s.INC; ++l) {
    if (s.XE[l] < 0.0) Report(console, "XE for L=", l, s);
    if (s.XL[l] < 0.0) Report(console, "XL for L=", l, s);
    if (s.XS[l] < 0.0) Report(console, "XS for L=", l, s);
    if (s.XO[l] < 0.0) Report(console, "XO for L=", l, s);
    if (s.XR[l + 1] < 0.0) Report(console, "XR for L=", l, s);
  }
}

}  // namespace quilar
