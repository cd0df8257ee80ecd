#pragma once
// A benchmark workload: the start-up and the step loop of one run of QUILAR
// from a parameter file, in the run driver's order, without its result file.

#include <cstdint>
#include <memory>
#include <string>

#include "model/model_state.h"
#include "results/result_table.h"

namespace quilar::bench {

struct Workload {
  ModelState state;
  std::unique_ptr<ResultTable> table = std::make_unique<ResultTable>();
};

// Reads the parameter file at `path` and builds the grid and the initial state,
// as the run driver does before its step loop. Console lines go wherever the
// console points (the benchmarks point it at /dev/null).
void StartRun(Workload& run, const std::string& path);

// The step loop of the run driver, pass after pass until the finish flag is set.
void StepLoop(Workload& run);

// Passes times layers of a finished run: the unit of the step loop's cost.
inline double LayerPasses(const Workload& run) {
  return static_cast<double>(run.state.ICOUNT) * static_cast<double>(run.state.INC);
}

// The folder of the copied workloads (bench/workloads), fixed at build time.
std::string WorkloadFile(const std::string& name);

}  // namespace quilar::bench
