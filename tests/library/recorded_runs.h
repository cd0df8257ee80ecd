#pragma once
// The recorded runs of tests/data, run through the library instead of the
// program: every byte of the console, the outcome and its exit status, and the
// result file, against what the program must produce.

#include <filesystem>
#include <string>
#include <vector>

#include "quilar/run.h"

namespace quilar::testing {

// One recorded run: its folder (inputs, and expected/ with exit, stdout,
// stderr_nonempty and files/).
struct RecordedRun {
  std::filesystem::path folder;
  std::string name;
};

// Every run under tests/data/conformance and tests/data/cases.
std::vector<RecordedRun> AllRecordedRuns();

// Runs it with `options` (console, answers and name are set from the run's
// inputs) and returns what differs from the record, empty when nothing does.
// The result file is written into `scratch`, a folder of the caller's.
// `how_it_ended`, when given, receives the run's line on how it ended.
std::string CompareWithRecord(const RecordedRun& run, RunOptions options,
                              const std::filesystem::path& scratch,
                              std::string* how_it_ended = nullptr);

}  // namespace quilar::testing
