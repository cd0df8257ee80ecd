#include "model/arithmetic_fault.h"

#include <fenv.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "textio/console.h"

namespace quilar {
namespace {

void WriteAll(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    ssize_t n = write(fd, text, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    left -= static_cast<size_t>(n);
  }
}

[[noreturn]] void EndWithReport(const char* what, const char* detail) {
  FinishConsoleFromSignal();
  WriteAll(2, "quilar: ");
  WriteAll(2, what);
  if (detail != nullptr) {
    WriteAll(2, ": ");
    WriteAll(2, detail);
  }
  WriteAll(2, "\n");
  _exit(1);
}

void OnFloatingPointTrap(int, siginfo_t* info, void*) {
  const char* text = "arithmetic fault";
  switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
      text = FaultText(FaultKind::kDivisionByZero);
      break;
    case FPE_FLTOVF:
    case FPE_INTOVF:
      text = FaultText(FaultKind::kOverflow);
      break;
    case FPE_FLTINV:
      text = FaultText(FaultKind::kInvalidOperation);
      break;
    default:
      break;
  }
  EndWithReport("floating-point error", text);
}

}  // namespace

const char* FaultText(FaultKind kind) {
  switch (kind) {
    case FaultKind::kDivisionByZero:
      return "division by zero";
    case FaultKind::kInvalidOperation:
      return "invalid operation";
    case FaultKind::kOverflow:
      return "overflow";
  }
  return "arithmetic fault";
}

void EnableArithmeticFaults() {
  struct sigaction action {};
  action.sa_sigaction = OnFloatingPointTrap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
}

void ArithmeticFault(FaultKind kind) { EndWithReport("floating-point error", FaultText(kind)); }

void RunFailure(const char* message) { EndWithReport(message, nullptr); }

}  // namespace quilar
