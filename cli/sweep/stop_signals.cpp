/*
 * Turns the first SIGINT, SIGTERM or SIGHUP into a flag read through StopAsked, and restores the
 * default action for the next.
 */
#include "cli/sweep/stop_signals.h"

#include <signal.h>

namespace quilar::sweep {
namespace {

std::atomic<bool> stop_asked{false};
// A signal handler may touch an atomic only if it is lock-free.
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Which of them this program handles (not those ignored from the start).
volatile sig_atomic_t handled[3] = {0, 0, 0};

extern "C" void AskToStop(int) {
  stop_asked.store(true);
  // The next one ends the process.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int i = 0; i < 3; ++i) {
    if (handled[i]) sigaction(kStopSignals[i], &fallback, nullptr);
  }
}

}  // namespace

void HandleStopSignals() {
  struct sigaction action {};
  action.sa_handler = AskToStop;
  sigemptyset(&action.sa_mask);
  // The three block one another while the handler runs, so a second signal waits until the
  // defaults are back.
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (int i = 0; i < 3; ++i) {
    struct sigaction before {};
    // A signal ignored from the start, as SIGHUP is under nohup, stays ignored.
    if (sigaction(kStopSignals[i], nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
      continue;
    }
    // Set before the handler is installed, which may run at once and reads it.
    handled[i] = 1;
    sigaction(kStopSignals[i], &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

const std::atomic<bool>& StopAsked() { return stop_asked; }

}  // namespace quilar::sweep
