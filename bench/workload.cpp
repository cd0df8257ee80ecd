/*
 * Runs the start-up and step loop of the run driver for a benchmark; if either yields an end, its
 * message goes to standard error and the process exits with status 2.
 */
#include "bench/workload.h"

#include <cstdio>
#include <cstdlib>

namespace quilar::bench {
namespace {

void Require(const std::optional<RunEnd>& end, const std::string& what) {
  if (!end) return;
  std::fprintf(stderr, "bench: %s: %s\n", what.c_str(), end->message.c_str());
  std::exit(2);
}

}  // namespace

void StartRun(Workload& run, const std::string& path) {
  Require(StartUp(run, path.c_str(), nullptr), path);
}

void StepLoop(Workload& run) { Require(quilar::StepLoop(run, LoopSettings{}), "the step loop"); }

std::string WorkloadFile(const std::string& name) {
  // The name "a" gives the folder, then "/a/Quifile.dat".
  return std::string(QUILAR_BENCH_WORKLOADS) + "/" + name + "/Quifile.dat";
}

}  // namespace quilar::bench
