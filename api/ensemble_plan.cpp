// The plan of an ensemble: every row checked on the threads, in chunks of
// rows, and the columns of every kept output found once for each INC and SWC
// that a row has.
#include "api/ensemble_plan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <unordered_map>

#include "api/row_check.h"
#include "api/worker_threads.h"
#include "quilar/tables.h"

namespace quilar {
namespace detail {
namespace {

// Rows a thread checks at a time.
constexpr std::size_t kRowsPerChunk = 64;

// The name before the first "(" of a column's name: its quantity.
std::string_view Quantity(std::string_view name) { return name.substr(0, name.find('(')); }

// The kept outputs as asked for, "*" spelt out.
std::vector<KeptName> KeptNames(const std::vector<std::string>& keep,
                                std::vector<EnsembleRefusal>& refusals) {
  std::vector<KeptName> names;
  for (const std::string& name : keep) {
    if (name == "*") {
      // The list is taken for one fixed shape, so what "*" stands for does not depend on the rows.
      // Per-layer columns are left out and have to be asked for by name.
      for (const ColumnDescription& column : ColumnList(kFewestLayers, 0)) {
        if (column.kind == ColumnKind::kScalar) names.push_back({column.name, false});
      }
    } else if (name.size() > 3 && name.ends_with("(*)") && name.find('(') == name.size() - 3) {
      // "XLC(*)" has 6 characters and its first "(" at 3, so it gives the quantity "XLC". A bare
      // "(*)" is too short, and in "XL(1)(*)" the first "(" is not the last one; both fall through
      // and are looked up as column names.
      names.push_back({name.substr(0, name.size() - 3), true});
    } else {
      names.push_back({name, false});
    }
  }
  // Duplicates are looked for after "*" is spelt out, so "*" together with the name of a scalar
  // column is refused too.
  std::set<std::string> seen;
  for (const KeptName& kept : names) {
    if (!seen.insert(kept.name).second) {
      EnsembleRefusal refusal;
      refusal.key = kept.per_layer ? kept.name + "(*)" : kept.name;
      refusal.message = refusal.key + " is kept twice";
      refusal.text = refusal.message;
      refusals.push_back(std::move(refusal));
    }
  }
  return names;
}

std::string Shape(std::int32_t inc, std::int32_t swc) {
  return "a run with INC " + std::to_string(inc) + " and SWC " + std::to_string(swc);
}

// The quantities recorded per layer, for a message.
std::string LayerQuantities(const std::vector<ColumnDescription>& columns) {
  std::string list;
  std::set<std::string> seen;
  for (const ColumnDescription& column : columns) {
    if (column.kind != ColumnKind::kLayer) continue;
    const std::string quantity(Quantity(column.name));
    // XLC(1), XLC(2) and so on share one quantity, which is listed once, where it first appears.
    if (!seen.insert(quantity).second) continue;
    if (!list.empty()) list += ", ";
    list += quantity;
  }
  return list;
}

// The columns of every kept output in a run of that INC and SWC; a message for
// each output that has none.
ColumnLayout Layout(const std::vector<KeptName>& names, std::int32_t inc, std::int32_t swc,
                    std::vector<KeptOutput>& kept,
                    std::vector<std::pair<std::string, std::string>>& problems) {
  const std::vector<ColumnDescription> columns = ColumnList(inc, swc);
  // The keys are views into the names held by columns, so that vector must stay unchanged while
  // the map is in use.
  std::unordered_map<std::string_view, std::int32_t> by_name;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Columns are counted from 1, so index 0 is stored as 1. For a repeated name emplace keeps the
    // first column.
    by_name.emplace(columns[c].name, static_cast<std::int32_t>(c) + 1);
  }
  ColumnLayout layout;
  layout.ok = true;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const KeptName& name = names[k];
    std::vector<std::int32_t> taken;
    const ColumnDescription* described = nullptr;
    if (name.per_layer) {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        // Matching columns are taken in table order, which becomes the order of the kept output's
        // values.
        if (columns[c].kind == ColumnKind::kLayer && Quantity(columns[c].name) == name.name) {
          taken.push_back(static_cast<std::int32_t>(c) + 1);
          described = &columns[c];
        }
      }
      if (taken.empty()) {
        problems.emplace_back(name.name + "(*)", Shape(inc, swc) + " records no " + name.name +
                                                     " per layer (it records " +
                                                     LayerQuantities(columns) + ")");
      }
    } else if (const auto found = by_name.find(name.name); found != by_name.end()) {
      taken.push_back(found->second);
      // The stored number counts from 1 and has to be lowered again to index the list.
      described = &columns[static_cast<std::size_t>(found->second) - 1];
    } else {
      problems.emplace_back(name.name,
                            "no result column of " + Shape(inc, swc) + " is named " + name.name);
    }
    // One output without columns spoils the layout, but its empty list is still appended below so
    // that columns[k] keeps belonging to names[k].
    if (taken.empty()) layout.ok = false;
    // The first layout that has the column supplies unit and meaning; later ones leave them alone.
    // This relies on kept having one entry for each name, in the same order.
    if (described != nullptr && kept[k].unit.empty() && kept[k].meaning.empty()) {
      kept[k].unit = described->unit;
      kept[k].meaning = described->meaning;
    }
    layout.columns.push_back(std::move(taken));
  }
  return layout;
}

}  // namespace

