#include "model/checks.h"

#include <cstdint>

#include "textio/free_form.h"

namespace quilar {
namespace {

void Report(Console& console, const char* test, const char* pool, std::int32_t layer,
            const ModelState& s, PoolReport& report) {
  const Item items[] = {Item::Text("ERROR  "), Item::Text(test), Item::Integer(layer),
                        Item::Double(s.TIMED), Item::Double(s.DELT)};
  FreeFormWrite(console, items);
  if (report.lines++ == 0) {
    report.first_pool = pool;
    report.first_layer = layer;
  }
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

[[gnu::noinline]] bool AnyBelowZeroPortable(const ModelState& s) { return AnyBelowZero(s); }
#if defined(QUILAR_HAS_WIDE_KERNELS)
QUILAR_WIDE_TARGET bool AnyBelowZeroWide(const ModelState& s) { return AnyBelowZero(s); }
#endif

}  // namespace

PoolReport CheckPools(const ModelState& s, Console& console, Kernels kernels) {
#if defined(QUILAR_HAS_WIDE_KERNELS)
  const bool any = kernels == Kernels::kWide ? AnyBelowZeroWide(s) : AnyBelowZeroPortable(s);
#else
  (void)kernels;
  const bool any = AnyBelowZeroPortable(s);
#endif
  return any ? ReportPoolsBelowZero(s, console) : PoolReport{};
}

PoolReport ReportPoolsBelowZero(const ModelState& s, Console& console) {
  PoolReport report;
  for (std::int32_t l = 1; l <= s.INC; ++l) {
    if (s.XE[l] < 0.0) Report(console, "XE for L=", "XE", l, s, report);
    if (s.XL[l] < 0.0) Report(console, "XL for L=", "XL", l, s, report);
    if (s.XS[l] < 0.0) Report(console, "XS for L=", "XS", l, s, report);
    if (s.XO[l] < 0.0) Report(console, "XO for L=", "XO", l, s, report);
    if (s.XR[l + 1] < 0.0) Report(console, "XR for L=", "XR", l, s, report);
  }
  return report;
}

}  // namespace quilar
