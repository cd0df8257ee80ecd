#include "analyses/check/check_run.h"

#include "model/fault_flags.h"
#include "run/run_warnings.h"
#include "textio/real_text.h"

namespace quilar::check {
namespace {

// Where in the run a stop or a failure of the start-up comes, in the
// checker's words.
std::string StartUpWhere(const RunEnd& end) {
  switch (end.phase) {
    case Phase::kDerivation:
      return "in the derivation of B and DE, before the lines \"B =\" and \"DE =\"";
    case Phase::kGrid:
      return "in the layer grid";
    case Phase::kInitialState:
      return "in the initial state";
    case Phase::kTimeControl:
      if (end.parameter == nullptr) return "when PRDEL and FINSEC are formed";
      break;
    default:
      break;
  }
  if (end.parameter != nullptr) {
    std::string where = std::string("at the lookup of ") + end.parameter->key;
    if (end.line > 0) where += ", line " + std::to_string(end.line);
    return where;
  }
  if (end.message == kStopTexts.cannot_open) {
    return "when the parameter file is opened, before anything is printed";
  }
  return "after the intake, before the grid";
}

// The check's outcome and words for a run that would end early.
void SetOutcomeFromEnd(const RunEnd& end, const std::string& where, Check& c) {
  c.outcome = end.outcome == quilar::Outcome::kErrorStop ? Outcome::kStops : Outcome::kFails;
  c.words = end.outcome == quilar::Outcome::kErrorStop ? end.message : "quilar: " + end.message;
  c.where = where;
}

// The check of the file at `path`, or of `bytes` named `path` when given.
void CheckSource(const char* path, const std::string_view* bytes, Follow follow, Check& c) {
  const FloatingPointEnvironment environment;
  Run& run = c.run;
  const std::optional<RunEnd> start = StartUp(run, path, bytes, &c.trace);
  c.opened = run.parameters.open;
  // The initial state is there once the run has reached its time control.
  std::optional<double> root_start;
  if (!start || start->phase == Phase::kTimeControl) root_start = run.state.pools.XLC[run.state.parameters.INC];
  if (start) {
    SetOutcomeFromEnd(*start, StartUpWhere(*start), c);
    c.derived = start->phase > Phase::kDerivation;
    c.grid_built = start->phase > Phase::kGrid;
  } else {
    c.derived = true;
    c.grid_built = true;
    c.looped = follow == Follow::kStepLoop;
  }
  if (c.looped) {
    c.loop = FollowStepLoop(run, c.max_layer_passes);
    if (c.loop.end == LoopForecast::End::kFault || c.loop.end == LoopForecast::End::kRunFailure) {
      const RunEnd& end = c.loop.run_end;
      SetOutcomeFromEnd(
          end, std::string("in ") + PhaseText(end.phase) + " of pass " + std::to_string(end.pass),
          c);
    } else if (c.loop.counter_would_overflow) {
      // The checker's own estimate of the rest of the run decides its outcome.
      c.outcome = Outcome::kFails;
      c.words = "quilar: " + std::string(kStepCounterText);
      c.where = "when the step counter ICOUNT passes 2147483647 (ESTIMATE)";
    }
  }
  if (c.opened) {
    c.trace.Complete(run.parameters);
    CheckWarnings warnings;
    CollectWarnings(run.parameters, c.trace, c.state.parameters, root_start, warnings);
    c.warnings = std::move(warnings.all);
    c.more_warnings = warnings.more;
    c.run_warnings = std::move(warnings.run);
    c.more_run_warnings = warnings.more_of_run;
  }
  if (std::optional<Warning> pools = PoolWarning(run.pool_reports)) {
    if (c.loop.end == LoopForecast::End::kCapped) {
      pools->text +=
          " (so far: the check followed the run up to TIME = " + RealText(c.loop.time) + " s)";
    }
    c.run_warnings.push_back(*pools);
    c.warnings.push_back(std::move(*pools));
  }
  CloseParameterFile(run.parameters);
}

}  // namespace

void CheckParameterFile(const char* path, Check& c, Follow follow) {
  CheckSource(path, nullptr, follow, c);
}

void CheckParameterText(std::string_view bytes, const char* name, Check& c, Follow follow) {
  CheckSource(name, &bytes, follow, c);
}

}  // namespace quilar::check
