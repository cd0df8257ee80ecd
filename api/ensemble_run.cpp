// The runs of an ensemble: threads that take rows in order and run each into
// a slot of a bounded window, and the caller's thread, which hands the slots'
// records to the consumer in row order or as they finish and so frees them.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "api/ensemble_plan.h"
#include "api/kept_values.h"
#include "api/table_store.h"
#include "api/worker_threads.h"
#include "model/fault_flags.h"
#include "quilar/ensemble.h"

namespace quilar {
namespace detail {
namespace {

// A run under way looks at the caller's cancel flag this often.
constexpr double kCancelLookSeconds = 0.02;
// The caller's thread looks for finished records at least this often.
constexpr double kLookSeconds = 0.01;
// The window when none is asked for: records per thread, and at least.
constexpr std::size_t kRecordsPerThread = 8;
constexpr std::size_t kFewestRecords = 32;
// While every record so far has been small, the window when none is asked
// for grows to this many records per thread, so that the threads of a quick
// ensemble go on while the consumer is a few milliseconds late; a record
// larger than kSmallRecordBytes brings it back to kRecordsPerThread, and
// gives up its memory once the consumer has had it.
constexpr std::size_t kSmallRecordsPerThread = 32;
constexpr std::size_t kSmallRecordBytes = 64 * 1024;

// The bytes of a record's kept values.
std::size_t RecordBytes(const EnsembleRun& record) {
  return record.values.size() * sizeof(float) + record.numbers.size() * sizeof(double) +
         record.times.size() * sizeof(double) + record.widths.size() * sizeof(std::int32_t);
}

class EnsembleRunner {
 public:
  // `window` records at most, or up to `small_window` while the records are
  // small.
  EnsembleRunner(const EnsemblePlanData& plan, const EnsembleOptions& options, unsigned threads,
                 std::size_t window, std::size_t small_window)
      : plan_(plan),
        options_(options),
        rows_(plan.ensemble.rows.size()),
        slot_count_(std::max(window, small_window)),
        large_window_(window),
        slots_(slot_count_),
        window_(window),
        workers_left_(threads) {
    for (std::size_t i = slot_count_; i > 0; --i) free_slots_.push_back(i - 1);
    // The console is kept only with the whole run.
    if (!options.keep_results) run_options_.console = [](std::string_view) {};
    run_options_.cancel = &stop_runs_;
    run_options_.result_name = plan.ensemble.result_name;
    run_options_.arithmetic = options.arithmetic;
    run_options_.vectors = options.vectors;
    run_options_.strict = options.strict;
    if (options.cancel != nullptr) {
      run_options_.progress_seconds = kCancelLookSeconds;
      run_options_.progress = [this](const Progress&) {
        if (options_.cancel->load()) stop_runs_.store(true);
      };
    }
  }

  // What one thread that makes runs does, until no row is left to start.
  void Work() {
    KeepScratch scratch;
    for (;;) {
      std::size_t row = 0;
      std::size_t slot = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!(stop_starting_ || next_row_ >= rows_ || HasRoom())) {
          ++workers_waiting_;
          room_.wait(lock);
          --workers_waiting_;
        }
        if (options_.cancel != nullptr && options_.cancel->load()) Cancel();
        if (stop_starting_ || next_row_ >= rows_) break;
        row = next_row_++;
        if (options_.order == EnsembleOrder::kRowOrder) {
          slot = row % slot_count_;
        } else {
          slot = free_slots_.back();
          free_slots_.pop_back();
        }
      }
      EnsembleRun& record = slots_[slot].record;
      RunRow(row, scratch, record);
      bool wake = false;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++finished_;
        if (record.outcome != Outcome::kNormalEnd) ++failed_;
        if (RecordBytes(record) > kSmallRecordBytes) {
          any_large_ = true;
          window_ = large_window_;
        } else if (!any_large_) {
          window_ = slot_count_;
        }
        widest_window_ = std::max(widest_window_, window_);
        slots_[slot].ready = true;
        if (options_.order == EnsembleOrder::kAsFinished) ready_.push_back(slot);
        ++waiting_;
        most_waiting_ = std::max(most_waiting_, waiting_);
        wake = caller_waiting_ && ShouldDeliver();
      }
      if (wake) delivery_.notify_one();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      --workers_left_;
    }
    delivery_.notify_one();
  }

