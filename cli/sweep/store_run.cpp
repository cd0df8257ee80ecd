/*
 * Finds the last value present for an output by stepping back from the run's final time through
 * its flat array.
 */
#include "cli/sweep/store_run.h"

#include <cmath>
#include <limits>

namespace quilar::sweep {

float LastValue(const RunRecord& run, std::size_t k) {
  if (!run.finished || k >= run.widths.size() || run.widths[k] == 0) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  // With 4 times and widths {1, 3}, output 1 starts at 4 and its last time at 4 + 3 * 3 = 13, the
  // first layer.
  std::size_t at = 0;
  for (std::size_t j = 0; j < k; ++j) {
    at += run.times.size() * static_cast<std::size_t>(run.widths[j]);
  }
  const std::size_t width = static_cast<std::size_t>(run.widths[k]);
  for (std::size_t t = run.times.size(); t-- > 0;) {
    const float value = run.value(at + t * width);
    if (!std::isnan(value)) return value;
  }
  return std::numeric_limits<float>::quiet_NaN();
}

}  // namespace quilar::sweep
