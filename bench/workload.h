#pragma once
// A benchmark workload: the start-up and the step loop of one run of QUILAR
// from a parameter file, by the run driver itself, without its result file.

#include <string>

#include "run/run_driver.h"

namespace quilar::bench {

using Workload = Run;

// Reads the parameter file at `path` and builds the grid and the initial state,
// as a run does before its step loop. The console lines are formed and dropped.
void StartRun(Workload& run, const std::string& path);

// The run's step loop, pass after pass until the finish flag is set.
void StepLoop(Workload& run);

// Passes times layers of a finished run: the unit of the step loop's cost.
inline double LayerPasses(const Workload& run) {
  return static_cast<double>(run.state.clock.ICOUNT) *
         static_cast<double>(run.state.parameters.INC);
}

// The folder of the copied workloads (bench/workloads), fixed at build time.
std::string WorkloadFile(const std::string& name);

}  // namespace quilar::bench
