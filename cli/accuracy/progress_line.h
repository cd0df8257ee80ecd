#pragma once
// The study's progress on a terminal: one line on standard error, redrawn in
// place, that names every run and how far it is. Nothing is shown where the
// stream is not a terminal.

#include <string>
#include <vector>

#include "quilar/accuracy/accuracy_study.h"

namespace quilar::accuracy {

class ProgressLine {
 public:
  explicit ProgressLine(int fd);
  bool shown() const { return shown_; }
  void Show(const std::vector<StudyRun>& runs);
  void Clear();

 private:
  int fd_;
  bool shown_;
  bool drawn_ = false;
};

// The line for the runs' states: "3 of 5 runs done | INC 40 [#####     ] 52%", the
// runs still waiting counted among those planned.
std::string ProgressText(const std::vector<StudyRun>& runs);

}  // namespace quilar::accuracy
