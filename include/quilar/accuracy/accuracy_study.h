#pragma once
// How accurate is a run? The accuracy study runs a parameter file as given and
// with its layer count doubled and quadrupled (more with `grids`), every other
// parameter as it is, and with FTD halved (and DELTA, where the steps reach
// it) on the user's grid; from the cumulative uptake TOTRT it estimates the
// observed order of convergence, the converged uptake and the error of the
// user's grid, the layer count that reaches a tolerance and what it costs.
//
// The runs go in-process, in threads, through the library; nothing is printed
// or written. Plain structs in and out, so that every front end (the command
// quilar-accuracy, the Python module, the web page) calls the same estimate.
//
//   quilar::accuracy::StudyOptions options;
//   options.tolerance = 0.01;
//   const quilar::accuracy::Study study = quilar::accuracy::StudyAccuracy(bytes, options);
//   if (study.exit_status == 0) { /* within the tolerance */ }

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quilar/accuracy/convergence.h"
#include "quilar/accuracy/run_series.h"
#include "quilar/accuracy/study_files.h"
#include "quilar/outcome.h"

namespace quilar::accuracy {

// A grid whose run is expected to take more layer-passes (passes times
// layers) than this is not run: about ten seconds of one core.
inline constexpr std::int64_t kDefaultMaxLayerPasses = 1'000'000'000;

// Exit status of the study: the run's own for a file that stops (2) or fails
// (1), 130 when cancelled, else 0 within the tolerance and 4 when not.
inline constexpr int kNotWithinTolerance = 4;

enum class RunRole {
  kGrid,       // the layer count as given, or doubled once or more
  kHalfFtd,    // the user's grid with FTD halved
  kHalfDelta,  // the user's grid with DELTA halved
};

enum class RunState {
  kWaiting,
  kRunning,
  kDone,
  kNotRun,     // wanted, but not run: beyond the program's layers, the limit, a run before it
  kNotNeeded,  // not wanted after all: first order seen already, DELTA does not hold the steps
};

struct StudyRun {
  RunRole role = RunRole::kGrid;
  std::int32_t layers = 0;
  double ftd = 0.0;
  double delta = 0.0;
  // The parameter file of the run: for a grid other than the user's, an FTD or
  // DELTA run, the study's records of the user's file (LookedUpRecords) with the
  // changed value as written; its bytes are held from the run's start to its
  // end only (the run as given reads the study's records themselves).
  StudyFile file;

  RunState state = RunState::kWaiting;
  std::string not_run;  // why it was not run (kNotRun, kNotNeeded)
  // Expected before it ran, from the grids before it (0 where none).
  double expected_layer_passes = 0.0;

  // After the run (kDone).
  Outcome outcome = Outcome::kNormalEnd;
  int exit_status = 0;
  std::string message;    // the program's words for a stop, fault or failure
  std::string detail;     // where, in the user's terms
  double seconds = 0.0;   // wall time
  RunSeries series;       // what its table shows (after a normal end)
  double fraction = 0.0;  // share of FINSEC reached (for progress)