const ColumnLayout* LayoutOf(const EnsemblePlanData& plan, std::int32_t inc, std::int32_t swc) {
  // A lookup with find adds nothing for an unknown pair, and the plan is const here.
  const auto found = plan.layouts.find({inc, swc});
  return found == plan.layouts.end() ? nullptr : &found->second;
}

const EnsemblePlanData& Data(const EnsemblePlan& plan) { return *plan.data_; }

std::string MakeRowFile(const EnsemblePlanData& plan, std::size_t row) {
  // The check by at() throws for a row beyond the plan and so also guards files[row], which has
  // the same length. A refused row returns before the writer is called.
  if (plan.refused.at(row) || !plan.files[row].empty()) return plan.files[row];
  const Ensemble& e = plan.ensemble;
  // The result is not stored, so each call for such a row runs the writer again.
  return SetParameters(e.base, RowSettings(e.rows[row], nullptr), e.fit).bytes;
}

}  // namespace detail

// A new plan already has an empty data object, so its accessors never meet a null pointer.
EnsemblePlan::EnsemblePlan() : data_(std::make_shared<detail::EnsemblePlanData>()) {}

// Rounded values and warnings do not count against the plan; only refusals do.
bool EnsemblePlan::ok() const { return data_->refusals.empty(); }

const std::vector<EnsembleRefusal>& EnsemblePlan::refusals() const { return data_->refusals; }

const std::vector<KeptOutput>& EnsemblePlan::kept() const { return data_->kept; }

const std::vector<RoundedValue>& EnsemblePlan::rounded() const { return data_->rounded; }

const Ensemble& EnsemblePlan::ensemble() const { return data_->ensemble; }

std::size_t EnsemblePlan::rows() const { return data_->ensemble.rows.size(); }

// A refused row may show an INC outside the permitted range here.
std::int32_t EnsemblePlan::inc(std::size_t row) const { return data_->inc.at(row); }

std::int32_t EnsemblePlan::swc(std::size_t row) const { return data_->swc.at(row); }

std::int32_t EnsemblePlan::most_layers() const { return data_->most_layers; }

std::string EnsemblePlan::RowFile(std::size_t row) const {
  return detail::MakeRowFile(*data_, row);
}

