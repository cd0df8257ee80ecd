#pragma once
// The merge of what a sweep's folder holds into sweep.nc: every row of the
// table in its order, from sweep.nc and the parts (the first file that holds
// a row finished gives it), a row that no file holds with no values and exit
// status -1. The merged file replaces sweep.nc only once it is complete and
// on the disk; then the parts it took in are removed. Memory stays bounded:
// the runs go through a block at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/sweep/store_sources.h"
#include "cli/sweep/summary_file.h"
#include "cli/sweep/swept_values.h"

namespace quilar::sweep {

struct MergeInput {
  const Folder* outdir = nullptr;
  const Folder* parts = nullptr;  // nothing when the folder has no parts
  const StoreSources* sources = nullptr;
  const StoreLayout* layout = nullptr;
  const StoreIdentity* identity = nullptr;
  const SweptValues* swept = nullptr;
  std::int64_t rows = 0;
  // The result file's name of each row (--result-files), else none.
  const std::vector<std::string>* result_names = nullptr;
};

// Writes sweep.nc (unless `write_store` is false: then only the summary is
// made, from the files as they are) and the summary's rows into `summary`.
bool MergeStores(const MergeInput& input, bool write_store, SummaryWriter& summary,
                 std::string& message);

}  // namespace quilar::sweep
