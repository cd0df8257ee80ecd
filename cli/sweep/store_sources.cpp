/*
 * Works out which file gives each row of the sweep table. FindStores opens sweep.nc and then the
 * parts in name order, refuses a file whose identity differs, and records for each finished row
 * the first file that holds it and its place there. MergeStores follows that record to read the
 * runs. The other two functions deal with the folder itself: one reports symbolic links under
 * names the sweep uses, the other clears temporary files.
 */
#include "cli/sweep/store_sources.h"

#include <algorithm>

#include "cli/sweep/cluster_scripts.h"
#include "cli/sweep/summary_file.h"
#include "cli/sweep/sweep_lock.h"

namespace quilar::sweep {
namespace {

bool IsPartName(std::string_view name) {
  return name.starts_with("part-") && name.ends_with(".nc");
}

// A new file that the sweep writes in its folder under a fixed name has to be added here, or
// PlantedLink will not look at it.
bool IsSweepName(std::string_view name) {
  const std::string_view fixed[] = {kLockFile,         kStoreFile,   kSummaryFile,
                                    "summary.csv.tmp", kPartsFolder, kSlurmScript,
                                    kParallelCommands, kSlurmLogs,   "run-one.sh"};
  return std::find(std::begin(fixed), std::end(fixed), name) != std::end(fixed) ||
         name.starts_with("run-") || IsTemporaryName(name);
}

}  // namespace

std::optional<std::string> PlantedLink(const Folder& outdir) {
  std::vector<std::string> names = outdir.Names();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (IsSweepName(name) && outdir.Kind(name) == EntryKind::kLink) return outdir.RefuseLink(name);
  }
  // The loop above has already returned if parts/ itself is a link, since its name is in the list.
  // Inside it a link of any name is refused.
  if (outdir.Kind(kPartsFolder) == EntryKind::kFolder) {
    std::string message;
    std::optional<Folder> parts = outdir.Child(kPartsFolder, false, message);
    if (!parts) return message;
    names = parts->Names();
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (parts->Kind(name) == EntryKind::kLink) return parts->RefuseLink(name);
    }
  }
  return std::nullopt;
}

bool RemoveTemporaries(const Folder& outdir, const Folder* parts, std::vector<std::string>& notes,
                       std::string& message) {
  for (const Folder* folder : {&outdir, parts}) {
    if (folder == nullptr) continue;
    std::vector<std::string> names = folder->Names();
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      // Only regular files go; a folder or link with a temporary name is left alone.
      if (!IsTemporaryName(name) || folder->Kind(name) != EntryKind::kFile) continue;
      if (!folder->Remove(name, message)) return false;
      notes.push_back("removed " + folder->Shown(name) +
                      ", left half-written by a sweep that was stopped; its runs are run again");
    }
  }
  return true;
}

bool FindStores(const Folder& outdir, const Folder* parts, const StoreLayout& layout,
                const StoreIdentity& sweep, std::int64_t rows, bool alone, StoreSources& sources,
                std::vector<std::string>& notes, std::string& message) {
  sources = StoreSources{};
  sources.source.assign(static_cast<std::size_t>(rows), -1);
  sources.index.assign(static_cast<std::size_t>(rows), -1);
  std::vector<std::pair<const Folder*, std::string>> files;
  // sweep.nc comes first, so it wins over a part that holds the same row. Sorting the parts makes
  // the choice between them repeatable, by text: "part-10.nc" is before "part-2.nc".
  if (outdir.Kind(kStoreFile) != EntryKind::kMissing) files.emplace_back(&outdir, kStoreFile);
  if (parts != nullptr) {
    std::vector<std::string> names = parts->Names();
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (IsPartName(name)) files.emplace_back(parts, name);
    }
  }
  for (const auto& [folder, name] : files) {
    std::optional<StoreReader> reader = StoreReader::Open(*folder, name, layout, message);
    if (!reader) return false;
    const std::string difference = IdentityDifference(reader->identity(), sweep);
    if (!difference.empty()) {
      message = folder->Shown(name) + " belongs to another sweep: it " + difference +
                ". A store is never mixed with the runs of another sweep: choose another output "
                "folder, or remove " +
                folder->Shown(name);
      return false;
    }
    if (!reader->written_to_end()) {
      notes.push_back(folder->Shown(name) + " was not written to its end; its runs are run again");
      // Only a part is removed here. An unfinished sweep.nc stays in place, and without `alone` so
      // does the part, as another task may be using the folder.
      if (alone && folder == parts && !parts->Remove(name, message)) return false;
      continue;
    }
    // The index this file gets when it is appended at the end of the loop body, so nothing may
    // skip that step once rows point to it.
    const std::int32_t at = static_cast<std::int32_t>(sources.files.size());
    const std::vector<std::int64_t>& held = reader->rows();
    const std::vector<int>& statuses = reader->exit_statuses();
    for (std::size_t i = 0; i < held.size(); ++i) {
      const std::int64_t row = held[i];
      // An unfinished row is not claimed: if sweep.nc has row 7 with status -1 and a part has it
      // with 0, the part gives it.
      if (row < 1 || row > rows || statuses[i] < 0) continue;
      const std::size_t r = static_cast<std::size_t>(row - 1);
      if (sources.source[r] >= 0) continue;  // the first file that has it
      sources.source[r] = at;
      sources.index[r] = static_cast<std::int64_t>(i);
      ++sources.finished;
      // Adds 1 for a nonzero status. Newly taken rows with statuses 0 and 2 make finished 2 and
      // failed 1.
      sources.failed += statuses[i] != 0;
    }
    if (folder == &outdir) {
      sources.has_store = true;
    } else {
      // Listed even if all its rows came from earlier files, so that the merge removes it too.
      sources.parts.push_back(name);
    }
    sources.files.push_back({folder, name});
  }
  return true;
}

}  // namespace quilar::sweep
