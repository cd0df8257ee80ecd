/*
 * Gives read access to the result table of a run. Copies of a Table share one constant store, so
 * copying a Table copies no values. Columns and rows count from 1, and numbers out of range throw.
 * file_column builds on column, while descriptions does not read the stored labels but makes the
 * list anew from the store's INC and SWC.
 */
#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "api/table_store.h"
#include "quilar/file_number.h"
#include "quilar/run.h"

namespace quilar {

// An empty store stands in for a null pointer, because the accessors follow store_ without a
// check.
Table::Table() : store_(std::make_shared<detail::TableStore>()) {}

Table::Table(std::shared_ptr<const detail::TableStore> store) : store_(std::move(store)) {}

std::int32_t Table::columns() const { return ColumnCount(store_->table); }

std::int32_t Table::rows() const { return RowCount(store_->table); }

std::int32_t Table::inc() const { return store_->inc; }

std::int32_t Table::swc() const { return store_->swc; }

std::string_view Table::label(std::int32_t c) const {
  if (c < 1 || c > columns()) throw std::out_of_range("no such column in the result table");
  const Label& label = store_->table.names[static_cast<std::size_t>(c - 1)];
  // The view covers the label's full fixed width and points into the store, so it is valid only
  // while some Table keeps that store alive.
  return std::string_view(label.data(), label.size());
}

float Table::value(std::int32_t c, std::int32_t r) const {
  if (c < 1 || c > columns() || r < 1 || r > rows()) {
    throw std::out_of_range("no such value in the result table");
  }
  return Value(store_->table, c, r);
}

std::vector<float> Table::column(std::int32_t c) const {
  if (c < 1 || c > columns()) throw std::out_of_range("no such column in the result table");
  std::vector<float> values(static_cast<std::size_t>(rows()));
  const ResultTable& t = store_->table;
  // A column is contiguous only within a block, so it is copied block by block, the last one
  // perhaps in part. With blocks of 4 and 10 rows, the pieces are 4, 4 and 2 values at offsets 0,
  // 4 and 8.
  for (std::int32_t first = 1; first <= rows(); first += ResultTable::kRowsPerBlock) {
    const float* block = BlockColumn(t, c, first);
    const std::int32_t n = std::min(ResultTable::kRowsPerBlock, rows() - first + 1);
    std::copy(block, block + n, values.begin() + (first - 1));
  }
  return values;
}

std::vector<double> Table::file_column(std::int32_t c) const {
  const std::vector<float> values = column(c);
  std::vector<double> numbers(values.size());
  FileNumbers(values, numbers);
  return numbers;
}

std::vector<ColumnDescription> Table::descriptions() const {
  if (columns() == 0) return {};
  std::vector<ColumnDescription> list = ColumnList(store_->inc, store_->swc);
  // Callers pair descriptions with columns by position, so a list of another length is refused.
  if (static_cast<std::int32_t>(list.size()) != columns()) {
    throw std::logic_error("the result table does not hold the columns of its INC and SWC");
  }
  return list;
}

}  // namespace quilar

namespace quilar::detail {

const TableStore& Store(const Table& table) { return *table.store_; }

}  // namespace quilar::detail