  // What the caller's thread does: every record to the consumer, until every
  // thread has ended and nothing waits. The records are taken in batches,
  // all that are ready at once, so that neither the caller nor the threads
  // need to be woken for every row of a quick ensemble.
  void Deliver(const EnsembleConsumer& consumer) {
    auto last_progress = std::chrono::steady_clock::now();
    const auto interval = std::chrono::duration<double>(options_.progress_seconds);
    const auto look = std::chrono::duration<double>(
        options_.progress ? std::min(options_.progress_seconds, kLookSeconds) : kLookSeconds);
    std::vector<std::size_t> batch;
    for (;;) {
      batch.clear();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        caller_waiting_ = true;
        delivery_.wait_for(lock, look, [&] { return failed_thread_ || ShouldDeliver(); });
        caller_waiting_ = false;
        if (failed_thread_) return;
        if (options_.cancel != nullptr && options_.cancel->load()) Cancel();
        TakeReady(batch);
        if (batch.empty() && workers_left_ == 0) break;
      }
      for (const std::size_t slot : batch) {
        EnsembleRun& record = slots_[slot].record;
        if (consumer) consumer(record);
        if (RecordBytes(record) > kSmallRecordBytes) GiveUpValues(record);
      }
      if (!batch.empty()) {
        bool wake = false;
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          for (const std::size_t slot : batch) {
            slots_[slot].ready = false;
            if (slots_[slot].record.outcome != Outcome::kNormalEnd) ++delivered_failed_;
            if (options_.order == EnsembleOrder::kAsFinished) free_slots_.push_back(slot);
          }
          delivered_ += batch.size();
          waiting_ -= batch.size();
          wake = workers_waiting_ > 0;
        }
        if (wake) room_.notify_all();
      }
      ReportProgress(last_progress, interval, false);
    }
    ReportProgress(last_progress, interval, true);
  }

  // Everything stops: a thread threw.
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      failed_thread_ = true;
      stop_starting_ = true;
    }
    stop_runs_.store(true);
    room_.notify_all();
    delivery_.notify_all();
  }

  void Finish(EnsembleEnd& end) const {
    end.delivered = delivered_;
    end.failed = delivered_failed_;
    end.cancelled = cancelled_;
    end.most_waiting = most_waiting_;
    end.window = widest_window_;
  }

 private:
  struct Slot {
    EnsembleRun record;
    bool ready = false;
  };

  // A large record's memory, once the consumer has had it: a slot keeps no
  // more than a small record's.
  static void GiveUpValues(EnsembleRun& record) {
    record.times = {};
    record.widths = {};
    record.values = {};
    record.numbers = {};
  }

  // With the lock held: a row may start.
  bool HasRoom() const {
    if (options_.order == EnsembleOrder::kRowOrder) return next_row_ < delivered_ + window_;
    return slot_count_ - free_slots_.size() < window_;
  }

  // With the lock held: the records that the consumer may have now, in the
  // order it gets them.
  void TakeReady(std::vector<std::size_t>& batch) {
    if (options_.order == EnsembleOrder::kAsFinished) {
      batch.assign(ready_.begin(), ready_.end());
      ready_.clear();
      return;
    }
    for (std::size_t row = delivered_; row < next_row_ && slots_[row % slot_count_].ready; ++row) {
      batch.push_back(row % slot_count_);
    }
  }

  // With the lock held: worth waking the caller for. A record is, once a
  // quarter of the window waits, a thread waits for room, or no thread makes
  // runs any more; else the caller looks every kLookSeconds.
  bool ShouldDeliver() const {
    if (workers_left_ == 0) return true;
    const bool next_ready = options_.order == EnsembleOrder::kAsFinished
                                ? !ready_.empty()
                                : delivered_ < next_row_ && slots_[delivered_ % slot_count_].ready;
    if (!next_ready) return false;
    return workers_waiting_ > 0 || waiting_ * 4 >= window_ || next_row_ >= rows_ || stop_starting_;
  }

  // With the lock held: the caller's cancel flag is set.
  void Cancel() {
    if (!cancelled_) {
      cancelled_ = true;
      stop_starting_ = true;
      stop_runs_.store(true);
      room_.notify_all();
    }
  }

  void ReportProgress(std::chrono::steady_clock::time_point& last,
                      std::chrono::duration<double> interval, bool final) {
    if (!options_.progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!final && now - last < interval) return;
    last = now;
    EnsembleProgress progress;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      progress.rows = rows_;
      progress.finished = finished_;
      progress.delivered = delivered_;
      progress.failed = failed_;
    }
    options_.progress(progress);
  }

  void RunRow(std::size_t row, KeepScratch& scratch, EnsembleRun& record) {
    const Ensemble& ensemble = plan_.ensemble;
    const std::string& kept = plan_.files[row];
    RunResult result = kept.empty() ? RunParameterText(detail::MakeRowFile(plan_, row),
                                                       run_options_, ensemble.name)
                                    : RunParameterText(kept, run_options_, ensemble.name);
    record.row = row;
    record.outcome = result.outcome;
    record.exit_status = result.exit_status;
    record.message = result.message;
    record.detail = result.detail;
    record.fault = result.fault;
    record.inc = plan_.inc[row];
    record.swc = plan_.swc[row];
    record.warnings.clear();
    if (const auto warnings = plan_.warnings.find(row); warnings != plan_.warnings.end()) {
      record.warnings = warnings->second;
    }
    for (std::string& line : WarningLines(result.warnings, result.more_warnings,
                                          result.pool_reports > 0, ensemble.name)) {
      record.warnings.push_back(std::move(line));
    }
    const ColumnLayout* layout = LayoutOf(plan_, result.table.inc(), result.table.swc());
    if (result.outcome == Outcome::kNormalEnd && layout != nullptr) {
      // Interpolated in the runs' own floating-point environment, whatever
      // the caller's is.
      const FloatingPointEnvironment environment;
      KeepValues(Store(result.table).table, *layout, ensemble.times, scratch, record);
      if (options_.file_numbers) KeepFileNumbers(record);
    } else {
      KeepNoValues(plan_.names.size(), record);
    }
    if (options_.keep_results) {
      record.result = std::make_shared<const RunResult>(std::move(result));
    } else {
      record.result.reset();
    }
  }

  const EnsemblePlanData& plan_;
  const EnsembleOptions& options_;
  const std::size_t rows_;
  const std::size_t slot_count_;    // the most records the window ever holds
  const std::size_t large_window_;  // the window once a record was large
  RunOptions run_options_;
  std::vector<Slot> slots_;
  std::atomic<bool> stop_runs_{false};

  std::mutex mutex_;
  std::condition_variable room_;      // a thread waits for a row it may start
  std::condition_variable delivery_;  // the caller waits for a record
  std::size_t next_row_ = 0;          // the next row to start
  std::size_t delivered_ = 0;
  std::size_t delivered_failed_ = 0;
  std::size_t finished_ = 0;
  std::size_t failed_ = 0;
  std::size_t waiting_ = 0;  // finished, not yet delivered
  std::size_t most_waiting_ = 0;
  std::size_t window_;  // the records a row may start ahead of the consumer
  std::size_t widest_window_ = window_;
  bool any_large_ = false;               // a record so far was larger than kSmallRecordBytes
  std::vector<std::size_t> free_slots_;  // as they finish: the slots no record holds
  std::deque<std::size_t> ready_;        // as they finish: records in the order they came
  unsigned workers_left_;
  unsigned workers_waiting_ = 0;  // threads waiting for room
  bool caller_waiting_ = false;   // the caller waits for a record
  bool stop_starting_ = false;
  bool cancelled_ = false;
  bool failed_thread_ = false;
};

}  // namespace
}  // namespace detail

