#include "quilar/accuracy/accuracy_study.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "quilar/parameters.h"
#include "quilar/run.h"
#include "quilar/tables.h"

namespace quilar::accuracy {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The constant the grid takes the soil cylinder's volume with.
constexpr double kPi = 3.141593;

// A doubled grid needs at most four times the passes where diffusion holds
// the step, and the same where DELTA does.
constexpr double kMostPassGrowth = 4.0;

// The share of the largest change of concentration that marks the edge of the
// zone a run changes.
constexpr double kZoneShare = 0.01;

// DELTA is checked as well where the run as given takes steps of at least
// this share of DELTA on average.
constexpr double kDeltaHoldsShare = 0.5;

double Relative(double value, double reference) {
  if (value == reference) return 0.0;
  return (value - reference) / std::fabs(reference);
}

std::string Grouped(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// The runs of one study and the threads that run them. The run as given reads
// the study's records of the user's file; every other run reads a file of its
// own, made from them when the run can start and let go when it has ended.
class Scheduler {
 public:
  Scheduler(Study& study, std::string_view records, const StudyOptions& options)
      : study_(study), bytes_(records), options_(options) {
    jobs_ = options.jobs > 0 ? options.jobs
                             : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }

  // Runs the study. What a run's thread or this one throws (out of memory, a
  // thread that cannot be started, the caller's progress function) starts no
  // further run; once the runs under way have ended it reaches the caller.
  void RunAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    try {
      StartAndWait(lock);
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
    }
    changed_.wait(lock, [this] { return running_ == 0; });
    lock.unlock();
    for (std::thread& t : threads_) t.join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void StartAndWait(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      for (std::size_t i = 0; i < study_.runs.size() && running_ < jobs_ && !failure_; ++i) {
        StudyRun& run = study_.runs[i];
        if (run.state != RunState::kWaiting || !Decide(i)) continue;
        run.state = RunState::kRunning;
        ++running_;
        // A run that fails to start is no longer under way.
        const auto not_started = [&] {
          run.state = RunState::kNotRun;
          --running_;
        };
        if (jobs_ == 1) {
          // In the caller's thread: a build without threads (WebAssembly
          // without workers) runs the study one run at a time.
          try {
            Report(lock, true);
          } catch (...) {
            not_started();
            throw;
          }
          lock.unlock();
          Execute(i);
          lock.lock();
        } else {
          try {
            threads_.emplace_back([this, i] { Execute(i); });
          } catch (...) {
            not_started();
            throw;
          }
          Report(lock, true);
        }
      }
      if (failure_) return;
      const bool waiting = std::any_of(study_.runs.begin(), study_.runs.end(),
                                       [](const auto& r) { return r.state == RunState::kWaiting; });
      if (running_ == 0 && !waiting) return;
      changed_.wait(lock);
    }
  }

  // Runs study_.runs[i]; what the run throws is kept for the caller and ends
  // the study (nothing here allocates, so that out of memory gets this far).
  void Execute(std::size_t i) noexcept {
    try {
      ExecuteRun(i);
    } catch (...) {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!failure_) failure_ = std::current_exception();
      StudyRun& run = study_.runs[i];
      if (run.state == RunState::kRunning) {
        run.state = RunState::kNotRun;
        --running_;
      }
      changed_.notify_all();
    }
  }

