#pragma once
// Reads a store file (store_layout.h) back: which sweep it belongs to, which
// rows it holds and which of them finished, and its runs a block at a time,
// for the merge of the parts into sweep.nc and for the summary.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sweep/output_folder.h"
#include "cli/sweep/store_layout.h"
#include "cli/sweep/store_run.h"

namespace quilar::sweep {

class StoreReader {
 public:
  ~StoreReader();
  StoreReader(StoreReader&& other) noexcept;
  StoreReader& operator=(StoreReader&&) = delete;
  StoreReader(const StoreReader&) = delete;

  // Opens the store `name` in the folder for a sweep of that layout. Nothing,
  // with the message, when it cannot be read or is no store of quilar-sweep.
  static std::optional<StoreReader> Open(const Folder& folder, std::string_view name,
                                         const StoreLayout& layout, std::string& message);

  const StoreIdentity& identity() const { return identity_; }
  // The mark set last: false for a file that was not written to its end.
  bool written_to_end() const { return written_to_end_; }
  // The rows of the file's runs (from 1) and their exit statuses (-1: not finished).
  const std::vector<std::int64_t>& rows() const { return rows_; }
  const std::vector<int>& exit_statuses() const { return exit_statuses_; }
  std::size_t times() const { return times_; }
  // The bytes of a run's values in the file, every output at every time.
  std::size_t RunBytes() const;

  // Runs [first, first + count) of the file, with the values of the outputs
  // whose flag is set in `outputs` (every output when it is empty).
  bool Read(std::size_t first, std::size_t count, const std::vector<bool>& outputs,
            std::vector<StoreRun>& runs, std::string& message) const;

 private:
  StoreReader() = default;
  bool Failed(int status, std::string& message) const;

  int ncid_ = -1;
  std::string shown_;
  const StoreLayout* layout_ = nullptr;
  StoreIdentity identity_;
  bool written_to_end_ = false;
  std::vector<std::int64_t> rows_;
  std::vector<int> exit_statuses_;
  std::size_t times_ = 0;
  std::size_t layers_ = 0;
  int time_s_var_ = -1, outcome_var_ = -1, message_var_ = -1, warnings_var_ = -1;
  std::vector<int> output_vars_;
};

}  // namespace quilar::sweep
