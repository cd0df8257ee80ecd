#pragma once
// The runs a sweep makes here, or a task of an emitted sweep makes, go into
// parts of the store (OUTDIR/parts/part-FIRST-LAST.nc, FIRST and LAST its
// first and last rows), each written as the runs finish and given its name
// when complete: a part is closed at the latest every `save_every` seconds
// (--save-every), so that a sweep killed outright (kill -9, a lost machine)
// loses at most that much of its work. Only finished runs go into a part. A sweep whose one part
// holds every row of the table, all finished, names it sweep.nc at once: nothing is left to merge.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/sweep/store_writer.h"

namespace quilar::sweep {

class PartWriter {
 public:
  // `whole`: this sweep runs every row of the table and the folder holds no
  // runs yet, so that its one part can be sweep.nc. `sync_first`: the files
  // of the runs' folders are put on the disk before a part that records them.
  // `runs`: the runs to come.
  PartWriter(const Folder& outdir, const StoreLayout& layout, const StoreIdentity& identity,
             const SweptValues& swept, std::int64_t rows, std::int64_t runs, bool whole,
             bool sync_first, double save_every);
  // A part under way is removed; a folder of parts left empty too.
  ~PartWriter();
  PartWriter(const PartWriter&) = delete;
  PartWriter& operator=(const PartWriter&) = delete;

  bool Add(const RunRecord& run, std::string& message);
  // Closes the part under way.
  bool Finish(std::string& message);
  // The runs went into sweep.nc itself.
  bool wrote_store() const { return wrote_store_; }

 private:
  bool Close(std::string& message);

  const Folder& outdir_;
  const StoreLayout& layout_;
  const StoreIdentity& identity_;
  const SweptValues& swept_;
  std::optional<Folder> parts_;
  std::optional<StoreWriter> writer_;
  std::int64_t rows_;
  std::int64_t runs_;
  bool whole_;
  bool sync_first_;
  double save_every_;
  bool open_ = false;
  bool wrote_store_ = false;
  int written_ = 0;
  std::chrono::steady_clock::time_point opened_;
};

}  // namespace quilar::sweep