EnsemblePlan PlanEnsemble(Ensemble ensemble, unsigned threads) {
  auto data = std::make_shared<detail::EnsemblePlanData>();
  data->ensemble = std::move(ensemble);
  // The argument has been moved from by now; all reading goes through this reference to the plan's
  // own copy.
  const Ensemble& e = data->ensemble;
  std::vector<EnsembleRefusal>& refusals = data->refusals;

  for (std::size_t i = 0; i < e.times.size(); ++i) {
    if (!std::isfinite(e.times[i])) {
      EnsembleRefusal refusal;
      refusal.message =
          "chosen time " + std::to_string(i + 1) + " is not a finite number of seconds";
      refusal.text = refusal.message;
      refusals.push_back(std::move(refusal));
    }
  }
  data->names = detail::KeptNames(e.keep, refusals);
  // One kept output is made for each name, in the same order, because Layout pairs the two lists
  // by index.
  for (const detail::KeptName& name : data->names) {
    KeptOutput kept;
    kept.name = name.per_layer ? name.name + "(*)" : name.name;
    kept.variable = name.name;
    kept.per_layer = name.per_layer;
    data->kept.push_back(std::move(kept));
  }

  // Every row, in chunks that the threads take in turn; each row's check in
  // its own place, so the outcome does not depend on the threads.
  const std::size_t rows = e.rows.size();
  // The results have their full size before the threads start, so each thread writes only to its
  // own rows and needs no lock.
  std::vector<detail::RowCheck> checks(rows);
  const detail::BaseReading base{e.base, ReadParameters(e.base)};
  // The division rounds up: 130 rows give (130 + 63) / 64 = 3 chunks, the last with 2 rows.
  const std::size_t chunks = (rows + detail::kRowsPerChunk - 1) / detail::kRowsPerChunk;
  // More threads than chunks would find nothing to do; with no rows the count is 0.
  const unsigned count =
      static_cast<unsigned>(std::min<std::size_t>(detail::ThreadCount(threads), chunks));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  // The files kept so far: a file beyond the bound is left to be made again.
  std::atomic<std::size_t> kept_bytes{0};
  detail::RunInThreads(
      count,
      [&](unsigned) {
        // The atomic increment gives each chunk to exactly one thread. The stop flag is read only
        // between chunks, so a chunk once begun is checked to its end.
        for (std::size_t chunk = next++; chunk < chunks && !stop.load(); chunk = next++) {
          const std::size_t last = std::min(rows, (chunk + 1) * detail::kRowsPerChunk);
          for (std::size_t row = chunk * detail::kRowsPerChunk; row < last; ++row) {
            checks[row] = detail::CheckRow(e, base, row);
            std::string& file = checks[row].file;
            // fetch_add returns the total before this file, so its size is added again for the
            // comparison. The total is never lowered: with files of 1 MiB the first 128 counted
            // are kept and all later ones dropped. Which rows these are depends on the threads,
            // but MakeRowFile gives the same bytes either way.
            if (kept_bytes.fetch_add(file.size()) + file.size() > detail::kKeptFileBytes) {
              // Swapping with an empty string gives the memory back, which clear() need not do.
              std::string().swap(file);
            }
          }
        }
      },
      [&] { stop.store(true); });

  // The layouts, in the order their rows come; their problems told at the
  // first row of each.
  data->files.resize(rows);
  data->refused.resize(rows);
  data->inc.resize(rows);
  data->swc.resize(rows);
  const bool any_per_layer = std::any_of(data->names.begin(), data->names.end(),
                                         [](const detail::KeptName& n) { return n.per_layer; });
  std::vector<EnsembleRefusal> row_refusals;
  std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> rows_of_layout;
  // From here on one thread gathers the results in row order, which makes the order of refusals
  // and warnings repeatable.
  for (std::size_t row = 0; row < rows; ++row) {
    detail::RowCheck& check = checks[row];
    data->files[row] = std::move(check.file);
    data->refused[row] = !check.refusals.empty();
    data->inc[row] = check.inc;
    data->swc[row] = check.swc;
    for (EnsembleRefusal& refusal : check.refusals) row_refusals.push_back(std::move(refusal));
    if (!check.rounded.empty() || !check.unread.empty()) {
      // Indexing the map creates the entry, so this is done only for a row that has something to
      // tell.
      std::vector<std::string>& warnings = data->warnings[row];
      for (RoundedValue& rounded : check.rounded) {
        // The warning is built before the next line moves the rounded value away.
        warnings.push_back(rounded.key + ": " + rounded.message);
        data->rounded.push_back(std::move(rounded));
      }
      for (std::string& unread : check.unread) warnings.push_back(std::move(unread));
    }
    if (check.inc < kFewestLayers || check.inc > kMostLayers) continue;
    // Without a per-layer output most_layers stays 0.
    if (any_per_layer) data->most_layers = std::max(data->most_layers, check.inc);
    rows_of_layout[{check.inc, check.swc}] += 1;
  }
  std::vector<std::pair<std::size_t, EnsembleRefusal>> layout_refusals;
  // This is a second pass because the messages below say how many rows share a shape, and that
  // count is complete only after the first.
  for (std::size_t row = 0; row < rows; ++row) {
    const std::pair<std::int32_t, std::int32_t> shape{data->inc[row], data->swc[row]};
    if (shape.first < kFewestLayers || shape.first > kMostLayers) continue;
    // Rows of a shape already seen need no new layout, so its problems are told once.
    if (data->layouts.contains(shape)) continue;
    std::vector<std::pair<std::string, std::string>> problems;
    data->layouts.emplace(
        shape, detail::Layout(data->names, shape.first, shape.second, data->kept, problems));
    // The row being reported is not counted: of 5 rows with the same INC and SWC the text speaks
    // of 4 more.
    const std::size_t others = rows_of_layout[shape] - 1;
    for (auto& [key, problem] : problems) {
      EnsembleRefusal refusal = detail::RowRefusal(row, key, std::move(problem), false);
      refusal.text = "row " + std::to_string(row + 1) + ", kept output " + refusal.key + ": " +
                     refusal.message;
      if (others > 0) {
        refusal.text += " (and so in " + std::to_string(others) + " more rows of INC " +
                        std::to_string(shape.first) + " and SWC " + std::to_string(shape.second) +
                        ")";
      }
      layout_refusals.emplace_back(row, std::move(refusal));
    }
  }
  // Row by row: each row's own problems, then those of the kept outputs in its runs.
  std::size_t at = 0;
  // Merges two lists that are both in row order. With own refusals in rows 2 and 5 and layout
  // refusals in rows 2 and 7, the result is 2 (own), 2 (layout), 5, 7. The strict comparison puts
  // a row's own problems first, and the extra turn with INT64_MAX appends the layout refusals
  // still left.
  for (std::size_t i = 0; i <= row_refusals.size(); ++i) {
    const std::int64_t row = i < row_refusals.size() ? row_refusals[i].row : INT64_MAX;
    while (at < layout_refusals.size() &&
           static_cast<std::int64_t>(layout_refusals[at].first) < row) {
      refusals.push_back(std::move(layout_refusals[at++].second));
    }
    if (i < row_refusals.size()) refusals.push_back(std::move(row_refusals[i]));
  }
  EnsemblePlan plan;
  // Only the pointer moves; the data object stays where it is.
  plan.data_ = std::move(data);
  return plan;
}

}  // namespace quilar
