#pragma once
// What a sweep's folder already holds of its runs: sweep.nc and the parts in
// parts/ (written by the tasks of an emitted sweep, or by a sweep here that
// was stopped), each checked to belong to this sweep by its provenance. Only
// files that were written to their end count: a file is made under a
// temporary name and takes its own only once complete and on the disk, so a
// file left half-written (by kill -9 or a lost machine) still has its
// temporary name; the sweep that holds the folder alone removes it, and its
// runs are run again.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/sweep/output_folder.h"
#include "cli/sweep/store_reader.h"

namespace quilar::sweep {

inline constexpr const char* kStoreFile = "sweep.nc";
inline constexpr const char* kPartsFolder = "parts";

// A message naming the first symbolic link among the names the sweep makes,
// replaces or removes in its folder (the lock, the store, the summary, the
// parts, the run folders, the emitted files, temporary files), or nothing.
std::optional<std::string> PlantedLink(const Folder& outdir);

// Removes the temporary files that sweeps which were stopped left in the
// folder and in parts/; gives a note for each.
bool RemoveTemporaries(const Folder& outdir, const Folder* parts, std::vector<std::string>& notes,
                       std::string& message);

struct StoreFile {
  const Folder* folder = nullptr;
  std::string name;
};

struct StoreSources {
  std::vector<StoreFile> files;    // sweep.nc first where it counts, then the parts
  std::vector<std::string> parts;  // the names in parts/ among them
  bool has_store = false;          // files[0] is sweep.nc
  // For each row of the table (from 1 at index 0): its file in files and its
  // place there, -1 where no file holds it finished.
  std::vector<std::int32_t> source;
  std::vector<std::int64_t> index;
  std::int64_t finished = 0;
  std::int64_t failed = 0;
};

// Opens sweep.nc and every part, refusing one that belongs to another sweep;
// a store file without the mark that it was written to its end gets a note
// and is left out (removed when `alone`, as the folder's only sweep).
bool FindStores(const Folder& outdir, const Folder* parts, const StoreLayout& layout,
                const StoreIdentity& sweep, std::int64_t rows, bool alone, StoreSources& sources,
                std::vector<std::string>& notes, std::string& message);

}  // namespace quilar::sweep
