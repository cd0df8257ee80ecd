#pragma once
// The transpose of a result file without holding it: the file keeps one line per
// column, the CSV wants one row per print time. Rows are taken in blocks; for a
// block every column line is read at its known offset (all lines are equally
// long) for just the block's fields, so memory holds columns x block rows values
// whatever the size of the file. The block is as many rows as a fixed budget of
// values allows, at least one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "analyses/table/result_scan.h"

namespace quilar::table {

inline constexpr std::size_t kBlockValueBudget = std::size_t{2} << 20;  // 8 MB of floats

// One block: rows first..first+count-1 (0-based); value(c, i) is column c at row
// first + i.
struct RowBlock {
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::span<const float> values;  // column-major: values[c * count + i]
  float value(std::int64_t c, std::int64_t i) const {
    return values[static_cast<std::size_t>(c * count + i)];
  }
};

// Calls `take` for every block in order; stops when it returns false. Returns
// false with `error` set when the file cannot be read or no longer holds the
// values the first reading found.
bool ForEachRowBlock(int fd, const ResultShape& shape, std::size_t value_budget,
                     const std::function<bool(const RowBlock&)>& take, std::string& error);

}  // namespace quilar::table
