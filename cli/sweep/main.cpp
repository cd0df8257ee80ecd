// quilar-sweep: many runs of one parameter file over a table of values, in
// threads of this process, into one results store (sweep.nc) and a summary;
// or cut into tasks for SLURM or GNU parallel. kUsage (command_line.cpp)
// says it all.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/sweep/cluster_scripts.h"
#include "cli/sweep/command_line.h"
#include "cli/sweep/leak_check.h"
#include "cli/sweep/output_folder.h"
#include "cli/sweep/result_folders.h"
#include "cli/sweep/stop_signals.h"
#include "cli/sweep/store_merge.h"
#include "cli/sweep/store_sources.h"
#include "cli/sweep/summary_file.h"
#include "cli/sweep/sweep_inputs.h"
#include "cli/sweep/sweep_lock.h"
#include "cli/sweep/sweep_plan.h"
#include "cli/sweep/sweep_runs.h"
#include "cli/sweep/swept_values.h"
#include "quilar/version.h"

namespace quilar::sweep {
namespace {

constexpr int kExitRunFailed = 1;
constexpr int kExitSetUp = 2;
constexpr int kExitNotWritten = 3;
constexpr int kExitInterrupted = 130;
// Problems shown of a plan that cannot be run.
constexpr std::size_t kShownRefusals = 20;
// Kinds of warnings shown after the runs.
constexpr std::size_t kShownWarnings = 5;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "quilar-sweep: %s\n", message.c_str());
  return status;
}

void Warn(const std::string& message) {
  std::fprintf(stderr, "quilar-sweep: warning: %s\n", message.c_str());
}

int Refuse(const std::vector<std::string>& refusals) {
  std::string text = "nothing was run:";
  for (std::size_t i = 0; i < std::min(refusals.size(), kShownRefusals); ++i) {
    text += "\n  " + refusals[i];
  }
  if (refusals.size() > kShownRefusals) {
    text += "\n  ... and " + std::to_string(refusals.size() - kShownRefusals) + " more";
  }
  return Fail(kExitSetUp, text);
}

std::string ProgramPath() {
  char* path = realpath("/proc/self/exe", nullptr);
  std::string program = path != nullptr ? path : "quilar-sweep";
  free(path);
  return program;
}

