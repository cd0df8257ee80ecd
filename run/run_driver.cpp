#include "run/run_driver.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>

#include "model/checks.h"
#include "model/fault_flags.h"
#include "model/grid.h"
#include "model/initial_state.h"
#include "model/pass_plan.h"
#include "model/rates.h"
#include "model/state_update.h"
#include "model/time_step.h"
#include "results/output_variables.h"
#include "textio/formatted_write.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

constexpr const char* kDashes = "---------------------------------------";

// The banner, one free-form console line per row.
constexpr const char* kBanner[] = {
    " ",
    " ",
    " ",
    kDashes,
    " THE PROGRAM \"QUILAR\" SIMULATES UPTAKE",
    "  USING A FINITE DIFFERENCE APPROACH",
    "FOR A GIVEN NUMBER (INC) OF SOIL LAYERS",
    kDashes,
    " ",
    " ",
    kDashes,
    "   MODEL",
    "      nutrient uptake by a single root from the soil around it",
    " ",
    "   METHOD",
    "      radial diffusion and mass flow, explicit steps of adaptive length",
    " ",
    "   PROGRAM",
    "      QUILAR developers",
    "      reports and questions: see README.md",
    kDashes,
    " ",
    " ",
    " ",
};
static_assert(std::size(kBanner) == 24);

void WriteLine(Console& console, std::string_view text) {
  const Item items[] = {Item::Text(text)};
  FreeFormWrite(console, items);
}

// The error stop: the message as a console line, the stop line.
RunEnd ErrorStop(Run& run, std::string_view message) {
  WriteLine(run.console, message);
  WritePendingLineEnd(run.console);
  WriteConsoleText(run.console, kStopLineText);
  RunEnd end;
  end.outcome = Outcome::kErrorStop;
  end.message = message;
  end.phase = run.phase;
  return end;
}

RunEnd Failure(Run& run, std::string message) {
  RunEnd end;
  end.outcome = Outcome::kRunFailure;
  end.message = std::move(message);
  end.pass = run.state.ICOUNT;
  end.phase = run.phase;
  return end;
}

RunEnd Fault(const Run& run, const ArithmeticFault& fault) {
  RunEnd end;
  end.outcome = Outcome::kArithmeticFault;
  end.fault = fault.kind;
  end.message = FaultReport(fault.kind);
  end.phase = run.phase;
  end.pass = run.phase >= Phase::kUpdate && run.phase <= Phase::kClock ? run.state.ICOUNT : 0;
  end.quantity = fault.quantity;
  end.index = fault.index;
  return end;
}

// A lookup that could not be done ends the run: a malformed value through the
// error stop, a file that cannot be read with a report.
std::optional<RunEnd> IntakeEnd(Run& run, const IntakeResult& result) {
  if (result.ok()) return std::nullopt;
  if (result.status == LookupStatus::kMalformed) {
    RunEnd end = ErrorStop(run, kMalformedText);
    end.parameter = result.parameter;
    end.line = result.line;
    end.record = result.record;
    return end;
  }
  const int error = errno;
  RunEnd end = Failure(run, std::string("cannot read Quifile.dat while looking up ") +
                                result.parameter->key + ": " + std::strerror(error));
  end.parameter = result.parameter;
  end.error = error;
  return end;
}

void PrintProgress(Run& run) {
  const ModelState& s = run.state;
  const Item items[] = {Item::Text(" TIMED ="), Item::Double(s.TIMED), Item::Text(", ICOUNT ="),
                        Item::Integer(s.ICOUNT)};
  FormattedWrite(run.console, kProgressFormat, items);
}

// The start of every pass: the progress line every thousand passes, the step
// counter.
void BeginPass(Run& run) {
  ModelState& s = run.state;
  if (s.ICOUNT % 1000 == 0) PrintProgress(run);
  if (s.ICOUNT == std::numeric_limits<std::int32_t>::max()) {
    throw RunFailure{std::string(kStepCounterText)};
  }
  s.ICOUNT += 1;
}

