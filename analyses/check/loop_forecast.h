#pragma once
// The run's step loop, followed by the run driver itself, in this process, with
// the console going nowhere: how many passes and print times it makes, how its
// step goes, which pools fall below zero, and how it ends. The loop is followed
// up to a bound on the work, and the rest estimated.

#include <cstdint>
#include <string>

#include "model/model_state.h"
#include "quilar/check.h"
#include "run/run_driver.h"

namespace quilar::check {

struct LoopForecast {
  enum class End {
    kFinished,   // the loop ended through its finish test
    kCapped,     // followed up to the work bound; the rest is estimated
    kFault,      // an arithmetic fault
    kRunFailure  // the model's own end: no step found, clock standing still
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
  RunEnd run_end;  // for kFault and kRunFailure
  // For kCapped, about how many passes and print times the whole run makes:
  // a print time for every multiple of PRDEL up to FINSEC, one more for the
  // last pass when FINSEC is no multiple, and passes at the latest step. In
  // floating point: a run may need more than any counter holds.
  double estimated_passes = 0.0;
  double estimated_print_times = 0.0;
  // The estimate says the run ends with the step counter's failure.
  bool counter_would_overflow = false;
};

static_assert(kCheckMaxLayerPasses < 2147483647, "the bound keeps ICOUNT within 32 bits");

// Follows the loop of a run whose start-up is done, for at most about
// `max_layer_passes` passes times layers (at least one pass).
LoopForecast FollowStepLoop(Run& run, std::int64_t max_layer_passes = kCheckMaxLayerPasses);

}  // namespace quilar::check
