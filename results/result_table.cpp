/*
 * Stores the values of each print time in blocks laid out column by column. A print time is
 * BeginPrintTime, one RecordValue per column, then EndPrintTime. The first one collects names and
 * values aside, because the block size depends on the column count; its end fixes the width and
 * moves the values into block 0. Later rows go straight into their block.
 */
#include "results/result_table.h"

#include <algorithm>
#include <cstring>

namespace quilar {
namespace {

float* BlockSlot(ResultTable& t, std::int32_t c, std::int32_t r) {
  const std::int32_t index = r - 1;
  const auto block = static_cast<std::size_t>(index / ResultTable::kRowsPerBlock);
  const std::int32_t within = index % ResultTable::kRowsPerBlock;
  // A block is added only right after the last one, so rows must come in order: row 65 has index
  // 64 and adds block 1.
  if (block == t.blocks.size()) {
    const std::size_t block_floats = static_cast<std::size_t>(t.width) * ResultTable::kRowsPerBlock;
    const std::size_t in_chunk = block % ResultTable::kBlocksPerChunk;
    if (in_chunk == 0) {
      t.chunks.push_back(
          std::make_unique_for_overwrite<float[]>(block_floats * ResultTable::kBlocksPerChunk));
    }
    t.blocks.push_back(t.chunks.back().get() + in_chunk * block_floats);
  }
  return &t.blocks[block][static_cast<std::size_t>(c - 1) * ResultTable::kRowsPerBlock +
                          static_cast<std::size_t>(within)];
}

}  // namespace

void BeginPrintTime(ResultTable& table) { table.column = 0; }

void RecordValue(ResultTable& t, std::string_view name, float value) {
  t.column += 1;
  if (t.row == 1) {
    Label label;
    label.fill(' ');
    std::memcpy(label.data(), name.data(), std::min<std::size_t>(name.size(), label.size()));
    t.names.push_back(label);
    t.first_row.push_back(value);
    return;
  }
  // Every print time records the same columns; nothing is kept beyond them.
  if (t.column > t.width) return;
  // The row's place in its block is found once, at its first column.
  if (t.column == 1) t.row_values = BlockSlot(t, 1, t.row);
  // Neighbouring columns of a row lie 64 floats apart, so column 3 goes to row_values[128].
  t.row_values[static_cast<std::size_t>(t.column - 1) * ResultTable::kRowsPerBlock] = value;
}

void EndPrintTime(ResultTable& t) {
  if (t.row == 1) {
    // Set before the first BlockSlot call, which sizes the blocks by it.
    t.width = t.column;
    for (std::int32_t c = 1; c <= t.width; ++c) {
      *BlockSlot(t, c, 1) = t.first_row[static_cast<std::size_t>(c - 1)];
    }
    t.first_row = {};
  }
  t.row += 1;
}

const float* BlockColumn(const ResultTable& t, std::int32_t c, std::int32_t first) {
  const auto block = static_cast<std::size_t>((first - 1) / ResultTable::kRowsPerBlock);
  return &t.blocks[block][static_cast<std::size_t>(c - 1) * ResultTable::kRowsPerBlock];
}

// No range check: the row must be recorded already. Column 2 of row 130 is block 2, place 64 + 1.
float Value(const ResultTable& t, std::int32_t c, std::int32_t r) {
  const std::int32_t index = r - 1;
  const auto block = static_cast<std::size_t>(index / ResultTable::kRowsPerBlock);
  return t.blocks[block][static_cast<std::size_t>(c - 1) * ResultTable::kRowsPerBlock +
                         static_cast<std::size_t>(index % ResultTable::kRowsPerBlock)];
}

}  // namespace quilar
