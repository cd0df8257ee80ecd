#pragma once
// Model arithmetic with the floating-point traps off. The program traps a
// division by zero, an invalid operation and an overflow and ends there; the
// checker lets the operation finish and reads the exception flags instead, so
// it can say which fault the run would meet without meeting it itself.

#include <optional>

#include "model/arithmetic_fault.h"

namespace quilar::check {

struct Watched {
  std::optional<FaultKind> fault;  // the fault the run would report
  bool several = false;            // more than one kind was raised in the operation
};

// Clears the flags before an operation.
void BeginWatch();

// The fault the flags since BeginWatch stand for. When one operation raised more
// than one kind the first cannot be told from the flags: a division by zero or
// an overflow is named before an invalid operation, which their infinities so
// often cause, and a division by zero before an overflow.
Watched EndWatch();

// The operation's arithmetic must happen in calls out of line (the model's own
// functions are): a compiler may move arithmetic it can see past the reading of
// the flags.
template <typename Operation>
Watched Watch(Operation&& operation) {
  BeginWatch();
  operation();
  return EndWatch();
}

}  // namespace quilar::check