  bool Cancelled() const {
    return options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed);
  }

  void Skip(StudyRun& run, std::string why) {
    run.state = RunState::kNotRun;
    run.not_run = std::move(why);
    std::string().swap(run.file.bytes);
  }

  // Whether run i can start now; a run that cannot run at all is marked so.
  // The grid as given comes first; every other run waits for it, and each
  // refined grid for the grid before it, whose passes tell what it costs.
  bool Decide(std::size_t i) {
    StudyRun& run = study_.runs[i];
    if (Cancelled()) {
      Skip(run, "cancelled");
      return false;
    }
    if (i == 0) return true;
    const StudyRun& given = study_.runs[0];
    if (given.state != RunState::kDone) return false;
    if (!given.Ended()) {
      Skip(run, "the run as given ended early");
      return false;
    }
    const double passes = static_cast<double>(given.series.passes);
    if (run.role == RunRole::kGrid) {
      const StudyRun& before = study_.runs[i - 1];
      if (before.state == RunState::kWaiting || before.state == RunState::kRunning) return false;
      if (before.state == RunState::kNotNeeded) {
        run.state = RunState::kNotNeeded;
        run.not_run = before.not_run;
        return false;
      }
      if (!before.Ended()) {
        Skip(run, "the grid of " + std::to_string(before.layers) + " layers " +
                      (before.state == RunState::kNotRun ? "was not run" : "ended early"));
        return false;
      }
      if (options_.grids == kAutoGrids && i >= 3) {
        if (const std::optional<std::string> seen = FirstOrderSeen(i)) {
          run.state = RunState::kNotNeeded;
          run.not_run = *seen;
          return false;
        }
      }
      double growth = kMostPassGrowth;
      if (i >= 2) {
        const StudyRun& two_before = study_.runs[i - 2];
        growth =
            std::clamp(static_cast<double>(before.series.passes) /
                           static_cast<double>(std::max<std::int64_t>(1, two_before.series.passes)),
                       1.0, kMostPassGrowth);
      }
      run.expected_layer_passes =
          static_cast<double>(before.series.passes) * growth * static_cast<double>(run.layers);
      run.file = WithLayers(bytes_, run.layers);
    } else {
      run.layers = given.layers;
      if (run.role == RunRole::kHalfFtd) {
        run.expected_layer_passes = 2.0 * passes * static_cast<double>(run.layers);
        run.file = WithReal(bytes_, "FTD", study_.file.ftd / 2.0);
        run.ftd = run.file.written;
      } else {
        const double mean_step = given.series.uptake.back().recorded / std::max(1.0, passes - 1.0);
        if (!(mean_step >= kDeltaHoldsShare * study_.file.delta)) {
          run.state = RunState::kNotNeeded;
          run.not_run = "not needed: the steps of the run as given average " + Grouped(mean_step) +
                        " s, well below DELTA; FTD holds them";
          return false;
        }
        run.expected_layer_passes = 2.0 * passes * static_cast<double>(run.layers);
        run.file = WithReal(bytes_, "DELTA", study_.file.delta / 2.0);
        run.delta = run.file.written;
      }
    }
    if (!run.file.ok) {
      Skip(run, "the parameter file cannot be made: " + run.file.message);
      return false;
    }
    // A grid beyond the program's layers ends at once, in the program's words.
    if (run.layers <= kMostLayers && run.expected_layer_passes > options_.max_layer_passes) {
      Skip(run, "expected to take about " + Grouped(run.expected_layer_passes) +
                    " layer-passes (passes x layers), more than the limit of " +
                    Grouped(options_.max_layer_passes));
      return false;
    }
    return true;
  }

  // Whether the grids before grid i show first order (or agree) already, in
  // words.
  std::optional<std::string> FirstOrderSeen(std::size_t i) const {
    std::vector<GridValue> values;
    for (std::size_t k = 0; k < i; ++k) {
      const StudyRun& run = study_.runs[k];
      values.push_back({run.layers, run.series.uptake.back().uptake});
    }
    const ConvergenceEstimate e = EstimateConvergence(values);
    if (e.kind == Convergence::kFirstOrder || e.kind == Convergence::kAgreed ||
        (e.kind == Convergence::kOtherOrder && std::isinf(e.observed_order))) {
      return "not needed: the grids up to " + std::to_string(values.back().layers) +
             " layers show first order";
    }
    return std::nullopt;
  }

  // Runs study_.runs[i] in this thread, the console going nowhere.
  void ExecuteRun(std::size_t i) {
    std::string own;
    std::int32_t layers = 0;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      own = std::move(study_.runs[i].file.bytes);
      layers = study_.runs[i].layers;
    }
    const std::string_view bytes = i == 0 ? bytes_ : std::string_view(own);
    RunOptions options;
    options.console = [](std::string_view) {};
    options.result_name = "accuracy.r";  // never written; a blank FILE asks for no name
    options.cancel = options_.cancel;
    options.progress_seconds = options_.progress_seconds;
    options.progress = [this, i](const Progress& p) {
      std::unique_lock<std::mutex> lock(mutex_);
      study_.runs[i].fraction = p.final_time > 0.0 ? std::min(1.0, p.time / p.final_time) : 0.0;
      Report(lock, false);
    };
    const Clock::time_point start = Clock::now();
    RunResult result = RunParameterText(bytes, options, study_.name);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::string().swap(own);
    RunSeries series;
    if (result.outcome == Outcome::kNormalEnd) {
      series = ReadRunSeries(result.table, layers, study_.file.output, study_.file.print_interval,
                             study_.file.final_time);
    }
    result.table = Table();  // the table's memory goes before the lock is taken

    std::unique_lock<std::mutex> lock(mutex_);
    StudyRun& run = study_.runs[i];
    run.state = RunState::kDone;
    run.outcome = result.outcome;
    run.exit_status = result.exit_status;
    run.message = result.message;
    run.detail = result.detail;
    run.seconds = seconds;
    run.fraction = 1.0;
    if (result.outcome == Outcome::kNormalEnd && !series.ok) {
      run.outcome = Outcome::kRunFailure;
      run.exit_status = ExitStatus(run.outcome);
      run.message = series.problem;
      run.detail = series.problem;
    }
    run.series = std::move(series);
    --running_;
    Report(lock, true);
    changed_.notify_all();
  }

  // The caller's progress, one call at a time, at most every
  // progress_seconds but at every start and end of a run.
  void Report(std::unique_lock<std::mutex>&, bool always) {
    if (!options_.progress) return;
    const Clock::time_point now = Clock::now();
    if (!always && now - last_report_ < std::chrono::duration<double>(options_.progress_seconds)) {
      return;
    }
    last_report_ = now;
    options_.progress(study_.runs);
  }

  Study& study_;
  std::string_view bytes_;  // the study's records of the user's file
  const StudyOptions& options_;
  int jobs_ = 1;
  int running_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
  std::exception_ptr failure_;  // the first thing a run or the scheduling threw
  Clock::time_point last_report_{};
};

