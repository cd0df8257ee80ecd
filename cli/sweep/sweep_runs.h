#pragma once
// The runs of a sweep here, or of a task of an emitted sweep: the plan's rows
// on the ensemble's threads, each record stored as it comes (in the table's
// order) into the parts of the store, with its folder under --result-files,
// a progress bar on a terminal, and Ctrl-C honoured.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/sweep/command_line.h"
#include "cli/sweep/output_folder.h"
#include "cli/sweep/store_layout.h"
#include "cli/sweep/summary_file.h"
#include "cli/sweep/sweep_plan.h"
#include "cli/sweep/swept_values.h"

namespace quilar::sweep {

struct RunsInput {
  const SweepPlan* plan = nullptr;
  const SweepOptions* options = nullptr;
  const Folder* outdir = nullptr;
  const StoreLayout* layout = nullptr;
  const StoreIdentity* identity = nullptr;
  const SweptValues* swept = nullptr;
  std::int64_t table_rows = 0;
  // The plan holds every row of the table and the folder none of its runs:
  // the runs may go straight into sweep.nc, and into `summary`.
  bool whole = false;
  SummaryWriter* summary = nullptr;
  // The result file's name of each row of the plan (--result-files).
  const std::vector<std::string>* result_names = nullptr;
  // For the progress bar: the sweep's rows, and those finished before.
  std::int64_t shown_rows = 0;
  std::int64_t finished_before = 0;
  std::int64_t failed_before = 0;
};

struct RunsOutcome {
  bool written = true;  // false: the store (or a run's folder) could not be written
  std::string message;
  bool wrote_store = false;  // the runs are in sweep.nc, and in the summary
  bool stopped = false;      // a signal stopped the runs
  std::int64_t finished = 0;
  std::int64_t failed = 0;
  std::int64_t warned = 0;
  std::map<std::string, std::int64_t> warnings;  // each text, and the runs that gave it
};

RunsOutcome RunRows(const RunsInput& input);

}  // namespace quilar::sweep
