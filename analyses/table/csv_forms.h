#pragma once
// The two CSV forms of a result file, lines ended by LF, numbers in the
// shortest text that reads back as the file's single-precision value.
//
// Wide: a header row of column names (column_layout.h), then one row per print
// time with one value per column, in the file's column order.
// Long (tidy): the header time_s,variable,layer,value, then for every print
// time one row per column: the TIME value of that print time, the column's
// variable, its layer and the value. A column without a layer (TIME, TOTRT, a
// parameter) has layer -1, which no index can be (they run from 0, the outer
// face of EXR(0), to INC + 1, the root of XR): every row has an integer
// there, so a reader takes the column as integers (pandas would take an empty
// field as NaN and the whole column as floating point) and a pivot or group
// over (variable, layer) keeps the scalar rows instead of dropping them.

#include <string>

#include "analyses/table/column_layout.h"
#include "analyses/table/output_sink.h"
#include "analyses/table/result_scan.h"
#include "quilar/csv.h"

namespace quilar::table {

using Form = CsvForm;

inline constexpr int kNoLayer = -1;  // the long form's layer of a scalar column

// Reads the values from `fd` block by block and writes the form to `sink`.
// Returns false with `error` set when reading or writing fails.
bool WriteCsv(Form form, int fd, const ResultShape& shape, const ColumnLayout& layout,
              OutputSink& sink, std::string& error);

}  // namespace quilar::table
