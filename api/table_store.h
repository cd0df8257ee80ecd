#pragma once
// What the public Table holds: the run's own result table, shared by every
// copy of the Table and of its RunResult.

#include <cstdint>

#include "results/result_table.h"

namespace quilar::detail {

struct TableStore {
  quilar::ResultTable table;
  std::int32_t inc = 0;  // the run's layer count and output switch, which fix the columns
  std::int32_t swc = 0;
};

}  // namespace quilar::detail
