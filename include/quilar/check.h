#pragma once
// How will a parameter file be read? The checker makes the run's own start-up
// (the program's lookups, in the program's order and under its conditions, the
// derivation of B and DE, the grid and the initial state), follows the step
// loop up to a bound on the work with the console going nowhere, and warns,
// naming the line, of every silent trap of the fixed-column format and of every
// value no root and no soil can have, as the run does itself. Nothing is
// printed or written; quilar-check prints the report, the page shows the rest.
//
//   quilar::CheckOptions options;
//   options.report = true;
//   const quilar::CheckSummary check = quilar::CheckParameterFile("Quifile.dat", options);
//   std::fputs(check.report.c_str(), stdout);

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quilar/parameters.h"
#include "quilar/tables.h"
#include "quilar/warning.h"

namespace quilar {

// How the run would end; quilar-check's exit status is its number.
enum class CheckOutcome {
  kStarts = 0,  // the run starts (and, as far as it was followed, goes on or ends normally)
  kFails = 1,   // an arithmetic fault or a failure of the model
  kStops = 2,   // an error stop: the file cannot be opened, a malformed value, INC out of range
};

// "starts", "fails", "stops".
std::string_view CheckOutcomeName(CheckOutcome outcome);

// "read", "not looked up", "not reached".
std::string_view LookupFateName(LookupFate fate);

// "found", "not found", "malformed", "device failure".
std::string_view LookupStatusName(LookupStatus status);

// One parameter as the run would read it.
struct CheckedParameter {
  std::string key;
  ValueKind kind = ValueKind::kReal;
  LookupFate fate = LookupFate::kNotLookedUp;
  LookupStatus status = LookupStatus::kNotFound;
  long line = 0;      // the record that answered the key, 0 when none did
  std::string field;  // that record's value columns, as they stand
  double real = 0.0;  // the value after the lookup, by kind
  std::int32_t integer = 0;
  std::string text;  // FILE: its 12 characters
};

// A warning of the run, as the run itself gives it (quilar/warning.h), or
// what only a check tells: a value the run cannot read, a blank FILE.
using CheckWarning = Warning;

// The work up to which the step loop is followed by default (passes times
// layers); the rest of the run is estimated.
inline constexpr std::int64_t kCheckMaxLayerPasses = 200'000'000;

struct CheckOptions {
  // False: the start-up only (its warnings, values and derivations, at once
  // whatever the run's length).
  bool follow_step_loop = true;
  std::int64_t max_layer_passes = kCheckMaxLayerPasses;
  // Also the whole report in words, as quilar-check prints it.
  bool report = false;
};

struct CheckSummary {
  CheckOutcome outcome = CheckOutcome::kStarts;
  std::string words;     // the program's own words for a stop or a failure
  std::string where;     // where in the run it comes
  bool derived = false;  // B and DE were derived without a fault
  double B = 0.0;        // as the run uses them (when derived)
  double DE = 0.0;
  std::int32_t INC = 0;  // as read
  std::int32_t SWC = 0;
  std::vector<CheckedParameter> parameters;  // in the order of the lookups
  // The run's warnings by line (at most kMaxWarnings), then that of the pools
  // as far as the step loop was followed.
  std::vector<CheckWarning> warnings;
  std::size_t more_warnings = 0;  // beyond those kept
  // Of them, the run's own, as it would give them (RunResult::warnings): what
  // quilar would print after "quilar: warning: ".
  std::vector<CheckWarning> run_warnings;
  std::size_t more_run_warnings = 0;
  // The reports of pools below zero of the step loop as far as it was
  // followed; when any, the last warning is theirs.
  std::int64_t pool_reports = 0;
  // The model's conventions where a user of the file meets them, with the
  // file's own values where the run derives them.
  std::vector<std::string> conventions;
  std::string report;  // with CheckOptions::report: its lines, each ended by a line feed
};

// The check of the parameter file at `path`, as if it were the run's Quifile.dat.
CheckSummary CheckParameterFile(const std::string& path, const CheckOptions& options = {});

// The check of the bytes of a parameter file, which messages call `name`.
CheckSummary CheckParameterText(std::string_view bytes, std::string_view name,
                                const CheckOptions& options = {});

}  // namespace quilar