void NotePoolReport(Run& run, const PoolReport& report) {
  if (report.lines == 0) return;
  PoolReports& reports = run.pool_reports;
  if (reports.lines == 0) {
    reports.first_pass = run.state.ICOUNT;
    reports.first_timed = run.state.TIMED;
    reports.first_pool = report.first_pool;
    reports.first_layer = report.first_layer;
  }
  reports.lines += report.lines;
}

void RecordIfDue(Run& run, Kernels kernels) {
  if (run.state.output_due != 1) return;
  run.phase = Phase::kPrintTimeRecord;
  if (!run.keep_rows && run.table.row > 2) run.table.row = 2;
  RecordPrintTime(run.state, run.table, run.console, kernels);
}

// One pass of the step loop, in its fixed order: progress line, update, totals,
// checks, rates, print-time decision and record, step choice, clock. This is
// the program's order of operations, which the checked arithmetic follows.
void StepPass(Run& run, Kernels kernels) {
  ModelState& s = run.state;
  BeginPass(run);
  run.phase = Phase::kUpdate;
  UpdateState(s, kernels);
  run.phase = Phase::kTotals;
  ComputeTotals(s, kernels);
  NotePoolReport(
      run, CheckPools(s, run.console, kernels == Kernels::kChecked ? FastestKernels() : kernels));
  run.phase = Phase::kRates;
  ComputeRates(s, kernels);
  run.phase = Phase::kPrintTimeDecision;
  DecidePrintTime(s, kernels);
  RecordIfDue(run, kernels);
  run.phase = Phase::kStepChoice;
  ChooseTimeStep(s, kernels);
  run.phase = Phase::kClock;
  AdvanceClock(s, kernels);
}

// The same pass in the fast arithmetic, with the same values and console
// lines. The print-time decision comes first: it reads only the clock, which
// the pass changes last. Knowing it, a pass that nobody sees (no print time,
// not the last pass, no observer) leaves out what nobody reads
// (model/pass_plan.h); the scan of the pools in the update stands for the
// checks' own.
void FastStepPass(Run& run, Kernels kernels, const PassLimits& limits, bool every_pass_seen) {
  ModelState& s = run.state;
  BeginPass(run);
  DecidePrintTime(s, kernels);
  const bool seen = every_pass_seen || s.output_due == 1 || !(s.TIME < s.FINSEC);
  run.phase = Phase::kUpdate;
  const PoolScan scan = UpdateStateFast(s, kernels, seen, limits.pool_limit);
  run.phase = Phase::kTotals;
  ComputeTotalsFast(s, seen || scan.beyond_limit != 0);
  if (scan.below_zero != 0 || limits.constant_pools_below_zero) {
    NotePoolReport(run, ReportPoolsBelowZero(s, run.console));
  }
  run.phase = Phase::kRates;
  const FirstStepTest first = ComputeRatesAndSums(s, kernels, seen);
  run.phase = Phase::kPrintTimeDecision;
  RecordIfDue(run, kernels);
  run.phase = Phase::kStepChoice;
  ChooseTimeStepAfterSums(s, kernels, first);
  run.phase = Phase::kClock;
  AdvanceClock(s, kernels);
}

// The state before the first pass, kept for a pass done again, without the
// rungs of its step ladder, which the loop never changes.
ModelState StartOf(ModelState& state) {
  std::vector<double> rungs = std::move(state.ladder.rungs);
  ModelState start = state;
  state.ladder.rungs = std::move(rungs);
  return start;
}

void BackToStart(ModelState& state, const ModelState& start) {
  std::vector<double> rungs = std::move(state.ladder.rungs);
  state = start;
  state.ladder.rungs = std::move(rungs);
}

// The step loop, pass after pass, in the fast arithmetic where the machine has
// exception flags. A pass after which a flag is raised has met a fault
// somewhere in its operations, or a failure that follows from one: the run is
// done again from the start of the loop, the passes before that one in the
// fast arithmetic with the console muted (they raised nothing), and that pass
// in the checked arithmetic, which stops at the first fault in program order.
// Its console output up to there is what the run writes; a pass whose flags
// the checked arithmetic does not confirm goes on as if nothing had happened.
class Loop {
 public:
  Loop(Run& run, const LoopSettings& settings)
      : run_(run),
        settings_(settings),
        kernels_(kHasFaultFlags ? settings.kernels : Kernels::kChecked),
        fast_(kernels_ != Kernels::kChecked),
        start_(fast_ ? StartOf(run.state) : ModelState{}),
        limits_(LimitsOfPasses(run.state)),
        start_line_end_(run.console.line_end_pending),
        start_reports_(run.pool_reports),
        last_progress_(std::chrono::steady_clock::now()) {}

