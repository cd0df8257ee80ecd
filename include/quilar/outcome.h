#pragma once
// How a run of QUILAR ends, and the exit status the command-line program gives
// for each end.

#include <string_view>

namespace quilar {

enum class Outcome {
  kNormalEnd,        // the run reached its final time: exit status 0
  kErrorStop,        // the parameter file cannot be used: exit status 2
  kArithmeticFault,  // a division by zero, an invalid operation or an overflow: 1
  kRunFailure,       // the model cannot go on, or a file cannot be read or written: 1
  kCancelled,        // the caller asked the run to stop: 130
};

enum class FaultKind { kDivisionByZero, kInvalidOperation, kOverflow };

// The exit status of the command-line program for an outcome.
int ExitStatus(Outcome outcome);

// "normal end", "error stop", "arithmetic fault", "run failure", "cancelled".
std::string_view OutcomeName(Outcome outcome);

// "division by zero", "invalid operation", "overflow".
std::string_view FaultName(FaultKind kind);

}  // namespace quilar
