#pragma once
// The sweep table: a CSV file (RFC 4180, as spreadsheets and Python's csv
// module write it) whose header names parameter keys exactly as quilar looks
// them up and whose every further row holds the values of one run. Lines that
// hold only blanks are skipped; cells lose their leading and trailing blanks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilar::sweep {

struct TableRow {
  long line = 0;  // where the row begins in the file, from 1
  std::vector<std::string> cells;
};

struct SweepTable {
  std::vector<std::string> keys;
  std::vector<TableRow> rows;
};

struct TableReading {
  std::optional<SweepTable> table;
  std::string message;  // why there is none: "PATH line 3: 2 values for 3 keys"
};

// The table in `bytes`, read from the file `path` (for the messages).
TableReading ParseSweepTable(std::string_view bytes, const std::string& path);

}  // namespace quilar::sweep
