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

int Sweep(const SweepOptions& options, const std::vector<std::string>& command_line) {
  std::string message;
  std::optional<SweepInputs> inputs = ReadInputs(options, command_line, message);
  if (!inputs) return Fail(kExitSetUp, message);
  const SweepTable& table = inputs->table;
  const std::int64_t rows = static_cast<std::int64_t>(table.rows.size());
  const StoreIdentity& identity = inputs->identity;
  const bool task = options.task != 0;
  const std::string program = ProgramPath();
  if (options.emit != Emit::kNone) {
    if (std::optional<std::string> problem = CheckEmitted(options, program)) {
      return Fail(kExitSetUp, *problem);
    }
  }

  // The rows of this sweep: the table's, or the task's chunk of them; every
  // one checked before anything is written or run.
  const RowRange range =
      task ? TaskRows(rows, options.task, options.task_count) : RowRange{1, rows};
  std::optional<SweepPlan> whole_plan =
      PlanRows(inputs->base, table, RowsFrom(range.first, range.last), options);
  if (!whole_plan->refusals.empty()) return Refuse(whole_plan->refusals);
  StoreLayout layout = LayoutOf(whole_plan->plan, table, options);
  std::vector<std::string> result_names;
  if (options.result_files) {
    std::vector<std::string> refusals;
    result_names = ResultNames(*whole_plan, table, refusals);
    if (!refusals.empty()) return Refuse(refusals);
  }

  std::optional<Folder> outdir = Folder::Open(options.outdir, true, message);
  if (!outdir) return Fail(kExitSetUp, message);
  if (std::optional<std::string> link = PlantedLink(*outdir)) return Fail(kExitSetUp, *link);
  SweepLock lock;
  if (!lock.Take(*outdir, task ? LockUse::kShared : LockUse::kAlone, message)) {
    return Fail(kExitSetUp, message);
  }
  std::optional<Folder> parts;
  if (outdir->Kind(kPartsFolder) != EntryKind::kMissing) {
    parts = outdir->Child(kPartsFolder, false, message);
    if (!parts) return Fail(kExitSetUp, message);
  }
  std::vector<std::string> notes;
  if (!task && !RemoveTemporaries(*outdir, parts ? &*parts : nullptr, notes, message)) {
    return Fail(kExitNotWritten, message);
  }
  StoreSources sources;
  if (!FindStores(*outdir, parts ? &*parts : nullptr, layout, identity, rows, !task, sources, notes,
                  message)) {
    return Fail(kExitSetUp, message);
  }
  for (const std::string& note : notes) Warn(note);

  if (options.emit != Emit::kNone) {
    const std::optional<std::string> told = WriteEmitted(*outdir, options, program, rows, message);
    if (!told) return Fail(kExitNotWritten, message);
    std::fputs(told->c_str(), stdout);
    return 0;
  }

  // What is left to run: the rows that no store holds finished.
  std::vector<std::int64_t> waiting;
  for (std::int64_t row = range.first; row <= range.last; ++row) {
    if (sources.source[static_cast<std::size_t>(row - 1)] < 0) waiting.push_back(row);
  }
  const bool all_waiting =
      static_cast<std::int64_t>(waiting.size()) == range.last - range.first + 1;
  std::vector<std::string> waiting_names;
  std::optional<SweepPlan> resumed;
  if (!all_waiting && !waiting.empty()) {
    if (options.result_files) {
      for (const std::int64_t row : waiting) {
        waiting_names.push_back(result_names[static_cast<std::size_t>(row - range.first)]);
      }
    }
    resumed = PlanRows(inputs->base, table, waiting, options);
    if (!resumed->refusals.empty()) return Refuse(resumed->refusals);
  }
  const SweepPlan* plan = all_waiting ? &*whole_plan : resumed ? &*resumed : nullptr;
  if (!all_waiting) {
    const std::int64_t shown = range.last - range.first + 1;
    std::printf("%lld of %lld runs had finished; %lld left to run\n",
                static_cast<long long>(shown - static_cast<std::int64_t>(waiting.size())),
                static_cast<long long>(shown), static_cast<long long>(waiting.size()));
    std::fflush(stdout);
  }
  // Every row's result file's name, by the table's row, for the summary.
  std::vector<std::string> names_by_row;
  if (options.result_files && !task) names_by_row = result_names;

  const SweptValues swept(table);
  const bool whole = !task && all_waiting && sources.files.empty();
  const std::optional<std::size_t> totrt = [&]() -> std::optional<std::size_t> {
    for (std::size_t k = 0; k < layout.outputs.size(); ++k) {
      if (layout.outputs[k].variable == "TOTRT") return k;
    }
    return std::nullopt;
  }();
  SummaryWriter fast_summary(table, totrt, options.result_files);
  RunsOutcome runs;
  if (plan != nullptr) {
    if (whole && !fast_summary.Begin(*outdir, message)) return Fail(kExitNotWritten, message);
    RunsInput in;
    in.plan = plan;
    in.options = &options;
    in.outdir = &*outdir;
    in.layout = &layout;
    in.identity = &identity;
    in.swept = &swept;
    in.table_rows = rows;
    in.whole = whole;
    in.summary = whole ? &fast_summary : nullptr;
    in.result_names =
        options.result_files ? (all_waiting ? &result_names : &waiting_names) : nullptr;
    in.shown_rows = range.last - range.first + 1;
    in.finished_before = in.shown_rows - static_cast<std::int64_t>(waiting.size());
    in.failed_before = sources.failed;
    if (resumed) whole_plan.reset();  // its rows are planned again: only those waiting
    runs = RunRows(in);
    ShowWarnings(runs, static_cast<std::int64_t>(plan->rows.size()), outdir->Shown(kSummaryFile));
    if (!runs.written) return Fail(kExitNotWritten, runs.message);
  }

  if (task) {
    std::printf("task %u/%u: rows %lld to %lld: %lld runs made, %lld failed%s\n", options.task,
                options.task_count, static_cast<long long>(range.first),
                static_cast<long long>(range.last), static_cast<long long>(runs.finished),
                static_cast<long long>(runs.failed), runs.stopped ? "; stopped" : "");
    if (runs.stopped) return kExitInterrupted;
    if (runs.failed > 0) return kExitRunFailed;
    if (options.strict && runs.warned > 0) return kExitRunFailed;
    return 0;
  }

  std::int64_t failed = 0, unfinished = 0, warned = 0;
  if (runs.wrote_store) {
    if (!fast_summary.Commit(message)) return Fail(kExitNotWritten, message);
    failed = fast_summary.failed();
    unfinished = fast_summary.unfinished();
    warned = fast_summary.warned();
  } else {
    // The store as the folder now holds it: sweep.nc and the parts.
    if (!parts && outdir->Kind(kPartsFolder) != EntryKind::kMissing) {
      parts = outdir->Child(kPartsFolder, false, message);
      if (!parts) return Fail(kExitNotWritten, message);
    }
    notes.clear();
    if (!FindStores(*outdir, parts ? &*parts : nullptr, layout, identity, rows, true, sources,
                    notes, message)) {
      return Fail(kExitSetUp, message);
    }
    SummaryWriter summary(table, totrt, options.result_files);
    MergeInput merge;
    merge.outdir = &*outdir;
    merge.parts = parts ? &*parts : nullptr;
    merge.sources = &sources;
    merge.layout = &layout;
    merge.identity = &identity;
    merge.swept = &swept;
    merge.rows = rows;
    merge.result_names = &names_by_row;
    const bool write_store = !sources.parts.empty() || !sources.has_store;
    if (!MergeStores(merge, write_store, summary, message)) return Fail(kExitNotWritten, message);
    failed = summary.failed();
    unfinished = summary.unfinished();
    warned = summary.warned();
  }
  const std::string shown_summary = outdir->Shown(kSummaryFile);
  if (runs.stopped) {
    return Fail(kExitInterrupted, "interrupted; " + std::to_string(unfinished) +
                                      " runs have not finished. Start the sweep again to run "
                                      "them; " +
                                      shown_summary + " shows the runs so far.");
  }
  if (failed > 0 || unfinished > 0) {
    return Fail(kExitRunFailed, std::to_string(failed) + " of " + std::to_string(rows) +
                                    " runs failed, " + std::to_string(unfinished) +
                                    " did not finish; see " + shown_summary);
  }
  if (options.strict && warned > 0) {
    return Fail(kExitRunFailed, std::to_string(warned) + " of " + std::to_string(rows) +
                                    " runs gave warnings (--strict); see " + shown_summary);
  }
  return 0;
}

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
  return Sweep(*line.options, command_line);
}

}  // namespace
}  // namespace quilar::sweep

// The end of the program, without the handlers that libraries register for
// it: HDF5's would close again a file whose writing failed (and was removed),
// and end the process by a fault instead of the exit status. Every file of
// the sweep has been closed and put in place, or removed, by then.
[[noreturn]] void End(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

int main(int argc, char** argv) {
  try {
    End(quilar::sweep::Main(argc, argv));
  } catch (const std::bad_alloc&) {
    std::fputs("quilar-sweep: out of memory\n", stderr);
  } catch (const std::system_error& error) {
    // Threads that cannot be started: too many --jobs for the system's limits.
    std::fprintf(stderr,
                 "quilar-sweep: cannot start the threads of the runs (%s); give fewer --jobs\n",
                 error.what());
  }
  End(2);
}
