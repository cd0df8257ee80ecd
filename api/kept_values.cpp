/*
 * Copies the columns that a layout names out of one run's result table into the run's flat
 * vectors, and finds each output's part of them again. KeepValues takes either every print time or
 * the chosen times, which it first places among the print times and then interpolates at. The
 * values lie output by output, within an output time by time, and within a time column by column.
 * The span accessors work out their offsets from widths and times alone, so both must be filled
 * together with the values, and KeepFileNumbers has to come after KeepValues.
 */
#include "api/kept_values.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quilar::detail {
namespace {

// Where t falls among the ascending print times: the first print time at t,
// else the two around it, else missing.
TimePoint Locate(const std::vector<float>& print_times, double t) {
  // The comparison is made in double, so t is not rounded to single precision first. Where a print
  // time is repeated, the earliest of its rows is found.
  const auto first = std::lower_bound(print_times.begin(), print_times.end(), t,
                                      [](float time, double at) { return time < at; });
  TimePoint point;
  if (first == print_times.end()) return point;
  const auto at = static_cast<std::int32_t>(first - print_times.begin()) + 1;
  if (static_cast<double>(*first) == t) {
    point.before = at;
    point.after = at;
    return point;
  }
  // Before the first print time there is no earlier row to interpolate from, and the index at - 2
  // below would run under zero.
  if (at == 1) return point;
  const double t0 = print_times[static_cast<std::size_t>(at) - 2];
  const double t1 = *first;
  point.before = at - 1;
  point.after = at;
  // Here t0 < t < t1, so the divisor is above zero. With print times 0, 10, 20 and t = 12.5, at is
  // 3, the rows are 2 and 3, and the weight is 2.5 / 10 = 0.25.
  point.weight = (t - t0) / (t1 - t0);
  return point;
}

float At(const ResultTable& table, std::int32_t column, const TimePoint& point) {
  if (point.before == 0) return std::numeric_limits<float>::quiet_NaN();
  const float v0 = Value(table, column, point.before);
  // At a print time the table's own value is returned without arithmetic, which would turn an
  // infinity into NaN (infinity minus itself).
  if (point.after == point.before) return v0;
  const double v1 = Value(table, column, point.after);
  return static_cast<float>(static_cast<double>(v0) +
                            (v1 - static_cast<double>(v0)) * point.weight);
}

}  // namespace

void KeepValues(const ResultTable& table, const ColumnLayout& layout,
                std::span<const double> chosen, KeepScratch& scratch, EnsembleRun& run) {
  const std::int32_t rows = RowCount(table);
  // The record may still hold an earlier run's values. The numbers go too, since old ones of the
  // same length would pass for this run's.
  run.widths.clear();
  run.values.clear();
  run.numbers.clear();
  run.times.clear();
  std::size_t count = 0;
  for (const std::vector<std::int32_t>& columns : layout.columns) {
    run.widths.push_back(static_cast<std::int32_t>(columns.size()));
    count += columns.size();
  }
  if (chosen.empty()) {
    for (std::int32_t r = 1; r <= rows; ++r) run.times.push_back(Value(table, 1, r));
    run.values.reserve(count * static_cast<std::size_t>(rows));
    for (const std::vector<std::int32_t>& columns : layout.columns) {
      for (std::int32_t r = 1; r <= rows; ++r) {
        for (const std::int32_t c : columns) run.values.push_back(Value(table, c, r));
      }
    }
    return;
  }
  scratch.print_times.clear();
  for (std::int32_t r = 1; r <= rows; ++r) scratch.print_times.push_back(Value(table, 1, r));
  scratch.points.clear();
  for (const double t : chosen) scratch.points.push_back(Locate(scratch.print_times, t));
  run.times.assign(chosen.begin(), chosen.end());
  run.values.reserve(count * chosen.size());
  for (const std::vector<std::int32_t>& columns : layout.columns) {
    for (const TimePoint& point : scratch.points) {
      for (const std::int32_t c : columns) run.values.push_back(At(table, c, point));
    }
  }
}

void KeepFileNumbers(EnsembleRun& run) {
  run.numbers.resize(run.values.size());
  FileNumbers(run.values, run.numbers);
}

void KeepNoValues(std::size_t outputs, EnsembleRun& run) {
  run.times.clear();
  run.values.clear();
  run.numbers.clear();
  run.widths.assign(outputs, 0);
}

}  // namespace quilar::detail

namespace quilar {
namespace {

// Where output k's values begin, and how many it has.
std::pair<std::size_t, std::size_t> Extent(const EnsembleRun& run, std::size_t k) {
  // With widths 1, 3, 2 and 5 times, output 2 begins at (1 + 3) * 5 = 20 and has 2 * 5 = 10
  // values. A k past the last output throws from at().
  std::size_t start = 0;
  for (std::size_t i = 0; i < k; ++i) start += static_cast<std::size_t>(run.widths.at(i));
  return {start * run.times.size(), static_cast<std::size_t>(run.widths.at(k)) * run.times.size()};
}

}  // namespace

std::span<const float> EnsembleRun::Values(std::size_t k) const {
  const auto [start, count] = Extent(*this, k);
  return std::span<const float>(values).subspan(start, count);
}

std::span<const double> EnsembleRun::Numbers(std::size_t k) const {
  const auto [start, count] = Extent(*this, k);
  // Without KeepFileNumbers the numbers are empty while the values may not be, so the span would
  // reach past their end.
  if (numbers.size() != values.size()) return {};
  return std::span<const double>(numbers).subspan(start, count);
}

}  // namespace quilar
