/*
 * Reads the table's cells once into one column for each key, held in the vector of the key's kind.
 * The columns of the other two kinds stay empty for that key, so a caller asks kind before
 * choosing real, integer or text. Rows count from 1: real(k, 3) reads element 2.
 */
#include "cli/sweep/swept_values.h"

#include <variant>

#include "quilar/parameter_writer.h"
#include "quilar/tables.h"

namespace quilar::sweep {

SweptValues::SweptValues(const SweepTable& table) {
  const std::size_t n = table.keys.size();
  kinds_.resize(n);
  reals_.resize(n);
  integers_.resize(n);
  texts_.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    kinds_[k] = KindOfParameter(table.keys[k]).value_or(ValueKind::kReal);
  }
  for (const TableRow& row : table.rows) {
    for (std::size_t k = 0; k < n; ++k) {
      // A cell that cannot be read still pushes a 0 or an empty text, which keeps the column's
      // positions in step with the row numbers.
      const SettingText read = ReadSetting(table.keys[k], row.cells[k]);
      switch (kinds_[k]) {
        case ValueKind::kReal:
          reals_[k].push_back(read.ok ? std::get<double>(read.setting.value) : 0.0);
          break;
        case ValueKind::kInteger:
          integers_[k].push_back(read.ok ? std::get<std::int64_t>(read.setting.value) : 0);
          break;
        case ValueKind::kText:
          texts_[k].push_back(read.ok ? std::get<std::string>(read.setting.value) : std::string());
          break;
      }
    }
  }
}

double SweptValues::real(std::size_t key, std::int64_t row) const {
  return reals_[key][static_cast<std::size_t>(row - 1)];
}

std::int64_t SweptValues::integer(std::size_t key, std::int64_t row) const {
  return integers_[key][static_cast<std::size_t>(row - 1)];
}

const std::string& SweptValues::text(std::size_t key, std::int64_t row) const {
  return texts_[key][static_cast<std::size_t>(row - 1)];
}

}  // namespace quilar::sweep
