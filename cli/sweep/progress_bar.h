#pragma once
// A progress bar on the terminal: one line on standard error, redrawn as runs
// finish. Nothing at all when standard error is not a terminal, so that logs
// stay free of it.

#include <chrono>
#include <cstdint>

namespace quilar::sweep {

class ProgressBar {
 public:
  // total: the runs of the sweep; finished and failed: those already in the store.
  ProgressBar(std::int64_t total, std::int64_t finished, std::int64_t failed);
  ~ProgressBar();
  void Show(std::int64_t finished, std::int64_t failed);

 private:
  bool shown_;
  std::int64_t total_;
  std::int64_t before_finished_;
  std::int64_t before_failed_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace quilar::sweep
