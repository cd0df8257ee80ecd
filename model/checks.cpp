#include "model/checks.h"

#include "textio/free_form.h"

namespace quilar {
namespace {

void Report(const char* test, std::int32_t layer, const ModelState& s) {
  const Item items[] = {Item::Text("ERROR  "), Item::Text(test), Item::Integer(layer),
                        Item::Double(s.TIMED), Item::Double(s.DELT)};
  FreeFormWrite(items);
}

}  // namespace

void CheckPools(const ModelState& s) {
  for (std::int32_t l = 1; l <= s.INC; ++l) {
    if (s.XE[l] < 0.0) Report("XE for L=", l, s);
    if (s.XL[l] < 0.0) Report("XL for L=", l, s);
    if (s.XS[l] < 0.0) Report("XS for L=", l, s);
    if (s.XO[l] < 0.0) Report("XO for L=", l, s);
    if (s.XR[l + 1] < 0.0) Report("XR for L=", l, s);
  }
}

}  // namespace quilar
