#include "analyses/table/column_layout.h"

#include <string_view>

#include "quilar/quoted_text.h"
#include "quilar/tables.h"
#include "results/column_list.h"
#include "results/output_variables.h"

namespace quilar::table {
namespace {

// Any value of SWC but those that record a block of their own records the
// geometry block alone.
constexpr std::int32_t kGeometryOnly = 3;

bool StartsWith(const FileLabel& label, std::string_view prefix) {
  return std::string_view(label.data(), label.size()).starts_with(prefix);
}

// A label in a message, without the blanks that fill it up.
std::string Shown(std::string_view label) {
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  return QuotedText(label);
}

// SWC from the optional blocks present: none, one of them alone, or all; -1 for
// a set no switch value records.
std::int32_t SwitchOf(std::span<const LayerBlock> optional, std::span<const bool> present) {
  int count = 0;
  std::int32_t alone = -1;
  for (std::size_t b = 0; b < optional.size(); ++b) {
    if (!present[b]) continue;
    ++count;
    alone = optional[b].switches.front();
  }
  if (count == 0) return kGeometryOnly;
  if (count == static_cast<int>(optional.size())) return 7;
  return count == 1 ? alone : -1;
}

}  // namespace

std::int64_t MaxResultColumns() { return ColumnsPerPrintTime(kMostLayers, 7); }

bool RecogniseLayout(std::span<const FileLabel> labels, ColumnLayout& layout,
                     ScanProblem& problem) {
  const auto columns = static_cast<std::int64_t>(labels.size());
  const auto line_of = [](std::int64_t c) { return c + 2; };  // header is line 1

  // Every result file ends with the geometry block: one VOLLAY( column per layer.
  std::int64_t inc = 0;
  for (const FileLabel& label : labels) inc += StartsWith(label, "VOLLAY(") ? 1 : 0;
  if (inc < kFewestLayers || inc > kMostLayers) {
    problem = {line_of(columns - 1),
               "the labels hold " + std::to_string(inc) +
                   " VOLLAY( columns; a result file has one per layer, 1 to " +
                   std::to_string(kMostLayers)};
    return false;
  }
  // The optional blocks follow the first 47 columns in a fixed order; each is
  // there when its first prefix stands where it would begin.
  const std::span<const LayerBlock> blocks = LayerBlocks();
  const std::span<const LayerBlock> optional = blocks.first(blocks.size() - 1);
  bool present[4] = {};
  std::int64_t at = static_cast<std::int64_t>(ScalarColumns().size() + ElementColumns().size());
  for (std::size_t b = 0; b < optional.size(); ++b) {
    if (at < columns && StartsWith(labels[at], optional[b].quantities.front().prefix)) {
      present[b] = true;
      at += static_cast<std::int64_t>(optional[b].quantities.size()) * inc;
    }
  }
  const std::int32_t swc = SwitchOf(optional, present);
  if (swc < 0) {
    std::string found;
    for (std::size_t b = 0; b < optional.size(); ++b) {
      if (present[b]) found += std::string(found.empty() ? "" : " and ") + optional[b].name;
    }
    problem = {line_of(ScalarColumns().size() + ElementColumns().size()),
               "the per-layer blocks after column 47 are " + found +
                   ", a set that no value of SWC records"};
    return false;
  }
  // The list of the blocks found, as the program records it.
  const std::vector<ColumnEntry> list = RecordedColumns(static_cast<std::int32_t>(inc), swc);
  for (std::int64_t c = 0; c < columns && c < static_cast<std::int64_t>(list.size()); ++c) {
    const std::string_view label(labels[c].data(), labels[c].size());
    if (label != list[c].label) {
      problem = {line_of(c), "the label " + Shown(label) + " stands where a result file of " +
                                 std::to_string(inc) + " layers records " + Shown(list[c].label)};
      return false;
    }
  }
  if (columns != static_cast<std::int64_t>(list.size())) {
    problem = {line_of(std::min<std::int64_t>(columns, static_cast<std::int64_t>(list.size()))),
               "a result file of " + std::to_string(inc) + " layers with these blocks has " +
                   std::to_string(list.size()) + " column lines, this file " +
                   std::to_string(columns)};
    return false;
  }
  layout.inc = static_cast<std::int32_t>(inc);
  layout.swc = swc;
  layout.columns.clear();
  layout.columns.reserve(list.size());
  for (const ColumnEntry& column : list) {
    layout.columns.push_back(
        {column.name, column.variable,
         column.index >= 0 ? std::optional<std::int32_t>(column.index) : std::nullopt});
  }
  return true;
}

}  // namespace quilar::table
