/*
 * Brackets an operation between clearing the exception flags and reading them; underflow and
 * inexact results do not count as faults.
 */
#include "tools/check/fault_watch.h"

#include <cfenv>

namespace quilar::check {

void BeginWatch() { std::feclearexcept(FE_ALL_EXCEPT); }

Watched EndWatch() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  Watched watched;
  // Removing the lowest set bit leaves something only when at least two flags were raised.
  watched.several = (raised & (raised - 1)) != 0;
  if (raised & FE_DIVBYZERO) {
    watched.fault = FaultKind::kDivisionByZero;
  } else if (raised & FE_OVERFLOW) {
    watched.fault = FaultKind::kOverflow;
  } else if (raised & FE_INVALID) {
    watched.fault = FaultKind::kInvalidOperation;
  }
  return watched;
}

}  // namespace quilar::check
