#pragma once
// The snapshot of a print time: its console line and one row of the result
// table with the fixed, ordered list of named values.

#include <cstdint>

#include "model/kernel_variants.h"
#include "model/model_state.h"
#include "results/result_table.h"
#include "textio/console.h"

namespace quilar {

// Writes the print-time console line and records one row of the table. A value
// too large for single precision is an overflow: the checked arithmetic throws
// ArithmeticFault at it, the fast one (RecordPrintTimeFast) raises the overflow
// flag.
void RecordPrintTime(const ModelState& state, ResultTable& table, Console& console);
void RecordPrintTimeFast(const ModelState& state, ResultTable& table, Console& console);

// The number of columns a print time records for INC layers and switch SWC.
std::int64_t ColumnsPerPrintTime(std::int32_t inc, std::int32_t swc);

// Rounds a model value to the nearest single-precision value (ties to even); a
// value too large in magnitude for single precision is an overflow fault.
float ToSingle(double value);   // raises the overflow flag, as the conversion does
float ToSingle(Checked value);  // throws ArithmeticFault

}  // namespace quilar
