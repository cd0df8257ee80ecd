#pragma once
// The values an ensemble keeps of a run: the kept outputs' columns of its
// table, at every print time or at the chosen times.

#include <cstdint>
#include <span>
#include <vector>

#include "api/ensemble_plan.h"
#include "quilar/ensemble.h"
#include "results/result_table.h"

namespace quilar::detail {

// Where a chosen time falls among the print times of one run.
struct TimePoint {
  std::int32_t before = 0;  // 1-based row of t0 (0: missing)
  std::int32_t after = 0;   // 1-based row of t1 (equal to before at a print time)
  double weight = 0.0;      // (t - t0) / (t1 - t0)
};

// What a thread reuses from one run to the next.
struct KeepScratch {
  std::vector<float> print_times;
  std::vector<TimePoint> points;
};

// Fills run.times, run.widths and run.values from the table of a run that
// ended normally, by the rule of Ensemble::times.
void KeepValues(const ResultTable& table, const ColumnLayout& layout,
                std::span<const double> chosen, KeepScratch& scratch, EnsembleRun& run);

// run.numbers: FileNumber of each of run.values.
void KeepFileNumbers(EnsembleRun& run);

// No values: a run that did not end normally (every width 0).
void KeepNoValues(std::size_t outputs, EnsembleRun& run);

}  // namespace quilar::detail
