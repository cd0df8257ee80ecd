#pragma once
// The run's step loop, followed silently with the model's own functions to learn
// how many passes and print times it makes and whether it meets a fault.
//
// The model ends the process itself where it meets a step it cannot take, a
// clock that stands still or a value too large for the result table. So the
// loop runs in a child process, with the console pointed at /dev/null and the
// floating-point traps off; the child reports its progress through shared
// memory, and its standard error carries the run's own report when the model
// ends it. The child stops after a bounded amount of work.

#include <cstdint>
#include <string>

#include "model/model_state.h"
#include "tools/check/fault_watch.h"

namespace quilar::check {

struct LoopForecast {
  enum class End {
    kFinished,     // the loop ended through its finish test
    kCapped,       // followed up to the work bound; the rest is estimated
    kFault,        // an arithmetic fault, reported by the program on standard error
    kRunFailure,   // the model's own end: no step found, clock standing still
    kProbeFailure  // the child could not be run or died otherwise
  };
  End end = End::kFinished;
  std::int64_t passes = 0;       // passes begun (ICOUNT at the end)
  std::int64_t print_times = 0;  // rows of the result table
  double time = 0.0;             // TIME at the start of the last pass followed or the next
  double smallest_step = 0.0;    // DELT chosen, over the passes followed
  double largest_step = 0.0;
  double latest_step = 0.0;       // DELT of the last pass followed
  std::int64_t pool_reports = 0;  // "ERROR  " lines of pools below zero
  std::int64_t first_report_pass = 0;
  std::int32_t first_report_layer = 0;
  std::string first_report_pool;
  Watched fault;       // for kFault found by the flags
  std::string where;   // the part of the pass that met the fault or failure
  std::string report;  // the program's line on standard error, for kFault and kRunFailure
};

// The work bound: passes times layers.
inline constexpr std::int64_t kMaxLayerPasses = 200'000'000;
static_assert(kMaxLayerPasses < 2147483647, "the bound keeps ICOUNT within 32 bits");

// Follows the loop from a state whose intake, grid and initial state are done.
LoopForecast FollowStepLoop(const ModelState& start);

}  // namespace quilar::check
