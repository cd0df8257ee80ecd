#pragma once
// summary.csv: one row per run of the sweep, in the table's order: the run's
// name (run-0001), the row's values, its exit status (empty when it has not
// finished), its warnings (one a line), the last value of TOTRT it kept, its
// result file (with --result-files) and the message of a run that did not end
// normally. Lines end with LF; a cell holding a comma, a quote or a
// line end is quoted.
//
// A spreadsheet takes a cell that begins with =, +, - or @ (or a tab or a
// carriage return) for a formula; such a cell that is not a number gets a ' in
// front, so that it is shown as the text it is and never evaluated. Numbers
// such as -3e-7 stay as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/sweep/output_folder.h"
#include "cli/sweep/store_run.h"
#include "cli/sweep/sweep_table.h"

namespace quilar::sweep {

inline constexpr const char* kSummaryFile = "summary.csv";

// The cell as no spreadsheet evaluates it, quoted for CSV where it must be.
std::string SummaryCell(const std::string& text);

class SummaryWriter {
 public:
  // `totrt` is the output whose last value the summary shows, if kept.
  SummaryWriter(const SweepTable& table, std::optional<std::size_t> totrt, bool result_files);

  bool Begin(const Folder& folder, std::string& message);
  // The next row's run, in the table's order (not finished: only its values).
  bool Add(const RunRecord& run, const std::string& result_name, std::string& message);
  bool Commit(std::string& message);

  std::int64_t failed() const { return failed_; }
  std::int64_t unfinished() const { return unfinished_; }

 private:
  const SweepTable& table_;
  std::optional<std::size_t> totrt_;
  bool result_files_;
  NewFile file_;
  std::string line_;
  std::int64_t failed_ = 0;
  std::int64_t unfinished_ = 0;
};

}  // namespace quilar::sweep
