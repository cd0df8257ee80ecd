#pragma once
// The run's store of output: at every print time one row of named
// single-precision values; read once, at the end, by the result-file writer.
//
// Rows are kept in blocks of kRowsPerBlock, each block holding its values column
// by column, so the table grows with the run without ever moving what it holds
// and the writer reads every column line from contiguous memory. The first row
// of a block touches all of its pages; 64 rows keep what the last, partly
// filled block holds beyond the run's own values small (at most 63 rows, 0.3 MB
// for 1169 columns). Blocks are reserved kBlocksPerChunk at a time, back to
// back, so that memory is not rounded up to whole pages block by block; the
// pages of the blocks not yet used are not touched and cost nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quilar {

using Label = std::array<char, 12>;

struct ResultTable {
  static constexpr std::int32_t kRowsPerBlock = 64;
  static constexpr std::int32_t kBlocksPerChunk = 16;

  std::int32_t row = 1;     // the row the current print time fills
  std::int32_t column = 0;  // columns recorded so far in the current print time

  std::vector<Label> names;      // one per column, stored at the first print time
  std::vector<float> first_row;  // the first print time, until its columns are known
  std::int32_t width = 0;        // columns of every row, fixed by the first print time
  std::vector<std::unique_ptr<float[]>> chunks;  // kBlocksPerChunk blocks each
  std::vector<float*> blocks;                    // block b: rows 64 b + 1 to 64 b + 64
  float* row_values = nullptr;  // values(1, row) of the current print time, from row 2 on
};

// Starts a print time: the column counter goes back to 0.
void BeginPrintTime(ResultTable& table);

// Records the next column of the current print time. The name (cut or padded
// with blanks to 12 characters) is stored only at the first print time.
void RecordValue(ResultTable& table, std::string_view name, float value);

// Ends a print time: the row counter goes on by one.
void EndPrintTime(ResultTable& table);

// Whether the current print time is the first (the only one whose names count).
inline bool NamesWanted(const ResultTable& table) { return table.row == 1; }

// The recorded table, for the writer.
inline std::int32_t ColumnCount(const ResultTable& table) { return table.column; }
inline std::int32_t RowCount(const ResultTable& table) { return table.row - 1; }

// The values of column c (1-based) in rows first..first+count-1 of one block: a
// contiguous run. `first` must be the first row of a block (1, 257, ...).
const float* BlockColumn(const ResultTable& table, std::int32_t c, std::int32_t first);

// values(c, r), both 1-based.
float Value(const ResultTable& table, std::int32_t c, std::int32_t r);

}  // namespace quilar
