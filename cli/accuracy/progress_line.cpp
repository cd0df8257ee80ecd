/*
 * Draws the study's running runs as one line that overwrites itself on a terminal. The constructor
 * asks once whether the descriptor is a terminal, and without one Show and Clear write nothing.
 * Show sends a carriage return and an erase before the new text, and Clear erases only what a Show
 * has drawn.
 */
#include "cli/accuracy/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "quilar/accuracy/study_text.h"
#include "quilar/write_all.h"

namespace quilar::accuracy {
namespace {

// A terminal that is gone takes no progress.
void Put(int fd, const std::string& text) {
  int error = 0;
  WriteAll(fd, text, error);
}

std::string Name(const StudyRun& run) {
  return run.role == RunRole::kGrid ? "INC " + std::to_string(run.layers) : RoleText(run.role);
}

}  // namespace

std::string ProgressText(const std::vector<StudyRun>& runs) {
  std::string running;
  for (const StudyRun& run : runs) {
    if (run.state != RunState::kRunning) continue;
    // Rounded down and kept from 0 to 100, so the bar has 0 to 10 marks and the padding of 10 -
    // filled can't go negative: 0.578 gives 57% and five marks.
    const int percent = std::clamp(static_cast<int>(std::floor(run.fraction * 100.0)), 0, 100);
    const int filled = percent / 10;
    running += " | " + Name(run) + " [" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(10 - filled), ' ') + "] " +
               std::to_string(percent) + "%";
  }
  const RunCount count = CountRuns(runs);
  return std::to_string(count.done) + " of " + std::to_string(count.planned) + " runs done" +
         running;
}

ProgressLine::ProgressLine(int fd) : fd_(fd), shown_(isatty(fd) == 1) {}

void ProgressLine::Show(const std::vector<StudyRun>& runs) {
  if (!shown_) return;
  Put(fd_, "\r\033[Kquilar-accuracy: " + ProgressText(runs));
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!shown_ || !drawn_) return;
  Put(fd_, "\r\033[K");
  drawn_ = false;
}

}  // namespace quilar::accuracy
