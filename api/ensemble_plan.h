#pragma once
// What an EnsemblePlan holds, for the files that check and run it: the
// ensemble, every row's INC and SWC, and for each INC and SWC that a row has,
// the columns of the run's table that each kept output takes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quilar/ensemble.h"

namespace quilar::detail {

// A kept output as asked for: a column's name, or a per-layer quantity.
struct KeptName {
  std::string name;  // "TOTRT", "XLC(3)"; for a quantity "XLC"
  bool per_layer = false;
};

// The kept outputs' columns in a run of one INC and SWC: for output k the
// 1-based columns of the table, in the order of its values.
struct ColumnLayout {
  std::vector<std::vector<std::int32_t>> columns;
  bool ok = false;  // every kept output has its columns
};

struct EnsemblePlanData {
  Ensemble ensemble;
  std::vector<EnsembleRefusal> refusals;
  std::vector<KeptName> names;  // "*" spelt out, one for each kept output
  std::vector<KeptOutput> kept;
  // Each row's parameter file, made once by the check and run as it is, while
  // the files kept take at most kKeptFileBytes together; "" for a row beyond
  // that (and for a refused row), whose file is made again from its values
  // when it runs (MakeRowFile).
  std::vector<std::string> files;
  std::vector<char> refused;      // of each row: the check refused it
  std::vector<std::int32_t> inc;  // of each row, as its run reads it
  std::vector<std::int32_t> swc;
  std::int32_t most_layers = 0;
  // By (INC, SWC), for every pair that a row with INC in range has.
  std::map<std::pair<std::int32_t, std::int32_t>, ColumnLayout> layouts;
  std::vector<RoundedValue> rounded;
  // The warnings of the rows that have any: values rounded, swept keys that
  // the run does not read (UnreadKeys::kWarn).
  std::map<std::size_t, std::vector<std::string>> warnings;
};

// The bytes of the row files a plan keeps at the most: beyond them, a row's
// file is made again when it is wanted, so that the plan of many rows of a
// large file stays small.
inline constexpr std::size_t kKeptFileBytes = std::size_t{128} << 20;

// The row's parameter file: the one kept, or made again by the writer from
// the row's values exactly as the check made it; "" for a refused row.
std::string MakeRowFile(const EnsemblePlanData& plan, std::size_t row);

// The layout of a run of that INC and SWC; nullptr for a pair no row of the
// plan has (a run that stopped before its table).
const ColumnLayout* LayoutOf(const EnsemblePlanData& plan, std::int32_t inc, std::int32_t swc);

}  // namespace quilar::detail
