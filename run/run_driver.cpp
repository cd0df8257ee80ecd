#include "run/run_driver.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>

#include "model/checks.h"
#include "model/fault_flags.h"
#include "model/fault_watch.h"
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
  WriteConsoleText(run.console, kStopTexts.stop_line);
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
  end.pass = run.state.clock.ICOUNT;
  end.phase = run.phase;
  return end;
}

RunEnd Fault(const Run& run, const ArithmeticFault& fault) {
  RunEnd end;
  end.outcome = Outcome::kArithmeticFault;
  end.fault = fault.kind;
  end.message = FaultReport(fault.kind);
  end.phase = run.phase;
  end.pass = run.phase >= Phase::kUpdate && run.phase <= Phase::kClock ? run.state.clock.ICOUNT : 0;
  end.quantity = fault.quantity;
  end.index = fault.index;
  return end;
}

// A lookup that could not be done ends the run: a malformed value through the
// error stop, a file that cannot be read with a report.
std::optional<RunEnd> IntakeEnd(Run& run, const IntakeResult& result) {
  if (result.ok()) return std::nullopt;
  if (result.status == LookupStatus::kMalformed) {
    RunEnd end = ErrorStop(run, kStopTexts.malformed);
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
  const Item items[] = {Item::Text(" TIMED ="), Item::Double(s.clock.TIMED),
                        Item::Text(", ICOUNT ="), Item::Integer(s.clock.ICOUNT)};
  FormattedWrite(run.console, kProgressFormat, items);
}

// The start of every pass: the progress line every thousand passes, the step
// counter.
void BeginPass(Run& run) {
  ModelState& s = run.state;
  if (s.clock.ICOUNT % 1000 == 0) PrintProgress(run);
  if (s.clock.ICOUNT == std::numeric_limits<std::int32_t>::max()) {
    throw RunFailure{std::string(kStepCounterText)};
  }
  s.clock.ICOUNT += 1;
}

void NotePoolReport(Run& run, const PoolReport& report) {
  if (report.lines == 0) return;
  PoolReports& reports = run.pool_reports;
  if (reports.lines == 0) {
    reports.first_pass = run.state.clock.ICOUNT;
    reports.first_timed = run.state.clock.TIMED;
    reports.first_pool = report.first_pool;
    reports.first_layer = report.first_layer;
  }
  reports.lines += report.lines;
}

// The record of a print time, in the checked arithmetic or, `fast`, in the fast
// one.
void RecordIfDue(Run& run, bool fast) {
  if (run.state.clock.output_due != 1) return;
  run.phase = Phase::kPrintTimeRecord;
  if (!run.keep_rows && run.table.row > 2) run.table.row = 2;
  if (fast) {
    RecordPrintTimeFast(run.state, run.table, run.console);
  } else {
    RecordPrintTime(run.state, run.table, run.console);
  }
}

// One pass of the step loop, in its fixed order: progress line, update, totals,
// checks, rates, print-time decision and record, step choice, clock. This is
// the program's order of operations, which the checked arithmetic follows.
// The checks are comparisons only, in the run's vectors.
void StepPass(Run& run, VectorWidth width) {
  ModelState& s = run.state;
  const ModelParameters& p = s.parameters;
  BeginPass(run);
  run.phase = Phase::kUpdate;
  UpdateState(UpdatePartsOf(s));
  run.phase = Phase::kTotals;
  ComputeTotals(p, s.pools, s.amounts, s.totals);
  NotePoolReport(run, CheckPools(p, s.pools, s.clock, run.console, width));
  run.phase = Phase::kRates;
  ComputeRates(p, s.grid, s.pools, s.rates);
  run.phase = Phase::kPrintTimeDecision;
  DecidePrintTime(s.clock);
  RecordIfDue(run, false);
  run.phase = Phase::kStepChoice;
  ChooseTimeStep(p, s.pools, s.rates, s.step_choice, s.clock);
  run.phase = Phase::kClock;
  AdvanceClock(s.clock);
}

// The fast arithmetic of a run: its kernels, of one vector width and way of
// finding faults, picked once before the step loop, the parts of the state
// they read and write, and the limits of its passes.
struct FastArithmetic {
  FastArithmetic(ModelState& s, VectorWidth width, FaultFinding finding)
      : width(width),
        finding(finding),
        update_parts(UpdatePartsOf(s)),
        rates_parts(RatesPartsOf(s)),
        update(PickFastUpdate(s.parameters, width, finding)),
        rates(PickFastRates(s.parameters, s.step_choice, width, finding)),
        limits(LimitsOfPasses(s.parameters, s.grid, s.pools)) {}

  VectorWidth width;
  FaultFinding finding;
  UpdateParts update_parts;
  RatesParts rates_parts;
  FastUpdate update;
  FastRates rates;
  PassLimits limits;
};

// The same pass in the fast arithmetic, with the same values and console
// lines. The print-time decision comes first: it reads only the clock, which
// the pass changes last. Knowing it, a pass that nobody sees (no print time,
// not the last pass, no observer) leaves out what nobody reads
// (model/pass_plan.h); the scan of the pools in the update stands for the
// checks' own. Finding its faults without the flags, the pass shows `watch`
// its values and forms what it forms once outside its kernels (the print-time
// decision and record, the clock) in the checked arithmetic, which throws at a
// fault (model/fault_watch.h).
template <FaultFinding kFinding>
void FastStepPass(Run& run, const FastArithmetic& fast, bool every_pass_seen, FaultWatch& watch) {
  constexpr bool kWatched = kFinding == FaultFinding::kWatch;
  ModelState& s = run.state;
  const ModelParameters& p = s.parameters;
  BeginPass(run);
  if constexpr (kWatched) {
    DecidePrintTime(s.clock);
  } else {
    DecidePrintTimeFast(s.clock);
  }
  const bool seen = every_pass_seen || s.clock.output_due == 1 || !(s.clock.TIME < s.clock.FINSEC);
  run.phase = Phase::kUpdate;
  const PoolScan scan = (seen ? fast.update.seen : fast.update.unseen)(
      fast.update_parts, fast.limits.pool_limit, watch);
  run.phase = Phase::kTotals;
  const bool sums = seen || scan.beyond_limit != 0;
  if constexpr (kWatched) {
    ComputeTotalsFast(p, s.pools, s.amounts, s.totals, sums, watch);
  } else {
    ComputeTotalsFast(p, s.pools, s.amounts, s.totals, sums);
  }
  if (scan.below_zero != 0 || fast.limits.constant_pools_below_zero) {
    NotePoolReport(run, ReportPoolsBelowZero(p, s.pools, s.clock, run.console));
  }
  run.phase = Phase::kRates;
  const FirstStepTest first = ComputeRatesAndSums(fast.rates, fast.rates_parts, seen, watch);
  run.phase = Phase::kPrintTimeDecision;
  RecordIfDue(run, !kWatched);
  run.phase = Phase::kStepChoice;
  ChooseTimeStepAfterSums(p, s.pools, s.step_choice, s.clock, fast.width, kFinding, first);
  run.phase = Phase::kClock;
  if constexpr (kWatched) {
    AdvanceClock(s.clock);
  } else {
    AdvanceClockFast(s.clock);
  }
}

using FastPassFunction = void (*)(Run&, const FastArithmetic&, bool, FaultWatch&);

// The pass of the way of finding faults, called through a pointer: a function
// of its own, which an engine that compiles in tiers (WebAssembly) optimises
// while the loop goes on.
FastPassFunction FastPassOf(FaultFinding finding) {
  if constexpr (kHasFaultFlags) {
    if (finding == FaultFinding::kFlags) return &FastStepPass<FaultFinding::kFlags>;
  }
  return &FastStepPass<FaultFinding::kWatch>;
}

// The state before the first pass, kept for a pass done again, without the
// rungs of its step ladder, which the loop never changes.
ModelState StartOf(ModelState& state) {
  std::vector<double> rungs = std::move(state.step_choice.ladder.rungs);
  ModelState start = state;
  state.step_choice.ladder.rungs = std::move(rungs);
  return start;
}

void BackToStart(ModelState& state, const ModelState& start) {
  std::vector<double> rungs = std::move(state.step_choice.ladder.rungs);
  state = start;
  state.step_choice.ladder.rungs = std::move(rungs);
}

// The step loop, pass after pass, in the fast arithmetic unless asked for the
// checked one. A pass that has met a fault somewhere in its operations, or a
// failure that follows from one, as its flags (or, without them, its watch or a
// checked part of it) tell: the run is done again from the start of the loop,
// the passes before that one in the fast arithmetic with the console muted
// (they met none), and that pass in the checked arithmetic, which stops at the
// first fault in program order. Its console output up to there is what the run
// writes; a pass whose fault the checked arithmetic does not confirm goes on
// as if nothing had happened.
class Loop {
 public:
  Loop(Run& run, const LoopSettings& settings)
      : run_(run),
        settings_(settings),
        width_(UsedVectorWidth(settings.vectors)),
        fast_(settings.arithmetic != Arithmetic::kChecked),
        start_(fast_ ? StartOf(run.state) : ModelState{}),
        arithmetic_(run.state, width_,
                    kHasFaultFlags && settings.arithmetic == Arithmetic::kAutomatic
                        ? FaultFinding::kFlags
                        : FaultFinding::kWatch),
        fast_pass_(FastPassOf(arithmetic_.finding)),
        start_line_end_(run.console.line_end_pending),
        start_reports_(run.pool_reports),
        last_progress_(std::chrono::steady_clock::now()) {}

  std::optional<RunEnd> Go() {
    CommitConsole(run_.console);
    ClearFaults();
    ModelState& s = run_.state;
    do {
      if (std::optional<RunEnd> end = Pass()) return end;
      CommitConsole(run_.console);
      if (settings_.observer != nullptr && !settings_.observer->OnPass(s)) return Cancelled();
      if (settings_.cancel != nullptr && settings_.cancel->load(std::memory_order_relaxed)) {
        return Cancelled();
      }
      if (settings_.progress) Progress();
    } while (s.clock.finish == 0);
    return std::nullopt;
  }

 private:
  // One pass, done again in the checked arithmetic where it met a fault.
  std::optional<RunEnd> Pass() {
    try {
      OnePass();
    } catch (const ArithmeticFault& fault) {
      // The checked arithmetic throughout, or a checked part of a fast pass.
      if (!fast_) return Fault(run_, fault);
      return RedoPassChecked();
    } catch (const RunFailure& failure) {
      if (!(fast_ && FaultMet())) return Failure(run_, failure.message);
    }
    if (fast_ && FaultMet()) return RedoPassChecked();
    return std::nullopt;
  }

  // Whether the fast pass under way has met a fault so far.
  bool FaultMet() const {
    return arithmetic_.finding == FaultFinding::kFlags ? FaultFlagsRaised() : watch_.Raised();
  }

  void ClearFaults() {
    ClearFaultFlags();
    watch_ = FaultWatch{};
  }

  // The run from the start of the loop up to the pass that met a fault, that
  // pass in the checked arithmetic.
  std::optional<RunEnd> RedoPassChecked() {
    const std::int32_t noticed = run_.state.clock.ICOUNT;
    UndoConsole(run_.console);
    BackToStart(run_.state, start_);
    run_.table = ResultTable{};
    run_.console.line_end_pending = start_line_end_;
    run_.pool_reports = start_reports_;
    run_.console.muted = true;
    ClearFaults();
    // The passes before did not fault the first time; they do not now.
    while (run_.state.clock.ICOUNT + 1 < noticed) {
      OnePass();
      if (settings_.cancel != nullptr && settings_.cancel->load(std::memory_order_relaxed)) {
        run_.console.muted = false;
        return Cancelled();
      }
    }
    run_.console.muted = false;
    try {
      StepPass(run_, width_);
    } catch (const ArithmeticFault& fault) {
      return Fault(run_, fault);
    } catch (const RunFailure& failure) {
      return Failure(run_, failure.message);
    }
    ClearFaults();
    return std::nullopt;
  }

  void OnePass() {
    if (fast_) {
      fast_pass_(run_, arithmetic_, settings_.observer != nullptr, watch_);
    } else {
      StepPass(run_, width_);
    }
  }

  RunEnd Cancelled() const {
    RunEnd end;
    end.outcome = Outcome::kCancelled;
    end.message = "the run was cancelled";
    end.pass = run_.state.clock.ICOUNT;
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
    settings_.progress({run_.state.clock.ICOUNT, run_.state.clock.TIME, run_.state.clock.FINSEC});
  }

  Run& run_;
  const LoopSettings& settings_;
  const VectorWidth width_;  // of the fast arithmetic and the checks
  const bool fast_;          // the fast arithmetic, the checked one where a pass faults
  const ModelState start_;   // the state before the first pass, for a pass done again
  const FastArithmetic arithmetic_;
  const FastPassFunction fast_pass_;
  FaultWatch watch_;  // of the pass under way, where the fast arithmetic finds faults so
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
    RunEnd end = ErrorStop(run, kStopTexts.cannot_open);
    end.error = error;
    return end;
  }
  if (auto end = IntakeEnd(run, ReadNameAndLayerCount(run.parameters, s.parameters, intake)))
    return end;
  if (check_name) {
    std::string name = ResultFileName(s.parameters.FILE);
    if (name.empty() && argument) name = TrimBlanks(*argument);
    if (!name.empty()) {
      if (std::optional<std::string> message = check_name(name)) {
        return Failure(run, std::move(*message));
      }
    }
  }

  for (const char* line : kBanner) WriteLine(run.console, line);
  const Item name_line[] = {
      Item::Text("THE NAME OF THE OUTPUT FILE IS: "),
      Item::Text(std::string_view(s.parameters.FILE.data(), s.parameters.FILE.size()))};
  FreeFormWrite(run.console, name_line);

  try {
    if (auto end = IntakeEnd(run, ReadSoilParameters(run.parameters, s.parameters, intake)))
      return end;
    run.phase = Phase::kDerivation;
    DeriveSoilProperties(s.parameters);
    PrintSoilProperties(s.parameters, run.console);
    run.phase = Phase::kUptakeIntake;
    if (auto end = IntakeEnd(run, ReadUptakeParameters(run.parameters, s.parameters, intake)))
      return end;

    if (s.parameters.INC < kFewestLayers || s.parameters.INC > kMostLayers) {
      return ErrorStop(run, kStopTexts.layers_out_of_range);
    }
    AllocateLayers(s);
    run.phase = Phase::kGrid;
    BuildGrid(s.parameters, s.grid);
    run.phase = Phase::kInitialState;
    SetInitialState(s.parameters, s.grid, s.profile, s.pools, s.rates, s.amounts, s.totals);

    s.clock.ICOUNT = 0;
    const Item count_line[] = {Item::Text("ICOUNT ="), Item::Integer(s.clock.ICOUNT)};
    FreeFormWrite(run.console, count_line);
    s.clock.TIME = 0.0;
    s.clock.TIMEH = 0.0;
    s.clock.TIMED = 0.0;
    const Item time_line[] = {Item::Text("PL0: time (s) ="), Item::Double(s.clock.TIME)};
    FreeFormWrite(run.console, time_line);
    s.clock.DELT = 0.0;
    const Item step_line[] = {Item::Text("delt (s) ="), Item::Double(s.clock.DELT)};
    FreeFormWrite(run.console, step_line);
    run.phase = Phase::kTimeControl;
    if (auto end = IntakeEnd(run, ReadTimeControl(run.parameters, s.parameters, s.clock, intake)))
      return end;
  } catch (const ArithmeticFault& fault) {
    return Fault(run, fault);
  }

  BuildStepLadder(s.step_choice.ladder, s.parameters.DELTA);
  s.clock.output_due = 1;
  s.clock.finish = 0;
  s.clock.first_pass = 1;
  return std::nullopt;
}

std::optional<RunEnd> StepLoop(Run& run, const LoopSettings& settings) {
  return Loop(run, settings).Go();
}

std::optional<RunEnd> NameResultFile(Run& run, const std::optional<std::string>& argument,
                                     const AnswerReader& read_answer) {
  run.phase = Phase::kResultName;
  run.result_name = ResultFileName(run.state.parameters.FILE);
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
