/*
 * Works out the layout of a result file from its column labels alone. The count of VOLLAY( labels
 * gives the layers, the labels after column 47 tell which optional blocks are there, and both
 * together give the full list of labels the file must hold. Only when the labels match that list
 * in text, order and number is the layout filled in, with a distinct name for repeated columns;
 * otherwise the caller gets a line number and a message. The search for blocks and the expected
 * list draw on the same tables, so an edit to a table changes both.
 */
#include "tools/table/column_layout.h"

#include <string_view>
#include <unordered_map>

#include "model/model_state.h"
#include "results/output_variables.h"
#include "textio/formatted_write.h"

namespace quilar::table {
namespace {

// The column list a print time records, in the program's order.
constexpr std::string_view kScalars[] = {
    "TIME",   "TIMEH",  "TIMED", "DELT", "ICOUNT", "TOTALL", "TOTSL",  "TOTRT",  "TOTTR",  "RATIOA",
    "RATIOB", "THILAY", "V-pot", "VOLR", "LI",     "PI",     "OPPR",   "ALPHA",  "GAMMA",  "BD",
    "T",      "FL",     "DE",    "B",    "CLI",    "V",      "FRAOPT", "DL",     "KD",     "UP",
    "R",      "LI",     "IMAX",  "KM",   "CMIN",   "DELTA",  "FTD",    "FINTIM", "PRDELH", "RSOIL",
};

// The single-element columns: a prefix and the index INC + offset it records
// (EXR records face 0 whatever INC is).
struct Single {
  std::string_view prefix;
  std::int32_t offset;
  bool fixed_zero;
};
// With 5 layers the indices are XR 6, XL 5, UXA 5, DXA 4, MXA 4, UXR 5 and EXR 0. These seven and
// the 40 scalars make the 47 columns that RecogniseLayout steps over, so a new entry in either
// table must change that number too.
constexpr Single kSingles[] = {
    {"XR(", 1, false},   {"XL(", 0, false},  {"UXA(", 0, false}, {"DXA(", -1, false},
    {"MXA(", -1, false}, {"UXR(", 0, false}, {"EXR(", 0, true},
};

struct Block {
  std::span<const std::string_view> prefixes;
  std::int32_t swc;  // the one switch value that records this block alone
};
constexpr std::string_view kRates[] = {"DXR(", "MXR(", "OXR("};
constexpr std::string_view kConcentrations[] = {"XLC(", "XSC("};
constexpr std::string_view kAmounts[] = {"XL (", "XS(", "XO("};
constexpr std::string_view kGeometry[] = {"VOLLAY(", "OPPLAY(", "DISLAY("};
// The entries stand in file order, because the search in RecogniseLayout walks the labels once.
// The first prefix of an entry decides whether its block is present. SwitchOf reads exactly three
// flags, one for each entry here.
constexpr Block kOptionalBlocks[] = {{kRates, 0}, {kConcentrations, 1}, {kAmounts, 2}};

// Any value but 0, 1, 2 and 7 records the geometry block alone.
constexpr std::int32_t kGeometryOnly = 3;

struct Expected {
  FileLabel label;
  std::string base;  // name without index
  std::optional<std::int32_t> index;
};

FileLabel Padded(std::string_view text) {
  FileLabel label;
  label.fill(' ');
  text.copy(label.data(), label.size());
  return label;
}

// The label exactly as the program builds it: prefix, index in I2, ")".
FileLabel IndexedLabel(std::string_view prefix, std::int32_t index) {
  char text[11];
  // I2 puts a blank before a one-digit index, so index 6 gives "XR( 6)" and index 12 gives
  // "XR(12)". Text made with std::to_string would lack that blank and not match.
  const Item items[] = {Item::Text(prefix), Item::Integer(index), Item::Text(")")};
  FormattedWrite(text, kLabelFormat, items);
  return Padded(std::string_view(text, sizeof text));
}

// "XL(" and "XL (" both become "XL", so two different labels can end up with one name; NameColumns
// tells them apart again.
std::string BaseName(std::string_view prefix) {
  std::string base;
  for (const char c : prefix) {
    if (c != ' ' && c != '(') base += c;
  }
  return base;
}

bool StartsWith(const FileLabel& label, std::string_view prefix) {
  return std::string_view(label.data(), label.size()).starts_with(prefix);
}

std::string Shown(const FileLabel& label) {
  std::string_view text(label.data(), label.size());
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string shown = "\"";
  shown.append(text);
  shown += '"';
  return shown;
}

// All layers of one prefix come before the next prefix: VOLLAY( 1 to inc, then OPPLAY( 1 to inc.
// The labels are compared by position, so the two loops cannot be swapped.
void AddBlock(std::span<const std::string_view> prefixes, std::int32_t inc,
              std::vector<Expected>& list) {
  for (const std::string_view prefix : prefixes) {
    for (std::int32_t i = 1; i <= inc; ++i) {
      list.push_back({IndexedLabel(prefix, i), BaseName(prefix), i});
    }
  }
}

std::vector<Expected> ExpectedColumns(std::int32_t inc, std::span<const bool> blocks) {
  std::vector<Expected> list;
  for (const std::string_view label : kScalars) {
    list.push_back({Padded(label), std::string(label), std::nullopt});
  }
  for (const Single& single : kSingles) {
    const std::int32_t index = single.fixed_zero ? 0 : inc + single.offset;
    list.push_back({IndexedLabel(single.prefix, index), BaseName(single.prefix), index});
  }
  for (std::size_t b = 0; b < std::size(kOptionalBlocks); ++b) {
    if (blocks[b]) AddBlock(kOptionalBlocks[b].prefixes, inc, list);
  }
  AddBlock(kGeometry, inc, list);
  return list;
}

// SWC from the blocks present; -1 for a set no switch value records.
std::int32_t SwitchOf(std::span<const bool> blocks) {
  const int count = blocks[0] + blocks[1] + blocks[2];
  if (count == 0) return kGeometryOnly;
  if (count == 3) return 7;
  // Two blocks together belong to no switch value, since a value records one block, none or all
  // three.
  if (count > 1) return -1;
  for (std::size_t b = 0; b < std::size(kOptionalBlocks); ++b) {
    if (blocks[b]) return kOptionalBlocks[b].swc;
  }
  return -1;
}

// Names of their own: the n-th column with the same name gets "_n".
void NameColumns(const std::vector<Expected>& list, std::vector<ColumnName>& names) {
  std::unordered_map<std::string, int> seen;
  names.clear();
  names.reserve(list.size());
  for (const Expected& column : list) {
    std::string wide = column.base;
    if (column.index) {
      wide += '(';
      wide += std::to_string(*column.index);
      wide += ')';
    }
    // The count goes by the name with its index. With 5 layers and the amounts block, the single
    // XL( column comes first and stays "XL(5)", and layer 5 of "XL (" becomes "XL(5)_2". The
    // scalar LI, listed twice, gives "LI" and "LI_2".
    const int n = ++seen[wide];
    std::string suffix;
    if (n > 1) {
      suffix = '_';
      suffix += std::to_string(n);
    }
    names.push_back({wide.append(suffix), column.base + suffix, column.index});
  }
}

}  // namespace

// Switch value 7 records all three optional blocks, so with the most layers it gives the widest
// layout.
std::int64_t MaxResultColumns() { return ColumnsPerPrintTime(kMaxLayers, 7); }

bool RecogniseLayout(std::span<const FileLabel> labels, ColumnLayout& layout,
                     ScanProblem& problem) {
  const auto columns = static_cast<std::int64_t>(labels.size());
  const auto line_of = [](std::int64_t c) { return c + 2; };  // header is line 1

  // Every result file ends with the geometry block: one VOLLAY( column per layer.
  std::int64_t inc = 0;
  for (const FileLabel& label : labels) inc += StartsWith(label, "VOLLAY(") ? 1 : 0;
  if (inc < kMinLayers || inc > kMaxLayers) {
    problem = {line_of(columns - 1),
               "the labels hold " + std::to_string(inc) +
                   " VOLLAY( columns; a result file has one per layer, 1 to " +
                   std::to_string(kMaxLayers)};
    return false;
  }
  // The optional blocks follow column 47 in a fixed order; each is there when
  // its first prefix stands where it would begin.
  bool blocks[std::size(kOptionalBlocks)] = {};
  // With 5 layers and only the amounts block, the first two tests fail at 47 and the third
  // succeeds there. With all three blocks the tests are made at 47, 62 and 72, and the geometry
  // block begins at 87. The bound on at keeps a short file from being read past its end.
  std::int64_t at = 47;
  for (std::size_t b = 0; b < std::size(kOptionalBlocks); ++b) {
    if (at < columns && StartsWith(labels[at], kOptionalBlocks[b].prefixes.front())) {
      blocks[b] = true;
      at += static_cast<std::int64_t>(kOptionalBlocks[b].prefixes.size()) * inc;
    }
  }
  const std::int32_t swc = SwitchOf(blocks);
  const std::vector<Expected> list = ExpectedColumns(static_cast<std::int32_t>(inc), blocks);
  // Only the part both lists share is compared, so a wrong label is reported at its own line
  // before any difference in length. An swc of -1 is also left until after this loop.
  for (std::int64_t c = 0; c < columns && c < static_cast<std::int64_t>(list.size()); ++c) {
    if (labels[c] != list[c].label) {
      problem = {line_of(c), "the label " + Shown(labels[c]) + " stands where a result file of " +
                                 std::to_string(inc) + " layers records " + Shown(list[c].label)};
      return false;
    }
  }
  if (swc < 0 || columns != static_cast<std::int64_t>(list.size()) ||
      columns != ColumnsPerPrintTime(static_cast<std::int32_t>(inc), swc)) {
    problem = {line_of(std::min<std::int64_t>(columns, static_cast<std::int64_t>(list.size()))),
               "a result file of " + std::to_string(inc) + " layers with these blocks has " +
                   std::to_string(list.size()) + " column lines, this file " +
                   std::to_string(columns)};
    return false;
  }
  layout.inc = static_cast<std::int32_t>(inc);
  layout.swc = swc;
  NameColumns(list, layout.columns);
  return true;
}

}  // namespace quilar::table
