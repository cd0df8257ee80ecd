#pragma once
// The run as the program does it, by the run driver itself: the intake,
// derivation, grid and initial state, and then the step loop followed with the
// console going nowhere: what it reads, what it derives and how it ends.

#include <string>
#include <string_view>
#include <vector>

#include "model/model_state.h"
#include "run/run_driver.h"
#include "tools/check/intake_trace.h"
#include "tools/check/loop_forecast.h"
#include "tools/check/warnings.h"

namespace quilar::check {

// The exit status of the checker is the kind of end the run would have.
enum class Outcome { kStarts = 0, kFails = 1, kStops = 2 };

struct Check {
  Check() : state(run.state), trace(run.state.parameters) {}
  Check(const Check&) = delete;
  Check& operator=(const Check&) = delete;

  Run run;
  const ModelState& state;  // as the run leaves it before the step loop
  IntakeTrace trace;
  std::vector<Warning> warnings;
  std::size_t more_warnings = 0;  // beyond those kept

  bool opened = false;
  bool derived = false;     // B and DE were derived without a fault
  bool grid_built = false;  // the grid and the initial state were built
  bool looped = false;      // the step loop was followed
  LoopForecast loop;

  // How far the step loop is followed (passes times layers); estimated beyond.
  std::int64_t max_layer_passes = kMaxLayerPasses;

  Outcome outcome = Outcome::kStarts;
  std::string words;  // the program's own words for a stop or a failure
  std::string where;  // where in the run it comes
};

// Checks the parameter file `path` as if it were the run's Quifile.dat.
void CheckParameterFile(const char* path, Check& check);

// Whether the step loop is followed, or the check ends with the start-up (its
// warnings, values and derivations only, at once whatever the run's length).
enum class Follow { kStepLoop, kStartUpOnly };

// Checks the bytes of a parameter file, which messages call `name`, as if they
// were the run's Quifile.dat.
void CheckParameterText(std::string_view bytes, const char* name, Check& check,
                        Follow follow = Follow::kStepLoop);

}  // namespace quilar::check
