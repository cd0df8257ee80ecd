#pragma once
// The check of one row of an ensemble before anything runs: the row's file
// made by the exact writer and read back whole by the run's own lookups.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quilar/ensemble.h"
#include "quilar/parameters.h"

namespace quilar::detail {

struct RowCheck {
  std::vector<EnsembleRefusal> refusals;
  std::int32_t inc = 0;  // as the row's run reads them
  std::int32_t swc = 0;
  std::vector<RoundedValue> rounded;  // values written as the nearest that fits
  std::vector<std::string> unread;    // the warnings of swept keys not read (UnreadKeys::kWarn)
  std::string file;                   // the row's parameter file (when every value was set)
};

// The base file's lookups, made once for every row.
struct BaseReading {
  std::string_view bytes;
  std::vector<ParameterValue> lookups;
};

// The settings of a row, its texts read by ReadSetting: a text that stands for
// no value is left out, and its message goes to `refused` (key, message) when
// that is given.
std::vector<Setting> RowSettings(const EnsembleRow& row,
                                 std::vector<std::pair<std::string, std::string>>* refused);

// Row `row` (0-based) of `ensemble`, by the rules PlanEnsemble tells.
RowCheck CheckRow(const Ensemble& ensemble, const BaseReading& base, std::size_t row);

// "row 3, key IMAX: MESSAGE" (key given) or "row 3: MESSAGE", rows counted from 1.
EnsembleRefusal RowRefusal(std::size_t row, std::string key, std::string message, bool about_key);

}  // namespace quilar::detail