// The rows of the table in [first, last].
std::vector<std::int64_t> RowsFrom(std::int64_t first, std::int64_t last) {
  std::vector<std::int64_t> rows;
  for (std::int64_t row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

void ShowWarnings(const RunsOutcome& runs, std::int64_t rows, const std::string& summary) {
  if (runs.warned == 0) return;
  Warn(std::to_string(runs.warned) + " of " + std::to_string(rows) +
       " runs gave warnings; see the warnings column of " + summary);
  std::vector<std::pair<std::int64_t, std::string>> kinds;
  for (const auto& [text, count] : runs.warnings) kinds.emplace_back(count, text);
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < std::min(kinds.size(), kShownWarnings); ++i) {
    Warn("  " + std::to_string(kinds[i].first) + " runs: " + kinds[i].second);
  }
  if (kinds.size() > kShownWarnings) {
    Warn("  and " + std::to_string(kinds.size() - kShownWarnings) + " more kinds of warnings");
  }
}

// What a sweep has run, and how its runs ended.
struct Ending {
  std::int64_t failed = 0;
  std::int64_t unfinished = 0;
};

// One invocation of quilar-sweep, step by step: its rows planned, its folder
// opened, its runs made, its store merged and its summary written. Each step
// gives an exit status, 0 to go on.
class SweepCommand {
 public:
  SweepCommand(const SweepOptions& options, const std::vector<std::string>& command_line)
      : options_(options), command_line_(command_line), task_(options.task != 0) {}

  int Run() {
    if (const int status = Plan(); status != 0) return status;
    if (const int status = OpenFolder(); status != 0) return status;
    if (options_.emit != Emit::kNone) return Emit();
    if (const int status = RunWaiting(); status != 0) return status;
    if (task_) return TaskEnd();
    Ending ending;
    if (const int status = Collect(ending); status != 0) return status;
    return End(ending);
  }

 private:
  // The rows of this sweep, the table's or the task's chunk of them, every one
  // checked before anything is written or run.
  int Plan() {
    std::string message;
    inputs_ = ReadInputs(options_, command_line_, message);
    if (!inputs_) return Fail(kExitSetUp, message);
    rows_ = static_cast<std::int64_t>(inputs_->table.rows.size());
    program_ = ProgramPath();
    if (options_.emit != Emit::kNone) {
      if (std::optional<std::string> problem = CheckEmitted(options_, program_)) {
        return Fail(kExitSetUp, *problem);
      }
    }
    range_ = task_ ? TaskRows(rows_, options_.task, options_.task_count) : RowRange{1, rows_};
    plan_ = PlanRows(inputs_->base, inputs_->table, RowsFrom(range_.first, range_.last), options_);
    if (!plan_->refusals.empty()) return Refuse(plan_->refusals);
    layout_ = LayoutOf(plan_->plan, inputs_->table, options_);
    swept_.emplace(inputs_->table);
    fast_summary_.emplace(inputs_->table, TotrtOutput(), options_.result_files);
    if (options_.result_files) {
      std::vector<std::string> refusals;
      result_names_ = ResultNames(*plan_, inputs_->table, refusals);
      if (!refusals.empty()) return Refuse(refusals);
    }
    return 0;
  }

  // The folder, its lock, and what its stores hold finished.
  int OpenFolder() {
    std::string message;
    outdir_ = Folder::Open(options_.outdir, true, message);
    if (!outdir_) return Fail(kExitSetUp, message);
    if (std::optional<std::string> link = PlantedLink(*outdir_)) return Fail(kExitSetUp, *link);
    if (!lock_.Take(*outdir_, task_ ? LockUse::kShared : LockUse::kAlone, message)) {
      return Fail(kExitSetUp, message);
    }
    if (!OpenParts(message)) return Fail(kExitSetUp, message);
    std::vector<std::string> notes;
    if (!task_ && !RemoveTemporaries(*outdir_, Parts(), notes, message)) {
      return Fail(kExitNotWritten, message);
    }
    if (!FindStores(*outdir_, Parts(), layout_, inputs_->identity, rows_, !task_, sources_, notes,
                    message)) {
      return Fail(kExitSetUp, message);
    }
    for (const std::string& note : notes) Warn(note);
    return 0;
  }

  bool OpenParts(std::string& message) {
    if (parts_ || outdir_->Kind(kPartsFolder) == EntryKind::kMissing) return true;
    parts_ = outdir_->Child(kPartsFolder, false, message);
    return parts_.has_value();
  }

  const Folder* Parts() const { return parts_ ? &*parts_ : nullptr; }

  int Emit() {
    std::string message;
    const std::optional<std::string> told =
        WriteEmitted(*outdir_, options_, program_, rows_, message);
    if (!told) return Fail(kExitNotWritten, message);
    std::fputs(told->c_str(), stdout);
    return 0;
  }

  // The rows that no store holds finished, run into parts of the store (or
  // straight into sweep.nc and the summary, when they are every row).
  int RunWaiting() {
    std::vector<std::int64_t> waiting;
    for (std::int64_t row = range_.first; row <= range_.last; ++row) {
      if (sources_.source[static_cast<std::size_t>(row - 1)] < 0) waiting.push_back(row);
    }
    const std::int64_t shown = range_.last - range_.first + 1;
    const bool all_waiting = static_cast<std::int64_t>(waiting.size()) == shown;
    if (!all_waiting) {
      std::printf("%lld of %lld runs had finished; %lld left to run\n",
                  static_cast<long long>(shown - static_cast<std::int64_t>(waiting.size())),
                  static_cast<long long>(shown), static_cast<long long>(waiting.size()));
      std::fflush(stdout);
    }
    if (waiting.empty()) return 0;
    std::vector<std::string> waiting_names;
    if (!all_waiting) {
      // Only the rows waiting are planned again, to be run.
      if (options_.result_files) {
        for (const std::int64_t row : waiting) {
          waiting_names.push_back(result_names_[static_cast<std::size_t>(row - range_.first)]);
        }
      }
      plan_ = PlanRows(inputs_->base, inputs_->table, waiting, options_);
      if (!plan_->refusals.empty()) return Refuse(plan_->refusals);
    }
    whole_ = !task_ && all_waiting && sources_.files.empty();
    std::string message;
    if (whole_ && !fast_summary_->Begin(*outdir_, message)) return Fail(kExitNotWritten, message);
    RunsInput in;
    in.plan = &*plan_;
    in.options = &options_;
    in.outdir = &*outdir_;
    in.layout = &layout_;
    in.identity = &inputs_->identity;
    in.swept = &*swept_;
    in.table_rows = rows_;
    in.whole = whole_;
    in.summary = whole_ ? &*fast_summary_ : nullptr;
    in.result_names =
        options_.result_files ? (all_waiting ? &result_names_ : &waiting_names) : nullptr;
    in.shown_rows = shown;
    in.finished_before = shown - static_cast<std::int64_t>(waiting.size());
    in.failed_before = sources_.failed;
    runs_ = RunRows(in);
    ShowWarnings(runs_, static_cast<std::int64_t>(plan_->rows.size()),
                 outdir_->Shown(kSummaryFile));
    if (!runs_.written) return Fail(kExitNotWritten, runs_.message);
    return 0;
  }

  int TaskEnd() const {
    std::printf("task %u/%u: rows %lld to %lld: %lld runs made, %lld failed%s\n", options_.task,
                options_.task_count, static_cast<long long>(range_.first),
                static_cast<long long>(range_.last), static_cast<long long>(runs_.finished),
                static_cast<long long>(runs_.failed), runs_.stopped ? "; stopped" : "");
    if (runs_.stopped) return kExitInterrupted;
    if (runs_.failed > 0) return kExitRunFailed;
    return 0;
  }

  // sweep.nc of every row and summary.csv, from what the folder holds now.
  int Collect(Ending& ending) {
    std::string message;
    if (runs_.wrote_store) {
      if (!fast_summary_->Commit(message)) return Fail(kExitNotWritten, message);
      ending = {fast_summary_->failed(), fast_summary_->unfinished()};
      return 0;
    }
    std::vector<std::string> notes;
    if (!OpenParts(message)) return Fail(kExitNotWritten, message);
    if (!FindStores(*outdir_, Parts(), layout_, inputs_->identity, rows_, true, sources_, notes,
                    message)) {
      return Fail(kExitSetUp, message);
    }
    SummaryWriter summary(inputs_->table, TotrtOutput(), options_.result_files);
    MergeInput merge;
    merge.outdir = &*outdir_;
    merge.parts = Parts();
    merge.sources = &sources_;
    merge.layout = &layout_;
    merge.identity = &inputs_->identity;
    merge.swept = &*swept_;
    merge.rows = rows_;
    merge.result_names = &result_names_;
    const bool write_store = !sources_.parts.empty() || !sources_.has_store;
    if (!MergeStores(merge, write_store, summary, message)) return Fail(kExitNotWritten, message);
    ending = {summary.failed(), summary.unfinished()};
    return 0;
  }

  int End(const Ending& ending) const {
    const std::string summary = outdir_->Shown(kSummaryFile);
    const std::string of = " of " + std::to_string(rows_) + " runs";
    if (runs_.stopped) {
      return Fail(kExitInterrupted,
                  "interrupted; " + std::to_string(ending.unfinished) +
                      " runs have not finished. Start the sweep again to run them; " + summary +
                      " shows the runs so far.");
    }
    if (ending.failed > 0 || ending.unfinished > 0) {
      return Fail(kExitRunFailed, std::to_string(ending.failed) + of + " failed, " +
                                      std::to_string(ending.unfinished) + " did not finish; see " +
                                      summary);
    }
    return 0;
  }

  std::optional<std::size_t> TotrtOutput() const {
    for (std::size_t k = 0; k < layout_.outputs.size(); ++k) {
      if (layout_.outputs[k].variable == "TOTRT") return k;
    }
    return std::nullopt;
  }

  const SweepOptions& options_;
  const std::vector<std::string>& command_line_;
  const bool task_;
  std::optional<SweepInputs> inputs_;
  std::int64_t rows_ = 0;
  std::string program_;
  RowRange range_;
  std::optional<SweepPlan> plan_;
  StoreLayout layout_;
  // Every row's result file's name, by the table's row (--result-files).
  std::vector<std::string> result_names_;
  std::optional<Folder> outdir_;
  SweepLock lock_;
  std::optional<Folder> parts_;
  StoreSources sources_;
  bool whole_ = false;
  std::optional<SweptValues> swept_;
  std::optional<SummaryWriter> fast_summary_;
  RunsOutcome runs_;
};

int Main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const CommandLine line = ParseCommandLine(arguments);
  if (!line.options) {
    std::fprintf(stderr, "quilar-sweep: %s\n%s", line.problem.c_str(),
                 std::string(kUsage).substr(0, std::string(kUsage).find("\n\n") + 1).c_str());
    return kExitSetUp;
  }
  if (line.options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.options->version) {
    std::printf("quilar-sweep %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
    return 0;
  }
  HandleStopSignals();
  std::vector<std::string> command_line(argv, argv + argc);
  return SweepCommand(*line.options, command_line).Run();
}

}  // namespace
}  // namespace quilar::sweep

namespace {

// The end of the program, without the handlers that libraries register for
// it: HDF5's would close again a file whose writing failed (and was removed),
// and end the process by a fault instead of the exit status. Every file of
// the sweep has been closed and put in place, or removed, by then.
[[noreturn]] void ExitWith(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  quilar::sweep::CheckLeaks();
  _exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    ExitWith(quilar::sweep::Main(argc, argv));
  } catch (const std::bad_alloc&) {
    std::fputs("quilar-sweep: out of memory\n", stderr);
  } catch (const std::system_error& error) {
    // Threads that cannot be started: too many --jobs for the system's limits.
    std::fprintf(stderr,
                 "quilar-sweep: cannot start the threads of the runs (%s); give fewer --jobs\n",
                 error.what());
  }
  ExitWith(2);
}
