#pragma once
// A result file as CSV, for R, pandas and spreadsheets, as quilar-table writes
// it: the wide form (one row per print time, one column per variable, named as
// ColumnList names them) or the long form (time_s,variable,layer,value, the
// layer -1 for a variable without layers). Every number is the shortest text
// of the single-precision value the file holds. The whole file is checked
// before anything is written, and a file written appears complete or not at
// all.

#include <cstdint>
#include <string>

#include "quilar/temporary_file_watch.h"

namespace quilar {

enum class CsvForm { kWide, kLong };

enum class CsvStatus {
  kWritten,        // the CSV is written
  kNotResultFile,  // the file is not a result file of quilar (`line` says where)
  kUnreadable,     // the file cannot be read to be checked
  kFailed,         // the CSV cannot be written (or the file read while writing it)
};

struct CsvResult {
  CsvStatus status = CsvStatus::kWritten;
  std::int64_t line = 0;  // kNotResultFile: the 1-based line that is not as it should be
  std::string message;
};

// Converts the result file open for reading at `result_fd` into CSV, written to
// the file `out` (replaced as a whole; `watch` shows a signal handler its
// temporary file) or, for an empty `out`, to standard output.
CsvResult WriteResultCsv(int result_fd, CsvForm form, const std::string& out,
                         TemporaryFileWatch* watch = nullptr);

}  // namespace quilar
