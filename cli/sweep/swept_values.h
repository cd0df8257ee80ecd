#pragma once
// The values of the swept keys, row by row, as each row's run reads them:
// the table's cells read for their keys' kinds by the program's own reader of
// settings (a real as its double, an integer, a text as given).

#include <cstdint>
#include <string>
#include <vector>

#include "cli/sweep/sweep_table.h"
#include "quilar/fields.h"

namespace quilar::sweep {

class SweptValues {
 public:
  // The cells of every row of the table; a cell that stands for no value
  // (which the plan refuses) reads as 0 or "".
  explicit SweptValues(const SweepTable& table);
  SweptValues() = default;

  std::size_t keys() const { return kinds_.size(); }
  ValueKind kind(std::size_t key) const { return kinds_[key]; }
  // Row r from 1.
  double real(std::size_t key, std::int64_t row) const;
  std::int64_t integer(std::size_t key, std::int64_t row) const;
  const std::string& text(std::size_t key, std::int64_t row) const;

 private:
  std::vector<ValueKind> kinds_;
  std::vector<std::vector<double>> reals_;
  std::vector<std::vector<std::int64_t>> integers_;
  std::vector<std::vector<std::string>> texts_;
};

}  // namespace quilar::sweep
