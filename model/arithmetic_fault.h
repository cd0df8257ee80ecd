#pragma once
// Arithmetic faults: a division by zero, an invalid operation or an overflow in
// any computation of the run ends it at once, with a report on standard error
// and exit status 1. Underflow is no fault.
//
// The hardware traps the three exceptions; the handler writes what the console
// still holds, the report, and ends the process. Code that detects a fault
// without an instruction that traps (an out-of-range conversion, say) reports it
// through ArithmeticFault.

namespace quilar {

enum class FaultKind { kDivisionByZero, kInvalidOperation, kOverflow };

// The report's text for a kind of fault.
const char* FaultText(FaultKind kind);

// Enables the traps for division by zero, invalid operation and overflow and
// installs the handler that ends the run.
void EnableArithmeticFaults();

// Ends the run with the report of an arithmetic fault.
[[noreturn]] void ArithmeticFault(FaultKind kind);

// Ends the run with a report of the run's own (a step that cannot be found, a
// clock that does not move): the console is finished, `message` goes to
// standard error, exit status 1.
[[noreturn]] void RunFailure(const char* message);

}  // namespace quilar