  std::optional<RunEnd> Go() {
    CommitConsole(run_.console);
    ClearFaultFlags();
    ModelState& s = run_.state;
    do {
      if (std::optional<RunEnd> end = Pass()) return end;
      CommitConsole(run_.console);
      if (settings_.observer != nullptr && !settings_.observer->OnPass(s)) return Cancelled();
      if (settings_.cancel != nullptr && settings_.cancel->load(std::memory_order_relaxed)) {
        return Cancelled();
      }
      if (settings_.progress) Progress();
    } while (s.finish == 0);
    return std::nullopt;
  }

 private:
  // One pass, done again in the checked arithmetic where its flags say so.
  std::optional<RunEnd> Pass() {
    try {
      OnePass();
    } catch (const ArithmeticFault& fault) {
      return Fault(run_, fault);  // the checked arithmetic throughout
    } catch (const RunFailure& failure) {
      if (!(fast_ && FaultFlagsRaised())) return Failure(run_, failure.message);
    }
    if (fast_ && FaultFlagsRaised()) return Again();
    return std::nullopt;
  }

  std::optional<RunEnd> Again() {
    const std::int32_t noticed = run_.state.ICOUNT;
    UndoConsole(run_.console);
    BackToStart(run_.state, start_);
    run_.table = ResultTable{};
    run_.console.line_end_pending = start_line_end_;
    run_.pool_reports = start_reports_;
    run_.console.muted = true;
    ClearFaultFlags();
    // The passes before did not fault the first time; they do not now.
    while (run_.state.ICOUNT + 1 < noticed) {
      OnePass();
      if (settings_.cancel != nullptr && settings_.cancel->load(std::memory_order_relaxed)) {
        run_.console.muted = false;
        return Cancelled();
      }
    }
    run_.console.muted = false;
    try {
      StepPass(run_, Kernels::kChecked);
    } catch (const ArithmeticFault& fault) {
      return Fault(run_, fault);
    } catch (const RunFailure& failure) {
      return Failure(run_, failure.message);
    }
    ClearFaultFlags();
    return std::nullopt;
  }

  void OnePass() {
    if (fast_) {
      FastStepPass(run_, kernels_, limits_, settings_.observer != nullptr);
    } else {
      StepPass(run_, kernels_);
    }
  }

  RunEnd Cancelled() const {
    RunEnd end;
    end.outcome = Outcome::kCancelled;
    end.message = "the run was cancelled";
    end.pass = run_.state.ICOUNT;
    end.phase = run_.phase;
    return end;
  }

  void Progress() {
    // The clock is read every few passes only.
    if (++since_clock_ < 64) return;
    since_clock_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - last_progress_).count() < settings_.progress_seconds) {
      return;
    }
    last_progress_ = now;
    settings_.progress({run_.state.ICOUNT, run_.state.TIME, run_.state.FINSEC});
  }

  Run& run_;
  const LoopSettings& settings_;
  const Kernels kernels_;
  const bool fast_;
  const ModelState start_;  // the state before the first pass, for a pass done again
  const PassLimits limits_;
  const bool start_line_end_;
  const PoolReports start_reports_;
  std::chrono::steady_clock::time_point last_progress_;
  int since_clock_ = 0;
};

}  // namespace

std::string FaultReport(FaultKind kind) {
  return std::string("floating-point error: ") + FaultText(kind);
}

const char* PhaseText(Phase phase) {
  switch (phase) {
    case Phase::kIntake:
    case Phase::kUptakeIntake:
      return "the intake";
    case Phase::kDerivation:
      return "the derivation of B and DE";
    case Phase::kGrid:
      return "the layer grid";
    case Phase::kInitialState:
      return "the initial state";
    case Phase::kTimeControl:
      return "the time control";
    case Phase::kUpdate:
      return "the state update";
    case Phase::kTotals:
      return "the totals";
    case Phase::kRates:
      return "the rates";
    case Phase::kPrintTimeDecision:
      return "the print-time decision";
    case Phase::kPrintTimeRecord:
      return "the print-time record";
    case Phase::kStepChoice:
      return "the step choice";
    case Phase::kClock:
      return "the clock advance";
    case Phase::kResultName:
      return "the name of the result file";
  }
  return "the run";
}

