/*
 * Turns table rows into an ensemble plan and derives from it what the sweep reports and stores.
 * PlanRows pairs each key with the row's cell and hands the edits to PlanEnsemble; its refusals
 * come back numbered within the plan and are renamed to the table's rows. LayoutOf and ResultNames
 * then read the finished plan. Two numberings meet here: table rows count from 1, plan rows from
 * 0, and SweepPlan::rows maps the second to the first.
 */
#include "cli/sweep/sweep_plan.h"

#include <algorithm>

#include "cli/sweep/result_folders.h"
#include "quilar/parameters.h"
#include "quilar/quoted_text.h"
#include "quilar/tables.h"

namespace quilar::sweep {
namespace {

// "row 3 (line 4)" for the table's row of a plan's row.
std::string RowName(const SweepTable& table, std::int64_t row) {
  // The row counts from 1, hence the - 1 below; a row outside the table would index out of range.
  return "row " + std::to_string(row) + " (line " +
         std::to_string(table.rows[static_cast<std::size_t>(row - 1)].line) + ")";
}

// The ensemble's text of a refusal ("row 3, key ..."), the row named as the table has it.
std::string RefusalText(const EnsembleRefusal& refusal, const SweepTable& table,
                        const std::vector<std::int64_t>& rows) {
  if (refusal.row < 0) return refusal.text;
  const std::string local = "row " + std::to_string(refusal.row + 1);
  const std::int64_t row = rows[static_cast<std::size_t>(refusal.row)];
  if (!refusal.text.starts_with(local)) return RowName(table, row) + ": " + refusal.text;
  return RowName(table, row) + refusal.text.substr(local.size());
}

std::string TrimmedBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  return text.substr(first);
}

}  // namespace

std::vector<std::string> KeptNames(const SweepOptions& options) {
  if (options.keep.empty()) return {"*"};
  return options.keep;
}

SweepPlan PlanRows(const std::string& base, const SweepTable& table, std::vector<std::int64_t> rows,
                   const SweepOptions& options) {
  Ensemble ensemble;
  ensemble.base = base;
  // A run's messages name its file as quilar run in the row's folder would.
  ensemble.name = "Quifile.dat";
  ensemble.keep = KeptNames(options);
  ensemble.times = options.times;
  // The runs need no result file's name unless their files are kept: FILE
  // may be blank then.
  ensemble.result_name = "result";
  // strict wins over warn_unread: with both set, unread keys are refused.
  ensemble.unread_keys =
      options.warn_unread && !options.strict ? UnreadKeys::kWarn : UnreadKeys::kRefuse;
  ensemble.rows.reserve(rows.size());
  for (const std::int64_t row : rows) {
    const TableRow& cells = table.rows[static_cast<std::size_t>(row - 1)];
    EnsembleRow edits;
    for (std::size_t k = 0; k < table.keys.size(); ++k) {
      edits.texts.push_back({table.keys[k], cells.cells[k]});
    }
    ensemble.rows.push_back(std::move(edits));
  }
  SweepPlan sweep;
  sweep.plan = PlanEnsemble(std::move(ensemble), options.jobs.value_or(0));
  for (const EnsembleRefusal& refusal : sweep.plan.refusals()) {
    sweep.refusals.push_back(RefusalText(refusal, table, rows));
  }
  // Moved last, since the edits and the refusals above still look rows up.
  sweep.rows = std::move(rows);
  return sweep;
}

StoreLayout LayoutOf(const EnsemblePlan& plan, const SweepTable& table,
                     const SweepOptions& options) {
  StoreLayout layout;
  for (const KeptOutput& kept : plan.kept()) {
    layout.outputs.push_back({kept.name, kept.variable, kept.per_layer, kept.unit, kept.meaning});
  }
  const std::vector<ParameterDescription> parameters = ParameterTable();
  for (const std::string& key : table.keys) {
    const auto described =
        std::find_if(parameters.begin(), parameters.end(),
                     [&](const ParameterDescription& p) { return p.key == key; });
    StoreKey swept;
    swept.key = key;
    // A key that is not found keeps StoreKey's default kind, unit and meaning.
    if (described != parameters.end()) {
      swept.kind = described->kind;
      swept.unit = described->unit;
      swept.meaning = described->meaning;
    }
    layout.keys.push_back(std::move(swept));
  }
  // Runs after both loops, so that it sees the outputs and the keys together.
  NameKeyVariables(layout);
  layout.chosen_times = options.times;
  layout.layers = plan.most_layers();
  return layout;
}

std::vector<std::string> ResultNames(const SweepPlan& plan, const SweepTable& table,
                                     std::vector<std::string>& refusals) {
  std::vector<std::string> names(plan.rows.size());
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    std::string file;
    for (const ParameterValue& value : ReadParameters(plan.plan.RowFile(i))) {
      // There is no break: if FILE occurs more than once, the last value counts.
      if (value.key == "FILE") file = value.text;
    }
    // The program's name: up to the first character of code 0, without
    // leading and trailing blanks.
    file = TrimmedBlanks(file.substr(0, file.find('\0')));
    const std::string row = RowName(table, plan.rows[i]);
    if (file.empty()) {
      refusals.push_back(row + ": FILE is blank or missing, so quilar would ask for a file name");
    } else if (!IsResultFileName(file)) {
      refusals.push_back(row + ": FILE is " + QuotedText(file) +
                         "; each run must write its result as a plain file name of its own in "
                         "its folder (not " +
                         RunFolderFiles() + ")");
    }
    // The names keep the plan's order and a refused row gets its entry too, so the caller must
    // look at the refusals before using them.
    names[i] = std::move(file);
  }
  return names;
}

}  // namespace quilar::sweep
