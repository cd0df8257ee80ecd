#include "bench/workload.h"

#include <cstdio>
#include <cstdlib>

#include "model/arithmetic_fault.h"
#include "model/checks.h"
#include "model/grid.h"
#include "model/initial_state.h"
#include "model/rates.h"
#include "model/state_update.h"
#include "model/time_step.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "results/output_variables.h"
#include "run/run_driver.h"

namespace quilar::bench {
namespace {

void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(2);
}

void Require(const IntakeResult& result, const std::string& path) {
  Require(result.ok(), "cannot read the parameters of " + path);
}

}  // namespace

void StartRun(Workload& run, const std::string& path) {
  ModelState& s = run.state;
  ParameterFile file;
  Require(OpenParameterFile(file, path.c_str()) == OpenStatus::kOpened, "cannot open " + path);
  Require(ReadNameAndLayerCount(file, s), path);
  Require(ReadSoilParameters(file, s), path);
  DeriveSoilProperties(s);
  PrintSoilProperties(s);
  Require(ReadUptakeParameters(file, s), path);
  Require(s.INC >= kMinLayers && s.INC <= kMaxLayers, "INC out of range in " + path);
  AllocateLayers(s);
  BuildGrid(s);
  SetInitialState(s);
  s.ICOUNT = 0;
  s.TIME = 0.0;
  s.TIMEH = 0.0;
  s.TIMED = 0.0;
  s.DELT = 0.0;
  Require(ReadTimeControl(file, s), path);
  CloseParameterFile(file);
  s.output_due = 1;
  s.finish = 0;
  s.first_pass = 1;
}

// The run driver's own pass, until the finish test ends the loop.
void StepLoop(Workload& run) {
  do {
    StepPass(run.state, *run.table);
  } while (run.state.finish == 0);
}

std::string WorkloadFile(const std::string& name) {
  return std::string(QUILAR_BENCH_WORKLOADS) + "/" + name + "/Quifile.dat";
}

}  // namespace quilar::bench
