#include "cli/sweep/sweep_runs.h"

#include <optional>

#include "cli/sweep/part_writer.h"
#include "cli/sweep/progress_bar.h"
#include "cli/sweep/result_folders.h"
#include "cli/sweep/stop_signals.h"

namespace quilar::sweep {
namespace {

// A store or folder that could not be written stops the ensemble.
struct WriteFailure {
  std::string message;
};

// The line quilar writes on standard error for a run that did not end
// normally: the detail of an error stop or a fault, else the message.
std::string_view EndLine(const EnsembleRun& run) {
  return run.detail.empty() ? std::string_view(run.message) : std::string_view(run.detail);
}

// The record of a run as the store takes it; `warnings` holds its warnings' text.
RunRecord RecordOf(const EnsembleRun& run, std::int64_t row, std::string& warnings) {
  RunRecord record;
  record.row = row;
  record.finished = run.outcome != Outcome::kCancelled;
  if (!record.finished) return record;
  record.exit_status = run.exit_status;
  record.outcome = run.outcome;
  if (run.outcome != Outcome::kNormalEnd) record.message = EndLine(run);
  warnings.clear();
  for (const std::string& warning : run.warnings) {
    if (!warnings.empty()) warnings += '\n';
    warnings += warning;
  }
  record.warnings = warnings;
  record.times = run.times;
  record.widths = run.widths;
  // The values as the result file holds them: the number each E15.7 field
  // reads as, narrowed to single precision when stored.
  record.numbers = run.numbers;
  return record;
}

}  // namespace

RunsOutcome RunRows(const RunsInput& in) {
  RunsOutcome outcome;
  const SweepPlan& plan = *in.plan;
  PartWriter parts(*in.outdir, *in.layout, *in.identity, *in.swept, in.table_rows,
                   static_cast<std::int64_t>(plan.rows.size()), in.whole, in.options->result_files,
                   in.options->save_every);
  std::optional<ProgressBar> bar;
  bar.emplace(in.shown_rows, in.finished_before, in.failed_before);

  EnsembleOptions options;
  options.threads = in.options->jobs.value_or(0);
  options.order = EnsembleOrder::kRowOrder;
  options.cancel = &StopAsked();
  options.keep_results = in.options->result_files;
  options.file_numbers = true;
  options.strict = in.options->strict;
  options.progress = [&](const EnsembleProgress& progress) {
    bar->Show(static_cast<std::int64_t>(progress.delivered),
              static_cast<std::int64_t>(progress.failed));
  };
  std::string warnings;
  const auto consume = [&](const EnsembleRun& run) {
    const std::int64_t row = plan.rows[run.row];
    const RunRecord stored = RecordOf(run, row, warnings);
    std::string message;
    if (stored.finished) {
      ++outcome.finished;
      outcome.failed += stored.exit_status != 0;
      outcome.warned += !run.warnings.empty();
      for (const std::string& warning : run.warnings) ++outcome.warnings[warning];
      if (in.options->result_files && run.result &&
          !WriteRunFolder(*in.outdir, RunFolderName(row, in.table_rows), plan.plan.RowFile(run.row),
                          *run.result, message)) {
        throw WriteFailure{message};
      }
    }
    if (in.summary != nullptr &&
        !in.summary->Add(stored, in.result_names ? (*in.result_names)[run.row] : std::string(),
                         message)) {
      throw WriteFailure{message};
    }
    if (stored.finished && !parts.Add(stored, message)) throw WriteFailure{message};
  };
  try {
    const EnsembleEnd end = RunEnsemble(plan.plan, options, consume);
    outcome.stopped = end.cancelled;
    if (!parts.Finish(outcome.message)) outcome.written = false;
  } catch (const WriteFailure& failure) {
    outcome.written = false;
    outcome.message = failure.message;
  }
  bar.reset();
  outcome.wrote_store = parts.wrote_store();
  return outcome;
}

}  // namespace quilar::sweep
