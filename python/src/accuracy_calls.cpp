// The accuracy study from Python: quilar-accuracy's study of a parameter file,
// its runs in the study's own threads. The caller's thread waits without the
// interpreter's lock and looks back every 50 ms: a pending interrupt (Ctrl-C)
// or the caller's watch stops the study, which then ends its runs at their
// next pass. Every Python call is made in the caller's thread.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "python/src/binding_parts.h"
#include "quilar/accuracy/accuracy_study.h"
#include "quilar/accuracy/study_text.h"

namespace quilar::python {
namespace {

namespace accuracy = quilar::accuracy;

// Bounds how long an interrupt waits to be noticed; the end of the study wakes the caller's thread
// sooner.
constexpr std::chrono::milliseconds kWatchInterval{50};

std::string_view StateName(accuracy::RunState state) {
  switch (state) {
    case accuracy::RunState::kWaiting:
      return "waiting";
    case accuracy::RunState::kRunning:
      return "running";
    case accuracy::RunState::kDone:
      return "done";
    case accuracy::RunState::kNotRun:
      return "not run";
    case accuracy::RunState::kNotNeeded:
      return "not needed";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // when a new state lacks its name.
  return "";
}

// What the study's threads tell the caller's thread: the runs done of those
// the study means to run, and whether the study has ended.
struct StudyProgress {
  // Guards the three plain fields below, which the study's side writes and the caller's thread
  // reads.
  std::mutex mutex;
  std::condition_variable ended_signal;
  // The condition the wait tests, so that neither a spurious wakeup nor a signal sent before the
  // wait began is misread.
  bool ended = false;
  int done = 0;
  int wanted = 0;
};

// Shared by the study's dict and estimate_convergence, so a key added here appears in both.
py::dict Estimate(const accuracy::ConvergenceEstimate& e) {
  py::dict d;
  d["kind"] = accuracy::ConvergenceName(e.kind);
  d["orders"] = e.orders;
  d["first_order_extrapolations"] = e.first_order_extrapolations;
  d["observed_order"] = e.observed_order;
  d["extrapolated_observed"] = e.extrapolated_observed;
  d["extrapolated_first"] = e.extrapolated_first;
  d["order_used"] = e.order_used;
  d["extrapolated"] = e.extrapolated;
  d["error"] = e.error;
  d["errors"] = e.errors;
  d["at_least"] = e.at_least;
  return d;
}

// Builds Python objects throughout, so it must run with the interpreter's lock held; StudyWatched
// calls it once the worker is joined and the lock is back.
py::dict StudyDict(const accuracy::Study& s) {
  py::dict d;
  d["exit_status"] = s.exit_status;
  d["within_tolerance"] = s.within_tolerance;
  d["tolerance"] = s.tolerance;
  d["cancelled"] = s.cancelled;
  d["user_run_ended_early"] = s.user_run_ended_early;
  d["summary"] = Bytes(accuracy::StudySummary(s));
  d["report"] = Bytes(accuracy::StudyReport(s));
  d["csv"] = Bytes(accuracy::StudyCsv(s));
  d["estimate"] = Estimate(s.estimate);
  d["ftd_change"] = s.ftd_change;
  d["delta_change"] = s.delta_change;
  py::dict layers;
  layers["known"] = s.layers.known;
  layers["layers"] = s.layers.layers;
  layers["beyond_range"] = s.layers.beyond_range;
  layers["order"] = s.layers.order;
  layers["passes"] = s.layers.passes;
  layers["seconds"] = s.layers.seconds;
  d["layers"] = layers;
  py::dict volume;
  volume["known"] = s.volume.known;
  volume["zone"] = s.volume.zone;
  volume["outer_radius"] = s.volume.outer_radius;
  volume["V"] = s.volume.volume;
  volume["layers"] = s.volume.layers;
  volume["seconds"] = s.volume.seconds;
  d["volume"] = volume;
  py::list runs;
  for (const accuracy::StudyRun& run : s.runs) {
    py::dict r;
    r["role"] = accuracy::RoleText(run.role);
    r["INC"] = run.layers;
    r["FTD"] = run.ftd;
    r["DELTA"] = run.delta;
    r["state"] = std::string(StateName(run.state));
    r["not_run"] = Bytes(run.not_run);
    r["outcome"] = std::string(OutcomeName(run.outcome));
    r["exit_status"] = run.exit_status;
    r["message"] = Bytes(run.message);
    r["detail"] = Bytes(run.detail);
    r["seconds"] = run.seconds;
    r["passes"] = run.series.passes;
    runs.append(std::move(r));
  }
  d["runs"] = std::move(runs);
  return d;
}

// Runs the study in one worker thread while this thread alternates between waiting without the
// interpreter's lock and polling Python with it. The worker refers to the locals here, so every
// way out after it starts must pass through the join. A watch that returns True still gets the
// study's dict; an exception from the watch or an interrupt is rethrown instead.
py::dict StudyWatched(std::string bytes, std::string name, const accuracy::StudyOptions& given,
                      const py::object& watch) {
  // Atomic because this thread sets it while the study's threads may be reading it.
  std::atomic<bool> cancel{false};
  StudyProgress reported;
  accuracy::StudyOptions options = given;
  options.cancel = &cancel;
  options.progress_seconds = 0.05;
  // May be called while the caller's thread holds the interpreter's lock or not, so it touches no
  // Python object: it leaves two counts for the polling loop to pass to the watch.
  options.progress = [&reported](const std::vector<accuracy::StudyRun>& runs) {
    const accuracy::RunCount count = accuracy::CountRuns(runs);
    const std::lock_guard<std::mutex> lock(reported.mutex);
    reported.done = count.done;
    reported.wanted = count.planned;
  };

  // A watch that stops the study at once (a cancel event set before the
  // call) is heard before the first run starts.
  if (!watch.is_none() && watch(0, 0).cast<bool>()) cancel.store(true);

  // The worker writes the study and its failure without a lock; this thread reads them only after
  // the join, which orders the two.
  accuracy::Study study;
  std::exception_ptr study_failure;
  std::thread worker([&] {
    try {
      study = accuracy::StudyAccuracy(bytes, options, name);
    } catch (...) {
      // An exception leaving a thread's function would end the process, so it is carried over to
      // the caller's thread.
      study_failure = std::current_exception();
    }
    // Setting the flag under the mutex keeps the signal from falling between the waiter's test and
    // its sleep.
    const std::lock_guard<std::mutex> lock(reported.mutex);
    reported.ended = true;
    reported.ended_signal.notify_all();
  });

  // Throwing straight out of the loop would destroy a thread that is still joinable, which
  // terminates the process; the exception waits here for the join.
  std::exception_ptr raised;
  for (;;) {
    int done = 0;
    int wanted = 0;
    {
      // Released before the mutex is taken and, as destructors run in reverse, taken back after
      // the mutex is freed. This thread therefore never waits for the interpreter while holding up
      // a progress report. Leaving by break restores it too.
      py::gil_scoped_release release;
      std::unique_lock<std::mutex> lock(reported.mutex);
      // True once the study has ended; a timeout gives false, and the counts are copied for the
      // watch.
      if (reported.ended_signal.wait_for(lock, kWatchInterval, [&] { return reported.ended; }))
        break;
      done = reported.done;
      wanted = reported.wanted;
    }
    // Once stopped, the loop only waits for the end: the watch is not called again, and a first
    // exception cannot be replaced by a later one.
    if (cancel.load()) continue;
    try {
      // Python runs signal handlers only in its main thread; called from another thread this finds
      // nothing, and the watch remains the way to stop.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!watch.is_none() && watch(done, wanted).cast<bool>()) cancel.store(true);
    } catch (...) {
      raised = std::current_exception();
      cancel.store(true);
    }
  }
  {
    // The worker needs no Python lock to finish, and other Python threads can run meanwhile.
    py::gil_scoped_release release;
    worker.join();
  }
  // The caller's own exception comes before a failure of the study, which may have followed from
  // the stop.
  if (raised) std::rethrow_exception(raised);
  if (study_failure) std::rethrow_exception(study_failure);
  return StudyDict(study);
}

// A whole number given from Python, however large, within [lowest, highest];
// ValueError naming `what` and its values otherwise.
int WholeNumberWithin(const py::handle& given, const char* what, int lowest, int highest,
                      const char* otherwise) {
  // An integer too large for long long, such as 10**30, sets this and raises nothing, so it gets
  // the range message below rather than an OverflowError.
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(given.ptr(), &overflow);
  // The value -1 is also a legitimate result: jobs=-1 has no Python error pending and goes on to
  // the range check, while a string leaves a TypeError that is passed on.
  if (value == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
  if (overflow != 0 || value < lowest || value > highest) {
    throw py::value_error(std::string(what) + " must be a whole number from " +
                          std::to_string(lowest) + " to " + std::to_string(highest) + " (" +
                          otherwise + "), not " + std::string(py::repr(given)));
  }
  // Cannot lose digits, as the value lies between two ints.
  return static_cast<int>(value);
}

// Every core this process may use, as many as a study takes.
int EveryCore() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // Counts the cores in the affinity mask, not those of the machine: pinned to 4 of 16, it gives
  // 4. If the mask cannot be read, one job is used.
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  return std::clamp(count, 1, accuracy::kMostJobs);
}

}  // namespace

// Both functions check their arguments first and raise ValueError before any study or estimate
// begins.
void BindAccuracyStudy(py::module_& m) {
  m.def(
      "accuracy",
      [](const py::bytes& text, const std::string& name, double tolerance, const py::object& grids,
         const py::object& jobs, const py::object& watch) {
        // The values quilar-accuracy takes for --tolerance, --grids and --jobs.
        if (!accuracy::ToleranceAllowed(tolerance)) {
          throw py::value_error(
              "tolerance must be above 0 and below 1 (100 %), such as 0.01, not " +
              std::string(py::repr(py::float_(tolerance))));
        }
        accuracy::StudyOptions options;
        options.tolerance = tolerance;
        options.grids = grids.is_none()
                            ? accuracy::kAutoGrids
                            : WholeNumberWithin(grids, "grids", accuracy::kFewestGrids,
                                                accuracy::kMostGrids, "or None: the study chooses");
        options.jobs = jobs.is_none() ? EveryCore()
                                      : WholeNumberWithin(jobs, "jobs", 1, accuracy::kMostJobs,
                                                          "or None: every core");
        // The bytes are copied into a C++ string, so the worker reads them without touching a
        // Python object.
        return StudyWatched(std::string(text), name, options, watch);
      },
      py::arg("text"), py::arg("name") = "Quifile.dat", py::arg("tolerance") = 0.01,
      py::arg("grids") = py::none(), py::arg("jobs") = py::none(), py::arg("watch") = py::none(),
      R"(The accuracy study of the parameter file's bytes `text` (quilar-accuracy's),
called `name` in messages, for a relative `tolerance` (above 0, below 1);
`grids` (2 to 8) None lets the study choose, `jobs` (1 to 1024) None runs on
every core this process may use; other values raise ValueError, as
quilar-accuracy refuses them. `watch(done, wanted)` is called every 50 ms with
the runs done and those the study means to run; True stops the study. A pending
interrupt stops it and raises KeyboardInterrupt; the study out of memory raises
MemoryError. Returns a dict of the study: its verdict, report, CSV, estimate,
advice and runs.)");
  m.def(
      "estimate_convergence",
      [](const std::vector<std::int32_t>& layers, const std::vector<double>& values) {
        // The loop below indexes both lists by the length of the first, so unequal lengths must
        // stop here.
        if (layers.size() != values.size()) {
          throw py::value_error("give one value per layer count");
        }
        std::vector<accuracy::GridValue> grids;
        // Layers 50, 100 with values 1.2, 1.1 become the pairs (50, 1.2) and (100, 1.1), in the
        // order given.
        for (std::size_t i = 0; i < layers.size(); ++i) grids.push_back({layers[i], values[i]});
        return Estimate(accuracy::EstimateConvergence(grids));
      },
      py::arg("layers"), py::arg("values"),
      R"(The study's estimate of grid convergence for any quantity: `values` on the
grids of `layers` (coarsest first, each doubling the one before). Returns a dict
as the study's estimate: kind, orders, the extrapolated value, the relative
error of the first grid (NaN for none), and the errors of every grid.)");
}

}  // namespace quilar::python