std::optional<double> UptakeAt(const RunSeries& series, double time) {
  for (const UptakePoint& p : series.uptake) {
    if (p.time == time) return p.uptake;
  }
  return std::nullopt;
}

// The times every grid has a print time for, after time 0.
std::vector<double> CommonTimes(const Study& study) {
  std::vector<double> times;
  const RunSeries& first = study.runs[study.grids.front()].series;
  for (const UptakePoint& p : first.uptake) {
    if (p.time <= 0.0 || (!times.empty() && p.time <= times.back())) continue;
    bool everywhere = true;
    for (const std::size_t g : study.grids) {
      everywhere = everywhere && UptakeAt(study.runs[g].series, p.time).has_value();
    }
    if (everywhere) times.push_back(p.time);
  }
  return times;
}

// A quarter, half and three quarters of the way, and the end.
std::vector<double> ShownTimes(const std::vector<double>& common) {
  std::vector<double> shown;
  if (common.empty()) return shown;
  const double end = common.back();
  for (const double share : {0.25, 0.5, 0.75}) {
    double nearest = common.front();
    for (const double t : common) {
      if (std::fabs(t - share * end) < std::fabs(nearest - share * end)) nearest = t;
    }
    if (nearest < end && (shown.empty() || nearest > shown.back())) shown.push_back(nearest);
  }
  shown.push_back(end);
  return shown;
}

TimeEstimate EstimateAt(const Study& study, double time) {
  TimeEstimate t;
  t.time = time;
  std::vector<GridValue> values;
  for (const std::size_t g : study.grids) {
    const StudyRun& run = study.runs[g];
    const double u = time > 0.0 ? *UptakeAt(run.series, time) : run.series.uptake.front().uptake;
    t.uptake.push_back(u);
    values.push_back({run.layers, u});
  }
  t.estimate = EstimateConvergence(values);
  return t;
}

double StepChange(const Study& study, RunRole role, double time) {
  const StudyRun* run = FindRun(study, role);
  if (run == nullptr || !run->Ended() || study.grids.empty()) return kNone;
  const std::optional<double> changed = UptakeAt(run->series, time);
  const std::optional<double> given = UptakeAt(study.runs[study.grids.front()].series, time);
  if (!changed || !given) return kNone;
  return Relative(*changed, *given);
}

