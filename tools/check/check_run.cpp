/*
 * Takes one parameter file through the run's start-up and step loop and records in a Check how far
 * it gets and how it ends. Each start-up step returns true to go on; the first that cannot fills
 * in the outcome, the words and the place, and the steps after it are skipped. Model arithmetic
 * goes through Watch, so a fault becomes an entry in the Check instead of the end of the process.
 */
#include "tools/check/check_run.h"

#include <cerrno>
#include <cstring>

#include "model/grid.h"
#include "model/initial_state.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "tools/check/fault_watch.h"

namespace quilar::check {
namespace {

constexpr const char* kCannotOpen = "CAN NOT OPEN INPUT FILE - or does not exist";
constexpr const char* kMalformed = "FORMAT OF INPUT FILE NOT OK - or does not exist";
constexpr const char* kLayersOutOfRange = "INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED";

// Worded as FollowStepLoop words a fault it finds by the flags, so start-up and loop faults read
// alike.
std::string FaultReport(FaultKind kind) {
  return std::string("quilar: floating-point error: ") + FaultText(kind);
}

// A block of lookups; false when the run ends in it.
bool Intake(const IntakeResult& result, Check& c) {
  if (result.ok()) return true;
  c.where = std::string("at the lookup of ") + result.parameter->key;
  const LookupRecord* failed = c.trace.Seen(*result.parameter);
  // A line number is given only when a record matched the key.
  if (failed != nullptr && failed->matched()) c.where += ", line " + std::to_string(failed->line);
  if (result.status == LookupStatus::kMalformed) {
    c.outcome = Outcome::kStops;
    c.words = kMalformed;
  } else {
    c.outcome = Outcome::kFails;
    // The reason comes from errno, so no call that may set it belongs between the failed lookup
    // and here.
    c.words = std::string("quilar: cannot read Quifile.dat while looking up ") +
              result.parameter->key + ": " + std::strerror(errno);
  }
  return false;
}

bool NoFault(const Watched& watched, const char* where, Check& c) {
  if (!watched.fault) return true;
  c.outcome = Outcome::kFails;
  c.words = FaultReport(*watched.fault);
  c.where = where;
  c.several = watched.several;
  return false;
}

bool Derive(Check& c) {
  if (!NoFault(Watch([&] { DeriveSoilProperties(c.state); }),
               "in the derivation of B and DE, before the lines \"B =\" and \"DE =\"", c)) {
    return false;
  }
  c.derived = true;
  return true;
}

// Has to pass before Grid allocates the layers. Both bounds are allowed; kLayersOutOfRange spells
// them out and must change with them.
bool LayerCount(Check& c) {
  if (c.state.INC >= kMinLayers && c.state.INC <= kMaxLayers) return true;
  c.outcome = Outcome::kStops;
  c.words = kLayersOutOfRange;
  c.where = "after the intake, before the grid";
  return false;
}

bool Grid(Check& c) {
  AllocateLayers(c.state);
  // Grid and initial state are watched separately, so a fault names its own part and no initial
  // state is set on a faulted grid.
  if (!NoFault(Watch([&] { BuildGrid(c.state); }), "in the layer grid", c)) return false;
  c.grid_built = true;
  return NoFault(Watch([&] { SetInitialState(c.state); }), "in the initial state", c);
}

// Block three; forming PRDEL and FINSEC may overflow.
bool TimeControl(ParameterFile& file, Check& c) {
  ModelState& s = c.state;
  s.ICOUNT = 0;
  s.TIME = 0.0;
  s.TIMEH = 0.0;
  s.TIMED = 0.0;
  s.DELT = 0.0;
  IntakeResult result;
  const Watched watched = Watch([&] { result = ReadTimeControl(file, s, &c.trace); });
  // The lookups are judged before the flags: a value that cannot be read is reported as such,
  // whatever arithmetic followed.
  if (!Intake(result, c)) return false;
  if (!NoFault(watched, "when PRDEL and FINSEC are formed", c)) return false;
  s.output_due = 1;
  s.finish = 0;
  // While this is 1 the loop's watch on the print-time quotients is skipped.
  s.first_pass = 1;
  return true;
}

void Loop(Check& c) {
  c.looped = true;
  c.loop = FollowStepLoop(c.state);
  // Joined to the step's name, as in "in the rates of pass 12".
  const std::string pass = " of pass " + std::to_string(c.loop.passes);
  switch (c.loop.end) {
    case LoopForecast::End::kFinished:
    case LoopForecast::End::kCapped:
    case LoopForecast::End::kProbeFailure:
      // The outcome stays kStarts here, even when the probe itself failed, as that says nothing
      // about the run.
      return;
    case LoopForecast::End::kFault:
      c.several = c.loop.fault.several;
      [[fallthrough]];
    case LoopForecast::End::kRunFailure:
      c.outcome = Outcome::kFails;
      c.words = c.loop.report;
      c.where = "in " + c.loop.where + pass;
      return;
  }
}

}  // namespace

void CheckParameterFile(const char* path, Check& c) {
  ParameterFile file;
  if (OpenParameterFile(file, path) != OpenStatus::kOpened) {
    c.outcome = Outcome::kStops;
    c.words = kCannotOpen;
    c.where = "when the parameter file is opened, before anything is printed";
    return;
  }
  c.opened = true;
  ModelState& s = c.state;
  // The run's order (the run driver): block one, banner, block two with the
  // derivation, the layer count, grid and initial state, block three, the loop.
  const bool starts = Intake(ReadNameAndLayerCount(file, s, &c.trace), c) &&
                      Intake(ReadSoilParameters(file, s, &c.trace), c) && Derive(c) &&
                      Intake(ReadUptakeParameters(file, s, &c.trace), c) && LayerCount(c) &&
                      Grid(c) && TimeControl(file, c);
  if (starts) Loop(c);
  // Reached after a stopped start-up too. The trace needs the file still open, and the warnings
  // need the finished trace.
  c.trace.Complete(file);
  CloseParameterFile(file);
  CollectWarnings(path, c.trace, s, c.warnings, c.more_warnings);
}

}  // namespace quilar::check
