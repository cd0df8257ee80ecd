#pragma once
// One run as a store holds it: its row, how it ended, its texts, and its
// kept values at its times.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quilar/outcome.h"

namespace quilar::sweep {

// The outcomes a store records by code, the number of each Outcome (a run
// that did not finish has -1); the names of the codes as the variable's
// flag_meanings give them ("normal_end error_stop ...").
inline constexpr Outcome kStoredOutcomes[] = {Outcome::kNormalEnd, Outcome::kErrorStop,
                                              Outcome::kArithmeticFault, Outcome::kRunFailure};

// A run as the writer and the summary read it: views into its record.
struct RunRecord {
  std::int64_t row = 0;  // from 1
  bool finished = false;
  int exit_status = -1;                   // -1 when not finished
  Outcome outcome = Outcome::kNormalEnd;  // when finished
  std::string_view message;
  std::string_view warnings;  // one a line
  std::span<const double> times;
  // Output k at every time, then output k + 1, ...: times.size() x widths[k]
  // values for output k, time-major: the values the result file holds, as
  // single precision, or their numbers as doubles (narrowed when stored).
  std::span<const std::int32_t> widths;
  std::span<const float> values;
  std::span<const double> numbers;

  std::size_t kept() const { return values.empty() ? numbers.size() : values.size(); }
  float value(std::size_t i) const {
    return values.empty() ? static_cast<float>(numbers[i]) : values[i];
  }
};

// The same, holding its data (a run read back from a store file).
struct StoreRun {
  std::int64_t row = 0;
  bool finished = false;
  int exit_status = -1;
  Outcome outcome = Outcome::kNormalEnd;
  std::string message;
  std::string warnings;
  std::vector<double> times;
  std::vector<std::int32_t> widths;
  std::vector<float> values;

  RunRecord View() const {
    return {row, finished, exit_status, outcome, message, warnings, times, widths, values, {}};
  }
};

// The last value of output k that is not missing, or NaN.
float LastValue(const RunRecord& run, std::size_t k);

}  // namespace quilar::sweep
