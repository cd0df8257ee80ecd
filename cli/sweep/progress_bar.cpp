/*
 * Draws a one-line bar on standard error, each time over the last by a carriage return. The
 * constructor draws the runs counted before, Show adds the current ones, and the destructor ends
 * the line.
 */
#include "cli/sweep/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace quilar::sweep {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::int64_t total, std::int64_t finished, std::int64_t failed)
    : shown_(isatty(STDERR_FILENO) == 1),
      total_(total),
      before_finished_(finished),
      before_failed_(failed),
      started_(std::chrono::steady_clock::now()) {
  Show(0, 0);
}

ProgressBar::~ProgressBar() {
  if (shown_) std::fputs("\n", stderr);
}

// Both counts are totals since the constructor, not increments.
void ProgressBar::Show(std::int64_t finished, std::int64_t failed) {
  if (!shown_) return;
  const std::int64_t done = before_finished_ + finished;
  // 5 of 20 runs fill 30 * 5 / 20 = 7 places, rounded down. A total of 0 shows a full bar instead
  // of dividing by it. More runs than the total would make the number of dots negative.
  const int filled = total_ > 0 ? static_cast<int>(kBarWidth * done / total_) : kBarWidth;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_)
          .count();
  std::fprintf(stderr, "\r[%s%s] %lld/%lld runs, %lld failed, %lld:%02lld ",
               std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kBarWidth - filled), '.').c_str(),
               static_cast<long long>(done), static_cast<long long>(total_),
               static_cast<long long>(before_failed_ + failed),
               static_cast<long long>(elapsed / 60), static_cast<long long>(elapsed % 60));
  std::fflush(stderr);
}

}  // namespace quilar::sweep
