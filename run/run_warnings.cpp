/*
 * Turns what a run leaves in its Run into warnings and, for a strict run, into the RunEnd that
 * replaces its own. The functions decide nothing together: StopsStrictly sees only how the
 * start-up ended, so the caller has to combine it with the warning count before it asks for
 * StrictStop. PoolWarning and StrictFailure belong after the step loop, when the pool reports and
 * ICOUNT are final.
 */
#include "run/run_warnings.h"

#include <string>

#include "params/intake_warnings.h"
#include "params/warning_list.h"
#include "textio/real_text.h"

namespace quilar {
namespace {

// TIMED to three digits, as a person reads a time: 0.0417, 0.00116, 12.5,
// and whole days from 1000 on.
std::string DaysText(double days) {
  int digits = 3;
  // One more digit for each power of ten reached from 1000 on, so 12345 passes 1000 and 10000 and
  // gets 5 digits; 17 is the cap.
  for (double whole = 1000.0; days >= whole && digits < 17; whole *= 10.0) ++digits;
  return SignificantText(days, digits);
}

}  // namespace

std::vector<Warning> ParameterFileWarnings(Run& run, IntakeTrace& trace,
                                           const std::optional<RunEnd>& end, std::size_t& more) {
  // Set before the early return, so the caller never reads a stale count.
  more = 0;
  if (!run.parameters.open) return {};
  trace.Complete(run.parameters);
  // The initial state is there once the run has reached its time control.
  std::optional<double> root_start;
  // An end in an earlier phase leaves root_start empty, and XLC is not read.
  if (!end || end->phase == Phase::kTimeControl) root_start = run.state.pools.XLC[run.state.parameters.INC];
  WarningList list;
  AddIntakeWarnings(run.parameters, trace, run.state.parameters, root_start, list);
  more = list.more();
  return list.TakeSorted();
}

std::optional<Warning> PoolWarning(const PoolReports& reports) {
  if (reports.lines == 0) return std::nullopt;
  Warning warning;
  warning.text = std::to_string(reports.lines) + (reports.lines == 1 ? " report" : " reports") +
                 " of pools below zero from TIMED " + DaysText(reports.first_timed) +
                 ": the results are not physical";
  return warning;
}

bool StopsStrictly(const std::optional<RunEnd>& end) {
  return !end || end->outcome == Outcome::kArithmeticFault;
}

RunEnd StrictStop(Run& run, std::size_t warnings) {
  UndoConsole(run.console);
  RunEnd end;
  end.outcome = Outcome::kErrorStop;
  end.message = std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
                ", and a strict run does not start with any";
  end.phase = Phase::kIntake;
  return end;
}

RunEnd StrictFailure(const Run& run) {
  RunEnd end;
  end.outcome = Outcome::kRunFailure;
  end.message = "pools went below zero, and a strict run writes no result file";
  // The pass the loop had reached, not the first with a pool below zero, which is in
  // pool_reports.first_pass.
  end.pass = run.state.clock.ICOUNT;
  end.phase = Phase::kUpdate;
  return end;
}

}  // namespace quilar