  bool Ended() const { return state == RunState::kDone && outcome == Outcome::kNormalEnd; }
};

// TOTRT of every grid at one time, and its estimate.
struct TimeEstimate {
  double time = 0.0;           // s
  std::vector<double> uptake;  // per grid run that ended normally, coarsest first
  ConvergenceEstimate estimate;
};

// Why an estimate may not hold, each with the figures that show it.
enum class Doubt {
  kUptakeStopped,     // the uptake has (nearly) stopped by the end: a = final rate / mean rate
  kThickAgainstRoot,  // a = THILAY / R on the coarsest, b on the finest grid compared;
                      // n = layers for THILAY = R / 2
  kZoneUnresolved,    // the changed zone spans a = this many layers of the coarsest grid compared
  kMassFlow,          // a = R x UP / DE
  kStepMatters,       // a = relative change of TOTRT by the halved step, b = by the finest doubling
  kNearPrecision,     // the finest doubling changes TOTRT by a, near the table's precision
  kGridEnded,         // a grid ended early: n = its layers
  kGridNotRun,        // a grid was not run: n = its layers
};

struct DoubtNote {
  Doubt kind;
  double a = 0.0;
  double b = 0.0;
  std::int64_t n = 0;
};

// The layer count that reaches the tolerance, by the estimate.
struct LayerAdvice {
  bool known = false;
  std::int32_t from = 0;           // the grid whose estimated error the count is scaled from
  std::int64_t layers = 0;         // the smallest whole count within the tolerance
  bool beyond_range = false;       // more than the program takes (10000)
  double order = 0.0;              // the order the estimate falls with
  double pass_growth = 0.0;        // passes grow as the layers to this power (measured)
  double passes = 0.0;             // expected passes
  double seconds = 0.0;            // expected wall time
  std::int32_t measured_from = 0;  // the finest grid the cost is measured on
};

// Where the outer radius is far beyond the zone the run changes, a smaller V
// (the same soil, a cylinder that still holds that zone) reaches the
// tolerance with fewer layers of the same thickness.
struct VolumeAdvice {
  bool known = false;
  double zone = 0.0;          // cm from the root surface within which the concentration changed
  double outer_radius = 0.0;  // cm, the radius suggested (R + 2 x zone)
  double volume = 0.0;        // V for it (rounded up to two digits)
  std::int64_t layers = 0;    // layers within the tolerance in it
  double seconds = 0.0;       // expected wall time
};

// Grids of a study: the user's, doubled, quadrupled, ... With kAutoGrids,
// three, and more while the three finest do not show first order, up to
// kMostGrids and the limit on work.
inline constexpr int kAutoGrids = 0;
inline constexpr int kFewestGrids = 2;
inline constexpr int kMostGrids = 8;
// Runs at a time that a study takes at most.
inline constexpr int kMostJobs = 1024;
// A tolerance a study can reach: above 0 and below 1 (100 %).
constexpr bool ToleranceAllowed(double tolerance) { return tolerance > 0.0 && tolerance < 1.0; }

struct StudyOptions {
  double tolerance = 0.01;  // relative
  int grids = kAutoGrids;
  int jobs = 0;  // runs at a time; 0: every core; 1: one by one in the caller's thread
  double max_layer_passes = kDefaultMaxLayerPasses;
  // Called from the study's threads, one call at a time, now and then (at
  // most every progress_seconds) with every run's state.
  std::function<void(const std::vector<StudyRun>& runs)> progress;
  double progress_seconds = 0.1;
  const std::atomic<bool>* cancel = nullptr;
};

struct Study {
  std::string name;  // what messages call the file
  FileSettings file;
  double tolerance = 0.0;
  std::vector<StudyRun> runs;  // the grids, coarsest first, then the step checks

  // The user's grid did not end normally: the rest was not run.
  bool user_run_ended_early = false;
  bool cancelled = false;

  std::vector<std::size_t> grids;   // indices into runs of the grids that ended normally
  bool automatic_grids = false;     // grids added while first order was not seen
  std::vector<TimeEstimate> times;  // a few print times; the last is the final one
  ConvergenceEstimate estimate;     // TOTRT at the final common time
  std::vector<DoubtNote> doubts;
  LayerAdvice layers;
  VolumeAdvice volume;
  // Relative change of the final TOTRT with FTD / DELTA halved (NaN where not run).
  double ftd_change = 0.0;
  double delta_change = 0.0;

  bool within_tolerance = false;
  int exit_status = 0;
};

// The study of the parameter file `bytes`; `name` is what messages call it.
Study StudyAccuracy(std::string_view bytes, const StudyOptions& options,
                    std::string_view name = "Quifile.dat");

// The run of a role and layer count in a study (nullptr where there is none).
const StudyRun* FindRun(const Study& study, RunRole role, std::int32_t layers = 0);

// How far a study has come: the runs planned (done, running or waiting) and,
// of them, those done.
struct RunCount {
  int done = 0;
  int planned = 0;
};
RunCount CountRuns(const std::vector<StudyRun>& runs);

}  // namespace quilar::accuracy