void CollectDoubts(Study& study) {
  // The first grid that did not end normally: the grids after it were not
  // run for that reason alone.
  for (const StudyRun& run : study.runs) {
    if (run.role != RunRole::kGrid) continue;
    if (run.state == RunState::kDone && !run.Ended()) {
      study.doubts.push_back({Doubt::kGridEnded, 0, 0, run.layers});
      break;
    }
    if (run.state == RunState::kNotRun) {
      study.doubts.push_back({Doubt::kGridNotRun, 0, 0, run.layers});
      break;
    }
  }
  if (study.grids.size() < 2 || study.times.empty()) return;
  const ConvergenceEstimate& e = study.estimate;
  const std::vector<double>& u = study.times.back().uptake;
  const double finest_change = Relative(u[u.size() - 2], u.back());
  const double step_change =
      std::max(std::isnan(study.ftd_change) ? 0.0 : std::fabs(study.ftd_change),
               std::isnan(study.delta_change) ? 0.0 : std::fabs(study.delta_change));
  if (step_change > 0.0 && step_change >= 0.3 * std::fabs(finest_change)) {
    study.doubts.push_back({Doubt::kStepMatters, step_change, std::fabs(finest_change), 0});
  }
  if (e.kind == Convergence::kFirstOrder || e.kind == Convergence::kAgreed) return;

  const StudyRun& fine = study.runs[study.grids.back()];
  const StudyRun& coarse =
      study.runs[study.grids[study.grids.size() >= 3 ? study.grids.size() - 3 : 0]];
  const RunSeries& f = fine.series;
  const double end = study.times.back().time;
  const double mean_rate = end > 0.0 ? u.back() / end : 0.0;
  if (mean_rate > 0.0 && f.final_rate <= 0.05 * mean_rate) {
    study.doubts.push_back({Doubt::kUptakeStopped, f.final_rate / mean_rate, 0, 0});
  }
  const double r = f.root_radius;
  if (r > 0.0 && coarse.series.thickness > 0.5 * r) {
    const double width = f.outer_radius - r;
    study.doubts.push_back({Doubt::kThickAgainstRoot, coarse.series.thickness / r, f.thickness / r,
                            WholeLayers(width / (0.25 * r))});
  }
  const double zone = ChangedZone(f, kZoneShare);
  if (zone > 0.0 && coarse.series.thickness > 0.0 && zone < 4.0 * coarse.series.thickness) {
    study.doubts.push_back({Doubt::kZoneUnresolved, zone / coarse.series.thickness, zone, 0});
  }
  if (f.diffusion > 0.0 && std::fabs(r * f.water_flux / f.diffusion) > 0.3) {
    study.doubts.push_back({Doubt::kMassFlow, r * f.water_flux / f.diffusion, 0, 0});
  }
  if (std::fabs(finest_change) <= 100.0 * kTableNoise) {
    study.doubts.push_back({Doubt::kNearPrecision, std::fabs(finest_change), 0, 0});
  }
}

// The passes of a run with `layers` layers, from the grids that ran: between
// two of them on the line through them in logarithms, beyond the finest on the
// line of the finest pair; below the coarsest as many as it took (a run held
// by DELTA takes no fewer).
double ExpectedPasses(const Study& study, std::int64_t layers) {
  const auto at = [&](std::size_t g) {
    const StudyRun& run = study.runs[study.grids[g]];
    return std::pair<double, double>(std::log(static_cast<double>(run.layers)),
                                     std::log(static_cast<double>(run.series.passes)));
  };
  const double x = std::log(static_cast<double>(layers));
  if (x <= at(0).first) return std::exp(at(0).second);
  std::size_t g = 1;
  while (g + 1 < study.grids.size() && at(g).first < x) ++g;
  const auto [x0, y0] = at(g - 1);
  const auto [x1, y1] = at(g);
  return std::exp(y0 + (y1 - y0) * (x - x0) / (x1 - x0));
}

void Advise(Study& study) {
  const ConvergenceEstimate& e = study.estimate;
  if (!HasEstimate(e) || std::isnan(e.order_used) || study.grids.size() < 2) return;
  const StudyRun& given = study.runs[study.grids.front()];
  const StudyRun& fine = study.runs[study.grids.back()];
  const StudyRun& before = study.runs[study.grids[study.grids.size() - 2]];
  // The count is scaled from the finest grid whose error stands clear of the
  // table's rounding: where first order holds there, not always on the grid
  // as given.
  std::size_t from = 0;
  for (std::size_t g = 0; g < study.grids.size(); ++g) {
    if (std::fabs(e.errors[g]) > 10.0 * kTableNoise) from = g;
  }
  if (!(std::fabs(e.errors[from]) > 10.0 * kTableNoise)) return;
  LayerAdvice& a = study.layers;
  a.known = true;
  a.order = e.order_used;
  a.from = study.runs[study.grids[from]].layers;
  double needed = LayersForTolerance(a.from, e.errors[from], e.order_used, study.tolerance);
  if (std::fabs(e.error) > study.tolerance) needed = std::max(needed, given.layers + 1.0);
  a.layers = WholeLayers(needed);
  a.beyond_range = a.layers > kMostLayers;
  a.pass_growth =
      std::clamp(std::log(static_cast<double>(fine.series.passes) /
                          static_cast<double>(std::max<std::int64_t>(1, before.series.passes))) /
                     std::log(static_cast<double>(fine.layers) / before.layers),
                 0.0, 2.0);
  a.measured_from = fine.layers;
  a.passes = ExpectedPasses(study, a.layers);
  // The time of a layer-pass as the finest grid, the longest run, measured it.
  a.seconds = a.passes * static_cast<double>(a.layers) *
              (fine.seconds / (static_cast<double>(fine.series.passes) * fine.layers));

  if (std::fabs(e.error) <= study.tolerance) return;
  const RunSeries& f = fine.series;
  const double zone = ChangedZone(f, kZoneShare);
  const double width = f.outer_radius - f.root_radius;
  if (!(zone > 0.0) || !(width > 3.0 * zone) || !(study.file.root_length > 0.0)) return;
  VolumeAdvice& v = study.volume;
  const double radius = f.root_radius + 2.0 * zone;
  const double volume = kPi * study.file.root_length * radius * radius;
  const double unit = std::pow(10.0, std::floor(std::log10(volume)) - 1.0);
  v.volume = std::ceil(volume / unit) * unit;
  v.outer_radius = std::sqrt(v.volume / (study.file.root_length * kPi));
  v.zone = zone;
  v.layers = WholeLayers(needed * (v.outer_radius - f.root_radius) / width);
  v.seconds = a.seconds * static_cast<double>(v.layers) / static_cast<double>(a.layers);
  v.known = v.outer_radius < f.outer_radius && v.layers < a.layers;
}

}  // namespace

