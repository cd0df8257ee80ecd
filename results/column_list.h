#pragma once
// The columns a print time records, in recording order, as data: the scalar
// columns, the columns that each pick one element of a per-layer quantity, and
// blocks of one column per layer, all but the geometry chosen by the switch
// SWC. The
// recording of a print time, the result-file readers of the tools and the
// names a table gets its columns by all read this one list.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/model_state.h"

namespace quilar {

struct ScalarColumn {
  enum class Source { kValue, kStepCount, kPi };
  const char* label;
  Source source;
  double (*value)(const ModelState& state);  // for kValue
  double ModelParameters::*parameter;        // the parameter it records, if it is one
  const char* unit;                          // "" for none
  const char* meaning;
};

// A column of one element of a per-layer quantity: element INC + offset, or
// element 0 whatever INC is.
struct ElementColumn {
  const char* prefix;
  const char* name;  // the quantity: the prefix without blanks and parenthesis
  bool at_zero;
  std::int32_t offset;
  const LayerArray& (*array)(const ModelState& state);
  const char* unit;
  const char* meaning;
};

// A per-layer quantity: one column per layer i = 1..INC, labelled prefix, i in
// I2, ")".
struct LayerQuantity {
  const char* prefix;
  const char* name;  // the quantity: the prefix without blanks and parenthesis
  const LayerArray& (*array)(const ModelState& state);
  const char* unit;
  const char* meaning;
};

struct LayerBlock {
  const char* name;  // "rates", "concentrations", "amounts", "geometry"
  std::span<const LayerQuantity> quantities;
  // Which values of SWC record it: those listed, or every value for the
  // geometry block.
  std::span<const std::int32_t> switches;
  bool always;
};

std::span<const ScalarColumn> ScalarColumns();
std::span<const ElementColumn> ElementColumns();
std::span<const LayerBlock> LayerBlocks();  // in recording order

bool BlockRecorded(const LayerBlock& block, std::int32_t swc);

// One column of the list for INC layers and switch SWC, as the tools name it.
struct ColumnEntry {
  std::string label;     // as the result file has it, 12 characters
  std::string name;      // a name of its own: the label without blanks and with its true
                         // index ("XL(3)", "DXR(120)" where the label shows **), "_2", "_3" for
                         // a name an earlier column has ("LI_2", "XL(10)_2")
  std::string variable;  // the name without its index, suffix kept ("XL", "XL_2", "LI_2")
  std::int32_t index;    // layer, face or INC + 1 for the root; -1 for a scalar
  const char* unit;
  const char* meaning;
};

std::vector<ColumnEntry> RecordedColumns(std::int32_t inc, std::int32_t swc);

// The label of a per-layer column: prefix, index in I2, ")", padded to 12.
std::string IndexedLabel(const char* prefix, std::int32_t index);

}  // namespace quilar
