/*
 * Puts fault kinds into words and throws them for the checked operators.
 */
#include "model/arithmetic_fault.h"

#include "model/checked_number.h"

namespace quilar {

const char* FaultText(FaultKind kind) {
  switch (kind) {
    case FaultKind::kDivisionByZero:
      return "division by zero";
    case FaultKind::kInvalidOperation:
      return "invalid operation";
    case FaultKind::kOverflow:
      return "overflow";
  }
  // Only a value outside the enumerators gets here.
  return "arithmetic fault";
}

// Quantity stays null and index -1 at the throw.
void ThrowArithmeticFault(FaultKind kind) { throw ArithmeticFault{kind}; }

}  // namespace quilar
