#pragma once
// What the public Table holds: the run's own result table, shared by every
// copy of the Table and of its RunResult.

#include "results/result_table.h"

namespace quilar::detail {

struct TableStore {
  quilar::ResultTable table;
};

}  // namespace quilar::detail
