#pragma once
// The column list of a result file, recognised from its labels: the layer count
// INC, the per-layer blocks the switch SWC chose, and for every column a name
// of its own.
//
// Names. A column without an index keeps its label ("TIME", "V-pot", "KD"). A
// column of a per-layer quantity is named by its prefix without blanks and its
// real index: "XL ( 3)" gives XL(3), "DXR(10)" DXR(10), and a label whose index
// the file shows as ** (100 and more) gets the index its place in the list
// gives it, so the 120th layer's "DXR(**)" is DXR(120). A name that an earlier
// column already has gets "_2" (then "_3", ...): the second LI is LI_2, and
// with SWC 2 or 7 the amounts block's innermost XL(INC) is XL(INC)_2 beside the
// single XL(INC) column (the same value twice, as the file holds it).
//
// In the long form a column is (variable, layer): the name without its index,
// suffix kept (XL, XL_2, LI_2), and the index, which is a layer, a face (DXA,
// MXA, EXR), or INC + 1 for the root (XR); a scalar has none (csv_forms.h
// writes -1 for it).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyses/table/result_scan.h"

namespace quilar::table {

struct ColumnName {
  std::string wide;                   // the column's CSV name in the wide form
  std::string variable;               // the long form's variable
  std::optional<std::int32_t> layer;  // the long form's layer; none for a scalar
};

struct ColumnLayout {
  std::int32_t inc = 0;  // layers of the run
  std::int32_t swc = 0;  // the switch's value (3 stands for every other value)
  std::vector<ColumnName> columns;
};

// The most column lines a result file can have: every block for the most layers.
std::int64_t MaxResultColumns();

// Recognises the layout, checking every label against the list the program
// records for that INC and SWC. Returns false with the line (1-based, header
// counted) and a message when the labels are not that list.
bool RecogniseLayout(std::span<const FileLabel> labels, ColumnLayout& layout, ScanProblem& problem);

}  // namespace quilar::table
