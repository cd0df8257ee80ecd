// Power in the WebAssembly build against bits made natively by the C
// library's pow (tests/power/power_reference.cpp), for
// web/tests/node/power.test.mjs: records of x, y and the expected result, 24
// bytes each, in the module's memory.

#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "model/power.h"

extern "C" {

// Counts the records whose result differs from Power's in any bit, and writes
// the indices of the first `room` of them to `differing`.
EMSCRIPTEN_KEEPALIVE int CountPowerDifferences(const double* records, int count, int* differing,
                                               int room) {
  int differences = 0;
  for (int i = 0; i < count; ++i) {
    const double* record = records + 3 * i;
    const double result = quilar::Power(record[0], record[1]);
    if (std::memcmp(&result, &record[2], sizeof result) != 0) {
      if (differences < room) differing[differences] = i;
      ++differences;
    }
  }
  return differences;
}

// Power of one pair, for the report of a difference.
EMSCRIPTEN_KEEPALIVE void PowerBits(double x, double y, std::uint64_t* bits) {
  const double result = quilar::Power(x, y);
  std::memcpy(bits, &result, sizeof result);
}

}  // extern "C"
