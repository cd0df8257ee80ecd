#pragma once
// The run as the program does it, by the run driver itself: the intake,
// derivation, grid and initial state, and then the step loop followed with the
// console going nowhere: what it reads, what it derives and how it ends.

#include <string>
#include <string_view>
#include <vector>

#include "analyses/check/loop_forecast.h"
#include "analyses/check/warnings.h"
#include "model/model_state.h"
#include "params/intake_trace.h"
#include "quilar/check.h"
#include "quilar/warning.h"
#include "run/run_driver.h"

namespace quilar::check {

using Outcome = CheckOutcome;

struct Check {
  Check() : state(run.state), trace(run.state.parameters) {}
  Check(const Check&) = delete;
  Check& operator=(const Check&) = delete;

  Run run;
  const ModelState& state;  // as the run leaves it before the step loop
  IntakeTrace trace;
  // The warnings: about the parameter file, by line, and after the step loop
  // (as far as it was followed) about its pools below zero; the run's own in
  // run_warnings, with what only a check tells in warnings.
  std::vector<Warning> warnings;
  std::size_t more_warnings = 0;  // beyond those kept
  std::vector<Warning> run_warnings;
  std::size_t more_run_warnings = 0;

  bool opened = false;
  bool derived = false;     // B and DE were derived without a fault
  bool grid_built = false;  // the grid and the initial state were built
  bool looped = false;      // the step loop was followed
  LoopForecast loop;

  // How far the step loop is followed (passes times layers); estimated beyond.
  std::int64_t max_layer_passes = kCheckMaxLayerPasses;

  Outcome outcome = Outcome::kStarts;
  std::string words;  // the program's own words for a stop or a failure
  std::string where;  // where in the run it comes
};

// Whether the step loop is followed, or the check ends with the start-up (its
// warnings, values and derivations only, at once whatever the run's length).
enum class Follow { kStepLoop, kStartUpOnly };

// Checks the parameter file `path` as if it were the run's Quifile.dat.
void CheckParameterFile(const char* path, Check& check, Follow follow = Follow::kStepLoop);

// Checks the bytes of a parameter file, which messages call `name`, as if they
// were the run's Quifile.dat.
void CheckParameterText(std::string_view bytes, const char* name, Check& check,
                        Follow follow = Follow::kStepLoop);

}  // namespace quilar::check
