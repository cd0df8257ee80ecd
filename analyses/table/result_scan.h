#pragma once
// The first reading of a result file: checks that it is one and measures it.
//
// A result file is a header line of 12 characters, then one line per recorded
// column: a 12-character label and the same number of 15-character E15.7 fields
// on every line. Every line ends alike: CR LF as the program writes it, or LF
// alone when the file has been converted; the lengths of the lines then give
// the place of every field without an index.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quilar::table {

inline constexpr std::size_t kLabelWidth = 12;
using FileLabel = std::array<char, kLabelWidth>;

struct ResultShape {
  std::uint64_t header_bytes = 0;  // the header line with its line end
  std::uint64_t line_bytes = 0;    // every column line with its line end
  std::int64_t rows = 0;           // print times: values on every column line
  std::vector<FileLabel> labels;   // one per column line, in file order
  std::int64_t columns() const { return static_cast<std::int64_t>(labels.size()); }
  // Where the value of column c (0-based) at row r (0-based) begins.
  std::uint64_t FieldOffset(std::int64_t c, std::int64_t r) const;
};

struct ScanProblem {
  std::int64_t line = 0;  // 1-based line of the file, 0 when the file could not be read
  std::string message;
};

// Reads the whole file once, with a fixed buffer. `max_columns` bounds the
// column lines a result file can have, so the labels kept stay bounded too.
// Returns false and fills `problem` when the file is not a result file.
bool ScanResultFile(int fd, std::int64_t max_columns, ResultShape& shape, ScanProblem& problem);

}  // namespace quilar::table