EnsembleEnd RunEnsemble(const EnsemblePlan& plan, const EnsembleOptions& options,
                        const EnsembleConsumer& consumer) {
  EnsembleEnd end;
  const detail::EnsemblePlanData& data = detail::Data(plan);
  end.refusals = data.refusals;
  if (!plan.ok()) return end;
  const std::size_t rows = data.ensemble.rows.size();
  const unsigned threads = static_cast<unsigned>(
      std::max<std::size_t>(1, std::min<std::size_t>(detail::ThreadCount(options.threads), rows)));
  const std::size_t window =
      options.window > 0 ? options.window
                         : std::max(detail::kFewestRecords, detail::kRecordsPerThread * threads);
  // With whole runs kept, or a window asked for, the window stays as it is.
  const std::size_t small_window =
      options.window > 0 || options.keep_results
          ? window
          : std::max(detail::kFewestRecords, detail::kSmallRecordsPerThread * threads);
  end.threads = threads;
  detail::EnsembleRunner runner(data, options, threads, window, small_window);
  detail::RunInThreads(
      threads + 1,
      [&](unsigned i) {
        if (i == 0) {
          runner.Deliver(consumer);
        } else {
          runner.Work();
        }
      },
      [&] { runner.Stop(); });
  runner.Finish(end);
  return end;
}

EnsembleEnd RunEnsemble(Ensemble ensemble, const EnsembleOptions& options,
                        const EnsembleConsumer& consumer) {
  return RunEnsemble(PlanEnsemble(std::move(ensemble), options.threads), options, consumer);
}

}  // namespace quilar
