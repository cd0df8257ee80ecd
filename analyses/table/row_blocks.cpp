/*
 * Turns column lines into blocks of rows: the value budget fixes the block's row count, one
 * positioned read per column fetches its run of fields, and the parsed values go to the caller as
 * a view. Both buffers are allocated once and refilled for each block, so a view holds good only
 * during its call.
 */
#include "analyses/table/row_blocks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "analyses/table/e15_field.h"

namespace quilar::table {
namespace {

bool ReadAt(int fd, char* data, std::size_t size, std::uint64_t offset, std::string& error) {
  while (size > 0) {
    const ssize_t n = pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // pread may deliver less than asked, so the loop goes on; 0 means the file ended early and
    // leaves errno without meaning.
    if (n <= 0) {
      error = n < 0 ? std::string("cannot read the result file: ") + std::strerror(errno)
                    : "the result file became shorter while it was read";
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

bool ForEachRowBlock(int fd, const ResultShape& shape, std::size_t value_budget,
                     const std::function<bool(const RowBlock&)>& take, std::string& error) {
  const std::int64_t columns = shape.columns();
  // With 700 columns, 2097152 / 700 gives 2995 rows. The clamp needs shape.rows to be at least 1.
  const std::int64_t per_block = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(value_budget) / std::max<std::int64_t>(columns, 1), 1, shape.rows);
  std::vector<float> values(static_cast<std::size_t>(columns * per_block));
  std::vector<char> fields(static_cast<std::size_t>(per_block) * kFieldWidth);

  for (std::int64_t first = 0; first < shape.rows; first += per_block) {
    const std::int64_t count = std::min(per_block, shape.rows - first);
    const std::size_t bytes = static_cast<std::size_t>(count) * kFieldWidth;
    for (std::int64_t c = 0; c < columns; ++c) {
      if (!ReadAt(fd, fields.data(), bytes, shape.FieldOffset(c, first), error)) return false;
      for (std::int64_t i = 0; i < count; ++i) {
        const auto field = std::string_view(
            fields.data() + static_cast<std::size_t>(i) * kFieldWidth, kFieldWidth);
        const std::optional<float> value = ParseE15Field(field);
        if (!value) {
          error = "the result file changed while it was read (line " + std::to_string(c + 2) + ")";
          return false;
        }
        // The stride is count, not per_block, to match RowBlock::value in a shorter last block.
        values[static_cast<std::size_t>(c * count + i)] = *value;
      }
    }
    const RowBlock block{
        first, count,
        std::span<const float>(values.data(), static_cast<std::size_t>(columns * count))};
    // Stopping at the caller's wish is a success and leaves error unset.
    if (!take(block)) return true;
  }
  return true;
}

}  // namespace quilar::table
