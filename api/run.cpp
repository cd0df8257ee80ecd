// The public run: the run driver's start-up, step loop and name, in the run's
// own floating-point environment, with the caller's callbacks called in the
// caller's.
#include "quilar/run.h"

#include <fcntl.h>

#include <cstdio>

#include "api/run_detail.h"
#include "api/table_store.h"
#include "model/fault_flags.h"
#include "params/intake_trace.h"
#include "quilar/file_replacement.h"
#include "results/result_file.h"
#include "run/run_driver.h"
#include "run/run_warnings.h"

namespace quilar {
namespace {

// The result of a run that ended early: how, where, and in the user's terms.
void DescribeEarlyEnd(const RunEnd& end, std::string_view file_name, const ModelState& state,
                      RunResult& result) {
  // Only an arithmetic fault fills in the fault; for the other outcomes result.fault keeps its
  // initial value.
  result.outcome = end.outcome;
  result.message = end.message;
  if (end.outcome == Outcome::kArithmeticFault) result.fault = end.fault;
  result.pass = end.pass;
  result.phase = PhaseText(end.phase);
  // The quantity and the parameter may be null, and a string cannot be made from a null pointer,
  // so both become empty text then.
  result.quantity = end.quantity != nullptr ? end.quantity : "";
  result.index = end.index;
  result.key = end.parameter != nullptr ? end.parameter->key : "";
  result.line = end.line;
  result.detail = DescribeEnd(end, file_name, state);
}

}  // namespace

// Both public entry points come here. `end` stays empty while the run goes well: start-up, the
// strict check, the step loop and the naming of the result file can each set it, and the loop and
// the naming are skipped once it is set. FinishRun and the hand-over of the table happen either
// way.
RunResult RunFromSource(const char* path, const std::string_view* bytes, std::string_view name,
                        const RunOptions& options) {
  RunResult result;
  if (options.vectors == VectorWidth::kWide && !WideKernelsAvailable()) {
    result.outcome = Outcome::kRunFailure;
    result.exit_status = ExitStatus(result.outcome);
    result.message = "this processor has no AVX2 for the wide vectors asked for";
    result.detail = result.message;
    return result;
  }
  // The environment lasts until this function returns, since the callbacks below hold a reference
  // to it. Each caller's callback goes through Suspend, so that it does not run under the settings
  // of the model's arithmetic.
  FloatingPointEnvironment environment;
  auto store = std::make_shared<detail::TableStore>();
  Run run;
  if (options.console) {
    run.console.sink = [&](std::string_view bytes) {
      environment.Suspend([&] { options.console(bytes); });
    };
  } else {
    run.console.sink = [&result](std::string_view bytes) { result.console.append(bytes); };
  }
  LoopSettings loop;
  loop.arithmetic = options.arithmetic;
  loop.vectors = options.vectors;
  loop.cancel = options.cancel;
  loop.progress_seconds = options.progress_seconds;
  if (options.progress) {
    loop.progress = [&](const LoopProgress& p) {
      environment.Suspend([&] { options.progress({p.passes, p.time, p.final_time}); });
    };
  }
  // Left empty when the caller gave no callback. Otherwise the answer leaves the suspended section
  // through a local variable, and a nullopt from the caller is passed on unchanged.
  AnswerReader read_answer;
  if (options.read_answer) {
    read_answer = [&]() {
      std::optional<std::string> answer;
      environment.Suspend([&] { answer = options.read_answer(); });
      return answer;
    };
  }

  NameCheck check_name;
  if (options.check_result_name) {
    check_name = [&](const std::string& name) {
      std::optional<std::string> message;
      environment.Suspend([&] { message = options.check_result_name(name); });
      return message;
    };
  }
  // The warning is recorded before the callback is called, so result.warnings is filled whether or
  // not the caller listens.
  const auto warn = [&](const Warning& warning) {
    result.warnings.push_back(warning);
    if (options.warning) environment.Suspend([&] { options.warning(warning); });
  };

  // The trace is tied to the run's parameters and must exist before StartUp, which is given it.
  // The warnings are then drawn from it even when start-up has already ended the run.
  IntakeTrace trace(run.state.parameters);
  std::optional<RunEnd> end = StartUp(run, path, bytes, &trace, options.result_name, check_name);
  for (const Warning& warning : ParameterFileWarnings(run, trace, end, result.more_warnings)) {
    warn(warning);
  }
  // This summary goes to the callback alone and is not added to result.warnings. The strict count
  // below therefore stays right: with 20 warnings listed and 5 more, StrictStop gets 25, not 26.
  if (result.more_warnings > 0 && options.warning) {
    Warning rest;
    rest.text = MoreWarningsText(result.more_warnings);
    environment.Suspend([&] { options.warning(rest); });
  }
  // A strict run stops here, before its first step. An end that start-up already set is replaced
  // only if StopsStrictly allows it.
  if (options.strict && !result.warnings.empty() && StopsStrictly(end)) {
    end = StrictStop(run, result.warnings.size() + result.more_warnings);
    result.strict_end = true;
  }
  if (!end) {
    end = StepLoop(run, loop);
    result.pool_reports = run.pool_reports.lines;
    if (const std::optional<Warning> pools = PoolWarning(run.pool_reports)) warn(*pools);
    // A strict failure over pool reports is set only when the loop ended well, so that it cannot
    // hide the fault or cancellation that stopped the loop.
    if (!end && options.strict && run.pool_reports.lines > 0) {
      end = StrictFailure(run);
      result.strict_end = true;
    }
  }
  // The user is asked for a name only if the run got this far without an end.
  if (!end) end = NameResultFile(run, options.result_name, read_answer);
  FinishRun(run);

  if (end) {
    DescribeEarlyEnd(*end, name, run.state, result);
  } else {
    result.result_name = run.result_name;
  }
  // The exit status is derived from the outcome, so it must come after DescribeEarlyEnd. Without
  // an early end the outcome keeps its initial value.
  result.exit_status = ExitStatus(result.outcome);
  result.file_field = run.state.parameters.FILE;
  // The table is moved out of the run, so nothing may read run.table after this. INC and SWC go
  // with it because Table::descriptions rebuilds the column list from them.
  store->table = std::move(run.table);
  store->inc = run.state.parameters.INC;
  store->swc = run.state.parameters.SWC;
  result.table = Table(std::move(store));
  return result;
}

RunResult RunParameterFile(const std::filesystem::path& path, const RunOptions& options) {
  const std::string name = path.string();
  return RunFromSource(name.c_str(), nullptr, name, options);
}

RunResult RunParameterText(std::string_view bytes, const RunOptions& options,
                           std::string_view name) {
  // A string_view need not end in a zero byte, but the path is passed as a C string, so the name
  // is copied first.
  const std::string shown(name);
  return RunFromSource(shown.c_str(), &bytes, shown, options);
}

// Text and position are shared, so copies of the returned function go on from one another's place.
// For "a\nb" the calls give "a\n", then "b" (position 3, the end), then nullopt.
std::function<std::optional<std::string>()> AnswersFrom(std::string text) {
  auto input = std::make_shared<const std::string>(std::move(text));
  auto at = std::make_shared<std::size_t>(0);
  return [input, at]() -> std::optional<std::string> {
    if (*at >= input->size()) return std::nullopt;
    const std::size_t end = input->find('\n', *at);
    const std::size_t stop = end == std::string::npos ? input->size() : end + 1;
    std::string line = input->substr(*at, stop - *at);
    *at = stop;
    return line;
  };
}

// The stream stays the caller's and must outlive the returned function. Characters beyond
// kAnswerReadBytes are read and dropped, so that the next call starts at the next line and not in
// the rest of this one.
std::function<std::optional<std::string>()> AnswersFrom(std::FILE* input) {
  return [input]() -> std::optional<std::string> {
    std::string line;
    bool any = false;
    int ch = 0;
    while ((ch = std::fgetc(input)) != EOF) {
      any = true;
      if (ch == '\n') break;
      if (line.size() < kAnswerReadBytes) line.push_back(static_cast<char>(ch));
    }
    // An empty line gives "\n", while an input already at its end gives nullopt. The newline is
    // added after the limit was applied, so an answer can hold kAnswerReadBytes + 1 bytes.
    if (!any) return std::nullopt;
    if (ch == '\n') line.push_back('\n');
    return line;
  };
}

std::string EndReport(const RunResult& run) {
  switch (run.outcome) {
    case Outcome::kNormalEnd:
      return {};
    case Outcome::kErrorStop:
    case Outcome::kArithmeticFault:
      return run.detail;
    case Outcome::kRunFailure:
    case Outcome::kCancelled:
      break;
  }
  return run.message;
}

std::string ResultFileBytes(const RunResult& run) {
  return ResultFileText(run.file_field, detail::Store(run.table).table);
}

namespace {

std::string WriteMessage(const char* operation, const std::string& name, int error) {
  return FileFailureText(operation, "result file ", name, error);
}

}  // namespace

WriteResult WriteResultFile(const RunResult& run, const std::filesystem::path& path,
                            TemporaryFileWatch* watch) {
  const std::string name = path.string();
  const WriteOutcome outcome =
      WriteResultFile(name, run.file_field, detail::Store(run.table).table, watch);
  if (outcome.ok) return {};
  return {false, WriteMessage(outcome.operation, name, outcome.error)};
}

// The type is complete only in this file, so the destructor and the moves are defaulted here,
// where the owning pointer can destroy it.
struct ResultFileDraft::Replacement {
  explicit Replacement(TemporaryFileWatch* watch) : file(watch) {}
  FileReplacement file;
};

ResultFileDraft::ResultFileDraft() = default;
ResultFileDraft::~ResultFileDraft() = default;
ResultFileDraft::ResultFileDraft(ResultFileDraft&&) noexcept = default;
ResultFileDraft& ResultFileDraft::operator=(ResultFileDraft&&) noexcept = default;

// Writes the content and, if the temporary file has no name, keeps it open in replacement_ for
// Place to put under its name. A file with a name is committed at once. After that, or after a
// failure, replacement_ is null and Place has nothing to do, so the caller must look at the result
// of Write itself.
WriteResult ResultFileDraft::Write(const RunResult& run, const std::filesystem::path& path,
                                   TemporaryFileWatch* watch) {
  name_ = path.string();
  replacement_ = std::make_unique<Replacement>(watch);
  FileReplacement& file = replacement_->file;
  const ReplaceOutcome begun = file.Begin(name_);
  if (!begun.ok) {
    replacement_.reset();
    return {false, WriteMessage(begun.operation, name_, begun.error)};
  }
  int error = 0;
  if (!WriteResultLines(file.fd(), run.file_field, detail::Store(run.table).table, error)) {
    replacement_.reset();
    return {false, WriteMessage("write", name_, error)};
  }
  if (file.Unnamed()) {
    // The disk starts on the content now; the caller's sync waits the less.
    sync_file_range(file.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    return {};
  }
  const ReplaceOutcome done = file.Commit();
  replacement_.reset();
  if (done.ok) return {};
  return {false, WriteMessage(done.operation, name_, done.error)};
}

// The replacement is dropped whether or not the commit worked, so a second call does nothing and
// returns an empty result.
WriteResult ResultFileDraft::Place() {
  if (replacement_ == nullptr) return {};
  const ReplaceOutcome done = replacement_->file.CommitSynced();
  replacement_.reset();
  if (done.ok) return {};
  return {false, WriteMessage(done.operation, name_, done.error)};
}

std::optional<std::string> CheckResultFileName(const std::filesystem::path& path) {
  const std::string name = path.string();
  const ReplaceOutcome outcome = CheckReplaceable(name);
  if (outcome.ok) return std::nullopt;
  return WriteMessage(outcome.operation, name, outcome.error);
}

// Arithmetic faults and run failures share status 1; a caller that must tell them apart needs the
// outcome. The return after the switch covers a value outside the enumeration.
int ExitStatus(Outcome outcome) {
  switch (outcome) {
    case Outcome::kNormalEnd:
      return 0;
    case Outcome::kErrorStop:
      return 2;
    case Outcome::kArithmeticFault:
    case Outcome::kRunFailure:
      return 1;
    case Outcome::kCancelled:
      return 130;
  }
  return 1;
}

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kNormalEnd:
      return "normal end";
    case Outcome::kErrorStop:
      return "error stop";
    case Outcome::kArithmeticFault:
      return "arithmetic fault";
    case Outcome::kRunFailure:
      return "run failure";
    case Outcome::kCancelled:
      return "cancelled";
  }
  return "run failure";
}

std::string_view FaultName(FaultKind kind) { return FaultText(kind); }

}  // namespace quilar