const StudyRun* FindRun(const Study& study, RunRole role, std::int32_t layers) {
  for (const StudyRun& run : study.runs) {
    if (run.role == role && (layers == 0 || run.layers == layers)) return &run;
  }
  return nullptr;
}

Study StudyAccuracy(std::string_view bytes, const StudyOptions& options, std::string_view name) {
  Study study;
  study.name = std::string(name);
  study.tolerance = options.tolerance;
  // The one copy of the file for the whole study: what the lookups read of it.
  const std::string records = LookedUpRecords(bytes);
  study.file = ReadFileSettings(records);

  StudyRun given;
  given.layers = study.file.layers;
  given.ftd = study.file.ftd;
  given.delta = study.file.delta;
  given.file.ok = true;
  study.runs.push_back(given);
  std::int64_t layers = study.file.layers;
  study.automatic_grids = options.grids == kAutoGrids;
  const int grids = study.automatic_grids ? kMostGrids : std::clamp(options.grids, 1, kMostGrids);
  for (int k = 1; k < grids; ++k) {
    layers = std::min<std::int64_t>(layers * 2, std::numeric_limits<std::int32_t>::max());
    StudyRun grid = given;
    grid.file = StudyFile();
    grid.layers = static_cast<std::int32_t>(layers);
    study.runs.push_back(grid);
  }
  for (const RunRole role : {RunRole::kHalfFtd, RunRole::kHalfDelta}) {
    StudyRun check = given;
    check.role = role;
    check.file = StudyFile();
    study.runs.push_back(check);
  }

  Scheduler(study, records, options).RunAll();

  const StudyRun& first = study.runs.front();
  study.cancelled = first.state != RunState::kDone || first.outcome == Outcome::kCancelled ||
                    (options.cancel != nullptr && options.cancel->load());
  if (first.state == RunState::kDone && !first.Ended() && first.outcome != Outcome::kCancelled) {
    study.user_run_ended_early = true;
    study.exit_status = first.exit_status;
    return study;
  }
  if (study.cancelled) {
    study.exit_status = ExitStatus(Outcome::kCancelled);
    return study;
  }
  for (std::size_t i = 0; i < study.runs.size(); ++i) {
    if (study.runs[i].role == RunRole::kGrid && study.runs[i].Ended()) study.grids.push_back(i);
  }
  const std::vector<double> common = CommonTimes(study);
  const double end = common.empty() ? 0.0 : common.back();
  for (const double t : ShownTimes(common)) study.times.push_back(EstimateAt(study, t));
  if (study.times.empty()) study.times.push_back(EstimateAt(study, 0.0));
  study.estimate = study.times.back().estimate;
  study.ftd_change = StepChange(study, RunRole::kHalfFtd, end);
  study.delta_change = StepChange(study, RunRole::kHalfDelta, end);
  CollectDoubts(study);
  Advise(study);

  const auto step_within = [&](double change) {
    return std::isnan(change) || std::fabs(change) <= study.tolerance;
  };
  study.within_tolerance = HasEstimate(study.estimate) &&
                           std::fabs(study.estimate.error) <= study.tolerance &&
                           step_within(study.ftd_change) && step_within(study.delta_change);
  study.exit_status = study.within_tolerance ? 0 : kNotWithinTolerance;
  return study;
}

RunCount CountRuns(const std::vector<StudyRun>& runs) {
  RunCount count;
  for (const StudyRun& run : runs) {
    if (run.state == RunState::kNotRun || run.state == RunState::kNotNeeded) continue;
    ++count.planned;
    if (run.state == RunState::kDone) ++count.done;
  }
  return count;
}

}  // namespace quilar::accuracy
