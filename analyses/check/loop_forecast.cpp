/*
 * Lets the run driver make its own step loop and watches it through an observer that counts passes
 * and print times and asks for an end when the work bound is reached. How the loop came back then
 * decides the kind of end, and only a run cut short by the bound gets an estimate of its
 * remainder.
 */
#include "analyses/check/loop_forecast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quilar::check {
namespace {

// Writes straight into the caller's forecast, which must outlive it.
class Follower : public PassObserver {
 public:
  Follower(LoopForecast& forecast, std::int32_t inc, std::int64_t max_layer_passes)
      : forecast_(forecast),
        max_passes_(std::max<std::int64_t>(1, max_layer_passes / std::max<std::int32_t>(inc, 1))) {}

  // Returning false asks the loop to end. A pass that sets finish is not counted as capped, so a
  // run that ends exactly at the bound is still reported as finished.
  bool OnPass(const ModelState& s) override {
    LoopForecast& f = forecast_;
    f.passes = s.clock.ICOUNT;
    if (s.clock.output_due == 1) f.print_times += 1;
    // The minimum is kept apart, starting from infinity, because the forecast's own field starts
    // at 0 and would stay there.
    smallest_ = std::min(smallest_, s.clock.DELT);
    f.largest_step = std::max(f.largest_step, s.clock.DELT);
    f.latest_step = s.clock.DELT;
    f.smallest_step = smallest_;
    f.time = s.clock.TIME;
    capped_ = s.clock.finish == 0 && f.passes >= max_passes_;
    return !capped_;
  }

  bool capped() const { return capped_; }

 private:
  LoopForecast& forecast_;
  const std::int64_t max_passes_;
  double smallest_ = std::numeric_limits<double>::infinity();
  bool capped_ = false;
};

// The rest of a capped run, at its latest step.
void Estimate(const ModelState& s, LoopForecast& f) {
  // With FINSEC 1000, PRDEL 300 and TIME 400 this is 3 - 1 = 2, for 600 and 900; last_apart then
  // adds one for 1000.
  const double multiples =
      std::floor(s.clock.FINSEC / s.clock.PRDEL) - std::floor(f.time / s.clock.PRDEL);
  const bool last_apart = std::fmod(s.clock.FINSEC, s.clock.PRDEL) != 0.0;
  const double rest = f.latest_step > 0.0 ? (s.clock.FINSEC - f.time) / f.latest_step : 0.0;
  f.estimated_passes = std::round(static_cast<double>(f.passes) + rest + 1.0);
  f.estimated_print_times =
      static_cast<double>(f.print_times) + std::max(multiples, 0.0) + (last_apart ? 1.0 : 0.0);
  // Written as a negated comparison so that a NaN estimate counts as an overflow too.
  f.counter_would_overflow = !(f.estimated_passes <= 2147483647.0);
}

}  // namespace

LoopForecast FollowStepLoop(Run& run, std::int64_t max_layer_passes) {
  LoopForecast forecast;
  Follower follower(forecast, run.state.parameters.INC, max_layer_passes);
  LoopSettings settings;
  settings.observer = &follower;
  // Only the latest print time is kept: the table of a long run is not needed.
  run.keep_rows = false;
  const std::optional<RunEnd> end = StepLoop(run, settings);
  // The run's own count of its "ERROR  " lines.
  const PoolReports& reports = run.pool_reports;
  forecast.pool_reports = reports.lines;
  forecast.first_report_pass = reports.first_pass;
  forecast.first_report_layer = reports.first_layer;
  forecast.first_report_pool = reports.first_pool != nullptr ? reports.first_pool : "";
  if (!end) return forecast;
  // A cancelled end counts as capped only if the follower itself asked for it.
  if (end->outcome == Outcome::kCancelled && follower.capped()) {
    forecast.end = LoopForecast::End::kCapped;
    Estimate(run.state, forecast);
    return forecast;
  }
  forecast.end = end->outcome == Outcome::kArithmeticFault ? LoopForecast::End::kFault
                                                           : LoopForecast::End::kRunFailure;
  // The pass number of the end replaces the last one observed.
  forecast.passes = end->pass;
  forecast.run_end = *end;
  return forecast;
}

}  // namespace quilar::check
