#pragma once
// The wide CSV of a result file by quilar-table's own reading and writing
// (quilar/csv.h): the same names and the same number texts, from the values as
// the file holds them.

#include <string>

namespace quilar::web {

struct TableCsv {
  bool ok = false;
  std::string csv;
  std::string error;  // quilar-table's message when not ok
};

// The CSV of the result file `result`, written through the file `scratch`
// (which is removed again).
TableCsv WideCsv(const std::string& result, const std::string& scratch);

}  // namespace quilar::web