std::optional<RunEnd> StartUp(Run& run, const char* path, const std::string_view* bytes,
                              IntakeObserver* intake, const std::optional<std::string>& argument,
                              const NameCheck& check_name) {
  ModelState& s = run.state;
  run.phase = Phase::kIntake;
  if (bytes != nullptr) {
    OpenParameterBytes(run.parameters, *bytes);
  } else if (int error = 0;
             OpenParameterFile(run.parameters, path, &error) != OpenStatus::kOpened) {
    RunEnd end = ErrorStop(run, kCannotOpenText);
    end.error = error;
    return end;
  }
  if (auto end = IntakeEnd(run, ReadNameAndLayerCount(run.parameters, s, intake))) return end;
  if (check_name) {
    std::string name = ResultFileName(s.FILE);
    if (name.empty() && argument) name = TrimBlanks(*argument);
    if (!name.empty()) {
      if (std::optional<std::string> message = check_name(name)) {
        return Failure(run, std::move(*message));
      }
    }
  }

  for (const char* line : kBanner) WriteLine(run.console, line);
  const Item name_line[] = {Item::Text("THE NAME OF THE OUTPUT FILE IS: "),
                            Item::Text(std::string_view(s.FILE.data(), s.FILE.size()))};
  FreeFormWrite(run.console, name_line);

  try {
    if (auto end = IntakeEnd(run, ReadSoilParameters(run.parameters, s, intake))) return end;
    run.phase = Phase::kDerivation;
    DeriveSoilProperties(s);
    PrintSoilProperties(s, run.console);
    run.phase = Phase::kUptakeIntake;
    if (auto end = IntakeEnd(run, ReadUptakeParameters(run.parameters, s, intake))) return end;

    if (s.INC < kMinLayers || s.INC > kMaxLayers) return ErrorStop(run, kLayersOutOfRangeText);
    AllocateLayers(s);
    run.phase = Phase::kGrid;
    BuildGrid(s);
    run.phase = Phase::kInitialState;
    SetInitialState(s);

    s.ICOUNT = 0;
    const Item count_line[] = {Item::Text("ICOUNT ="), Item::Integer(s.ICOUNT)};
    FreeFormWrite(run.console, count_line);
    s.TIME = 0.0;
    s.TIMEH = 0.0;
    s.TIMED = 0.0;
    const Item time_line[] = {Item::Text("PL0: time (s) ="), Item::Double(s.TIME)};
    FreeFormWrite(run.console, time_line);
    s.DELT = 0.0;
    const Item step_line[] = {Item::Text("delt (s) ="), Item::Double(s.DELT)};
    FreeFormWrite(run.console, step_line);
    run.phase = Phase::kTimeControl;
    if (auto end = IntakeEnd(run, ReadTimeControl(run.parameters, s, intake))) return end;
  } catch (const ArithmeticFault& fault) {
    return Fault(run, fault);
  }

  BuildStepLadder(s.ladder, s.DELTA);
  s.output_due = 1;
  s.finish = 0;
  s.first_pass = 1;
  return std::nullopt;
}

std::optional<RunEnd> StepLoop(Run& run, const LoopSettings& settings) {
  return Loop(run, settings).Go();
}

std::optional<RunEnd> NameResultFile(Run& run, const std::optional<std::string>& argument,
                                     const AnswerReader& read_answer) {
  run.phase = Phase::kResultName;
  run.result_name = ResultFileName(run.state.FILE);
  if (ObtainResultFileName(run.result_name, argument, run.console, read_answer) !=
      NameStatus::kNamed) {
    return Failure(run, std::string(kNameMissingText));
  }
  return std::nullopt;
}

void FinishRun(Run& run) {
  FinishConsole(run.console);
  CloseParameterFile(run.parameters);
}

}  // namespace quilar
