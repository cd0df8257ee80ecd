#pragma once
// One run of QUILAR, from the opening of the parameter file to the name of the
// result file, in the run's fixed order: start-up, step loop, name. Everything
// a run needs is in its Run; nothing is shared between runs, so runs in
// different threads go on side by side. Nothing here ends the process or reads
// the console: the caller gives the parameter file, the console's sink and the
// reader of the name prompt's answers, and writes the result file itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/arithmetic_fault.h"
#include "model/kernel_variants.h"
#include "model/model_state.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "quilar/arithmetic.h"
#include "quilar/outcome.h"
#include "quilar/stop_texts.h"
#include "results/result_file.h"
#include "results/result_table.h"
#include "textio/console.h"

namespace quilar {

// The words of the ends that are not an error stop (whose texts are kStopTexts,
// quilar/stop_texts.h), as the program writes them.
inline constexpr std::string_view kStepCounterText =
    "the step counter ICOUNT would pass 2147483647; the run needs fewer steps";
inline constexpr std::string_view kNameMissingText =
    "standard input ended before a name for the result file was given";

// "floating-point error: division by zero", the report of a fault.
std::string FaultReport(FaultKind kind);

// The parts of a run, in their order; where an arithmetic fault can happen.
enum class Phase {
  kIntake,
  kDerivation,    // B and DE
  kUptakeIntake,  // the intake after the derivation
  kGrid,          // the layer grid
  kInitialState,
  kTimeControl,  // PRDEL and FINSEC
  kUpdate,
  kTotals,
  kRates,
  kPrintTimeDecision,
  kPrintTimeRecord,
  kStepChoice,
  kClock,
  kResultName,
};

// "the state update", "the layer grid", ...
const char* PhaseText(Phase phase);

// How a run ended early, with what the program reports.
struct RunEnd {
  Outcome outcome = Outcome::kNormalEnd;
  // The error stop's message; the report of a fault or a failure (without the
  // program's name).
  std::string message;
  FaultKind fault = FaultKind::kInvalidOperation;  // for kArithmeticFault
  // Where: the pass of the step loop (0 in the start-up), the part of the run,
  // and for a fault the quantity and its layer or face where known.
  std::int64_t pass = 0;
  Phase phase = Phase::kIntake;
  const char* quantity = nullptr;
  std::int32_t index = -1;
  // For an error stop at a lookup: the parameter and the record.
  const ParameterInfo* parameter = nullptr;
  long line = 0;
  std::string record;  // the record's data, cut as the lookup keeps it
  int error = 0;       // the errno of a file that cannot be opened or read
};

// Sees the step loop pass by pass, for tools that follow a run.
struct PassObserver {
  virtual ~PassObserver() = default;
  // After every pass that ended cleanly; false stops the run (kCancelled).
  virtual bool OnPass(const ModelState& state) = 0;
};

struct LoopProgress {
  std::int64_t passes = 0;  // ICOUNT
  double time = 0.0;        // TIME, s
  double final_time = 0.0;  // FINSEC, s
};

struct LoopSettings {
  // kChecked for the checked arithmetic in every pass (always so where the
  // machine has no exception flags); the width of the fast arithmetic's vectors.
  Arithmetic arithmetic = Arithmetic::kAutomatic;
  VectorWidth vectors = VectorWidth::kAutomatic;
  PassObserver* observer = nullptr;
  const std::atomic<bool>* cancel = nullptr;  // honoured after every pass
  std::function<void(const LoopProgress&)> progress;
  double progress_seconds = 0.1;  // at most one progress call in this time
};

// The reports of pools below zero ("ERROR  " lines) a run has printed, and
// the first of them.
struct PoolReports {
  std::int64_t lines = 0;
  std::int64_t first_pass = 0;
  double first_timed = 0.0;          // TIMED of that pass, as its line shows it
  const char* first_pool = nullptr;  // "XE", "XL", "XS", "XO", "XR"
  std::int32_t first_layer = 0;
};

// Everything one run owns.
struct Run {
  ModelState state;
  ResultTable table;
  Console console;
  ParameterFile parameters;
  std::string result_name;  // the result file's name, once the run has it
  Phase phase = Phase::kIntake;
  // False for a run that is only followed: every print time after the first is
  // recorded into the second row again, so the table never grows.
  bool keep_rows = true;
  PoolReports pool_reports;  // of the step loop so far
};

// Asked for the result file's name as soon as the run knows it: a message ends
// the run at once.
using NameCheck = std::function<std::optional<std::string>(const std::string& name)>;

// The start-up of the run, from the parameter file at `path` (or, when `bytes`
// is given, from those bytes, named `path`): the intake with the banner, the
// derivation, the grid, the initial state, the start-up lines and the time
// control, then the step ladder and the loop's flags.
// When `check_name` is given, the result file's name (FILE, else `argument`)
// is checked right after FILE is read, before the banner. The console's sink
// must be set. Must run in the run's floating-point environment
// (model/fault_flags.h).
std::optional<RunEnd> StartUp(Run& run, const char* path, const std::string_view* bytes,
                              IntakeObserver* intake = nullptr,
                              const std::optional<std::string>& argument = std::nullopt,
                              const NameCheck& check_name = nullptr);

// The step loop, after StartUp.
std::optional<RunEnd> StepLoop(Run& run, const LoopSettings& settings);

// After the step loop, the result file's name: FILE, else the command-line
// argument, else the prompt's answers. The caller writes the file.
std::optional<RunEnd> NameResultFile(Run& run, const std::optional<std::string>& argument,
                                     const AnswerReader& read_answer);

// The end of a run on every path: the console's last line end, everything to
// the sink, the parameter file closed.
void FinishRun(Run& run);

}  // namespace quilar
