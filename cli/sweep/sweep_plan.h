#pragma once
// The rows of a sweep as an ensemble of the library (quilar/ensemble.h): the
// base file with each row's cells as the texts of its keys, every row checked
// by the program's own writer and lookups before anything runs, and what the
// store keeps of each run.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/sweep/command_line.h"
#include "cli/sweep/store_layout.h"
#include "cli/sweep/sweep_table.h"
#include "quilar/ensemble.h"

namespace quilar::sweep {

struct SweepPlan {
  EnsemblePlan plan;
  std::vector<std::int64_t> rows;  // the table's row (from 1) of each row of the plan
  // Every problem of every row, each "row N (line L), key K: ...", in row order.
  std::vector<std::string> refusals;
};

// The kept outputs as the ensemble takes them: --keep's, or "*".
std::vector<std::string> KeptNames(const SweepOptions& options);

// Plans the table's rows `rows` (from 1, ascending) of `base`.
SweepPlan PlanRows(const std::string& base, const SweepTable& table, std::vector<std::int64_t> rows,
                   const SweepOptions& options);

// The store's layout for a plan: its kept outputs, the swept keys and their
// units, the chosen times, the layers.
StoreLayout LayoutOf(const EnsemblePlan& plan, const SweepTable& table,
                     const SweepOptions& options);

// The result file's name of each row of the plan (for --result-files), and a
// refusal for each row whose FILE cannot be one of its folder: blank, a path,
// or the name of another file of the folder.
std::vector<std::string> ResultNames(const SweepPlan& plan, const SweepTable& table,
                                     std::vector<std::string>& refusals);

}  // namespace quilar::sweep
