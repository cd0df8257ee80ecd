#pragma once
// Writes a store file (store_layout.h): a part that a task or a stretch of a
// sweep writes, or the merged sweep.nc. The runs come in the file's order and
// go to the disk a block at a time, so memory stays bounded whatever the
// number of runs. The file is made under a temporary name in its folder and
// takes its name only once it is complete, closed and on the disk; abandoned
// before, it is removed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sweep/output_folder.h"
#include "cli/sweep/store_layout.h"
#include "cli/sweep/swept_values.h"
#include "quilar/outcome.h"

namespace quilar::sweep {

// One run as a store holds it.
struct StoreRun {
  std::int64_t row = 0;  // from 1
  bool finished = false;
  int exit_status = -1;                   // -1 when not finished
  Outcome outcome = Outcome::kNormalEnd;  // when finished
  std::string message;
  std::string warnings;  // one a line
  std::vector<double> times;
  // Output k at every time, then output k + 1, ...: times.size() x widths[k]
  // values for output k, time-major (the values the result file holds).
  std::vector<std::int32_t> widths;
  std::vector<float> values;
};

// The outcomes a store records by code, the number of each Outcome (a run
// that did not finish has -1); the names of the codes as the variable's
// flag_meanings give them ("normal_end error_stop ...").
inline constexpr Outcome kStoredOutcomes[] = {Outcome::kNormalEnd, Outcome::kErrorStop,
                                              Outcome::kArithmeticFault, Outcome::kRunFailure};

class StoreWriter {
 public:
  StoreWriter(const Folder& folder, const StoreLayout& layout, const StoreIdentity& identity,
              const SweptValues& swept);
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // Begins a file in the folder; `shown` names it in messages, and it will
  // hold at most `most_runs` runs (which sizes its blocks for a small file).
  bool Begin(const std::string& shown, std::int64_t most_runs, std::string& message);
  // Adds the next run of the file.
  bool Add(StoreRun run, std::string& message);
  // The runs added so far.
  std::int64_t runs() const { return added_; }
  std::int64_t first_row() const { return first_row_; }
  std::int64_t last_row() const { return last_row_; }
  // The runs added so far that finished.
  std::int64_t finished() const { return finished_; }
  // Writes what is left, marks the file complete (every run finished) or not,
  // closes it, puts it on the disk and gives it the name `name` in the
  // folder `to` (the writer's own folder or another of its file system).
  bool Finish(const Folder& to, std::string_view name, std::string& message);
  // Stops, removing the temporary file.
  void Abandon() noexcept;

 private:
  struct Open;
  bool Define(std::string& message);
  bool Flush(std::string& message);
  bool Failed(int status, std::string_view what, std::string& message);

  const Folder& folder_;
  const StoreLayout& layout_;
  const StoreIdentity& identity_;
  const SweptValues& swept_;
  std::unique_ptr<Open> open_;
  std::vector<StoreRun> block_;
  std::string shown_;
  std::int64_t most_runs_ = 0;
  std::int64_t added_ = 0;
  std::int64_t finished_ = 0;
  std::int64_t first_row_ = 0;
  std::int64_t last_row_ = 0;
};

}  // namespace quilar::sweep
