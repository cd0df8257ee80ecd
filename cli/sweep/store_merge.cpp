/*
 * Walks the table from row 1 to the last and passes each run to the summary and, when asked, to a
 * new store. FindStores has already settled which file and which place give each row, so the merge
 * only follows source and index, groups neighbouring rows into blocks and reads each block through
 * a StoreReader. A small cache keeps the recently used readers open. The parts are removed after
 * the new store is finished, and the summary is committed last.
 */
#include "cli/sweep/store_merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <map>
#include <optional>

#include "cli/sweep/store_writer.h"

namespace quilar::sweep {
namespace {

// Runs read from a file at once: at most so many, of at most so many bytes.
constexpr std::size_t kRunsAtOnce = 1024;
constexpr std::size_t kBytesAtOnce = 8 << 20;
// Files open at once while merging.
constexpr std::size_t kOpenFiles = 16;

// The files of the sources, opened as the merge needs them.
class OpenFiles {
 public:
  OpenFiles(const StoreSources& sources, const StoreLayout& layout)
      : sources_(sources), layout_(layout) {}

  // Keeps the file numbers in order_ with the latest used in front; open_ and order_ must hold the
  // same numbers. The pointer is valid until a later call drops that file, so fetch it anew for
  // each block.
  const StoreReader* Get(std::int32_t file, std::string& message) {
    const auto found = open_.find(file);
    if (found != open_.end()) {
      order_.remove(file);
      order_.push_front(file);
      return &found->second;
    }
    // Dropping the reader used longest ago also closes its file, through the destructor of
    // StoreReader.
    if (open_.size() >= kOpenFiles) {
      open_.erase(order_.back());
      order_.pop_back();
    }
    const StoreFile& where = sources_.files[static_cast<std::size_t>(file)];
    std::optional<StoreReader> reader =
        StoreReader::Open(*where.folder, where.name, layout_, message);
    if (!reader) return nullptr;
    order_.push_front(file);
    return &open_.emplace(file, std::move(*reader)).first->second;
  }

 private:
  const StoreSources& sources_;
  const StoreLayout& layout_;
  std::map<std::int32_t, StoreReader> open_;
  std::list<std::int32_t> order_;
};

}  // namespace

bool MergeStores(const MergeInput& in, bool write_store, SummaryWriter& summary,
                 std::string& message) {
  const StoreSources& sources = *in.sources;
  const StoreLayout& layout = *in.layout;
  std::optional<StoreWriter> writer;
  if (write_store) {
    writer.emplace(*in.outdir, layout, *in.identity, *in.swept);
    if (!writer->Begin(in.outdir->Shown(kStoreFile), in.rows, message)) return false;
  }
  // For the summary alone only TOTRT is read.
  std::vector<bool> wanted;
  // When a store is written, `wanted` stays empty, which Read takes as every output.
  if (!write_store) {
    for (const StoreOutput& output : layout.outputs) wanted.push_back(output.variable == "TOTRT");
  }
  if (!summary.Begin(*in.outdir, message)) return false;
  static const std::string none;
  // Returns a reference, hence the static empty string for sweeps without result names. Otherwise
  // the list needs an entry for every row.
  const auto result_name = [&](std::int64_t row) -> const std::string& {
    return in.result_names && !in.result_names->empty()
               ? (*in.result_names)[static_cast<std::size_t>(row - 1)]
               : none;
  };
  OpenFiles files(sources, layout);
  std::vector<StoreRun> runs;
  for (std::int64_t row = 1; row <= in.rows;) {
    const std::size_t r = static_cast<std::size_t>(row - 1);
    const std::int32_t file = sources.source[r];
    // The defaults of StoreRun already say unfinished, with exit status -1 and no values.
    if (file < 0) {
      StoreRun unfinished;
      unfinished.row = row;
      if (!summary.Add(unfinished.View(), result_name(row), message)) return false;
      if (writer && !writer->Add(unfinished.View(), message)) return false;
      ++row;
      continue;
    }
    const StoreReader* reader = files.Get(file, message);
    if (reader == nullptr) return false;
    // The rows that follow in the same file, one after the other.
    const std::int64_t first = sources.index[r];
    // A run of 100,000 bytes gives blocks of 83 runs, one of 4,000 bytes hits the cap of 1024, and
    // one above 8 MiB is still read alone. The inner max avoids a division by zero when the file
    // has no times.
    const std::size_t most = std::clamp<std::size_t>(
        kBytesAtOnce / std::max<std::size_t>(1, reader->RunBytes()), 1, kRunsAtOnce);
    std::size_t count = 1;
    // Read takes one unbroken range. If rows 5, 6 and 7 lie at places 0, 1 and 3 of a file, the
    // block ends after row 6 and row 7 starts the next.
    while (count < most && row + static_cast<std::int64_t>(count) <= in.rows &&
           sources.source[r + count] == file &&
           sources.index[r + count] == first + static_cast<std::int64_t>(count)) {
      ++count;
    }
    if (!reader->Read(static_cast<std::size_t>(first), count, wanted, runs, message)) {
      return false;
    }
    for (const StoreRun& run : runs) {
      if (!summary.Add(run.View(), result_name(run.row), message)) return false;
      if (writer && !writer->Add(run.View(), message)) return false;
    }
    row += static_cast<std::int64_t>(count);
  }
  if (writer) {
    if (!writer->Finish(*in.outdir, kStoreFile, message)) return false;
    // The parts are in sweep.nc now.
    if (in.parts != nullptr) {
      // Until Finish has succeeded the parts may be the sole copy of their runs, so this must not
      // move up.
      for (const std::string& part : sources.parts) {
        if (!in.parts->Remove(part, message)) return false;
      }
      if (!in.parts->Sync(message)) return false;
      // AT_REMOVEDIR removes an empty folder only, so parts/ stays if it still holds something
      // else.
      unlinkat(in.outdir->fd(), kPartsFolder, AT_REMOVEDIR);
    }
  }
  return summary.Commit(message);
}

}  // namespace quilar::sweep
