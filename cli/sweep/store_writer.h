#pragma once
// Writes a store file (store_layout.h): a part that a task or a stretch of a
// sweep writes, or the merged sweep.nc. The runs come in the file's order and
// are laid out in blocks as the file holds them; a thread of the writer's own
// puts the full blocks into the file while the next ones fill, so memory stays
// bounded (a few blocks of about a MiB) whatever the number of runs. The file
// is made under a temporary name in its folder and takes its name only once it
// is complete, closed and on the disk; abandoned before, it is removed.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/sweep/output_folder.h"
#include "cli/sweep/store_layout.h"
#include "cli/sweep/store_run.h"
#include "cli/sweep/swept_values.h"

namespace quilar::sweep {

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
  // Adds the next run of the file (copied: the record may go once this returns).
  bool Add(const RunRecord& run, std::string& message);
  // The runs added so far, the first and last rows, those that finished.
  std::int64_t runs() const { return added_; }
  std::int64_t first_row() const { return first_row_; }
  std::int64_t last_row() const { return last_row_; }
  std::int64_t finished() const { return finished_; }
  // Writes what is left, marks the file complete (every run finished) or not,
  // closes it, puts it on the disk and gives it the name `name` in the
  // folder `to` (the writer's own folder or another of its file system).
  bool Finish(const Folder& to, std::string_view name, std::string& message);
  // Stops, removing the temporary file.
  void Abandon() noexcept;

  struct Block;
  struct File;

 private:
  bool Hand(std::string& message);
  bool Settle(std::string& message);
  void Work();
  bool Write(Block& block, std::string& message);
  bool Define(std::string& message);
  void Stop() noexcept;

  const Folder& folder_;
  const StoreLayout& layout_;
  const StoreIdentity& identity_;
  const SweptValues& swept_;
  std::string shown_;
  std::int64_t most_runs_ = 0;
  std::unique_ptr<File> file_;
  std::unique_ptr<Block> filling_;
  std::int64_t added_ = 0;
  std::int64_t finished_ = 0;
  std::int64_t first_row_ = 0;
  std::int64_t last_row_ = 0;

  // The thread that writes the blocks, and what it shares with the caller.
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Block>> handed_;   // full blocks for the thread, in order
  std::vector<std::unique_ptr<Block>> spares_;  // written blocks, to be filled again
  bool writing_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace quilar::sweep
