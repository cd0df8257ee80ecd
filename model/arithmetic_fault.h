#pragma once
// Arithmetic faults: a division by zero, an invalid operation or an overflow in
// any computation of the run ends it at once; underflow is no fault. No trap,
// flag or signal is needed to find them: the arithmetic of the model is written
// once over a number type (model/checked_number.h), and the checked type throws
// ArithmeticFault at the first operation that faults, in program order.

#include <cstdint>

#include "quilar/outcome.h"

namespace quilar {

// The report's words for a kind of fault: "division by zero", ...
const char* FaultText(FaultKind kind);

// Thrown by the checked arithmetic at the faulting operation. The loops that
// run it fill in which quantity and which layer or face it was computing.
struct ArithmeticFault {
  FaultKind kind;
  const char* quantity = nullptr;  // the model's name of what was computed, if known
  std::int32_t index = -1;         // its layer or face, -1 for none
};

}  // namespace quilar
