/*
 * Removes the watched temporary file when an ending signal arrives, then restores the default
 * action and raises the same signal again.
 */
#include "cli/ending_signals.h"

#include <signal.h>
#include <unistd.h>

namespace quilar::cli {
namespace {

// The program's one watch, read by the handler.
TemporaryFileWatch watch;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void EndBySignal(int signal) {
  watch.RemoveTemporary();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // A signal is blocked while its handler runs; still blocked, the raised one would stay pending
  // and _exit would end the program instead.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

TemporaryFileWatch& EndingWatch() { return watch; }

void HandleEndingSignals() {
  struct sigaction action {};
  action.sa_handler = EndBySignal;
  sigemptyset(&action.sa_mask);
  // With all three blocked in the handler, a second one cannot interrupt the removal.
  for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kEndingSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quilar::cli
