/*
 * Turns a sequence of run records into one netCDF-4 file, with the caller and a thread of the
 * writer working side by side. Begin creates a temporary file and starts the thread; Add copies
 * records into a Block and queues it when full; Work takes the blocks in order and has Write
 * append them, the variables being defined before the first. mutex_ guards the queue, the spare
 * blocks and the failure state between the two threads. A failure in the thread shows at a later
 * Add or at Finish, which abandons the file. Finish drains the queue and ends the thread before it
 * closes and places the file.
 */
#include "cli/sweep/store_writer.h"

#include <fcntl.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "cli/sweep/netcdf_access.h"
#include "quilar/tables.h"
#include "quilar/version.h"

namespace quilar::sweep {
namespace {

// A block of runs goes to the disk at once, each variable's values of the
// block in one piece (a chunk of the file), the block in all about this size.
constexpr std::size_t kBlockBytes = 1 << 20;
// Caps the block where runs are small: one plain output of 10 times takes 80 + 40 = 120 bytes a
// run, so a MiB would hold 8738 runs, cut here to 2048.
constexpr std::size_t kMostBlockRuns = 2048;
// Taken as the time chunk when no times were chosen and the first run brings none; a chunk of 0
// would make the sizes in Add divide by zero.
constexpr std::size_t kTimesWithoutRuns = 32;
// Full blocks waiting for the writer's thread, at most.
constexpr std::size_t kHandedBlocks = 4;
// The disk is started on what the file holds every this many bytes.
constexpr std::size_t kStartDiskBytes = 8 << 20;

constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();
constexpr double kMissingTime = std::numeric_limits<double>::quiet_NaN();

// The units as the tables spell them, in plain ASCII ("umol/cm3", "cm2/s"):
// the form that UDUNITS, and with it the readers of netCDF, parse; "1" for a
// number without unit, as the CF conventions write it.
std::string Unit(const std::string& unit) { return unit.empty() ? "1" : unit; }

// Follows the order of kStoredOutcomes, in which Define lists flag_values too, so the n-th word
// explains the n-th code. A blank separates two meanings, so blanks inside a name become
// underscores: "a b" gives a_b.
std::string OutcomeMeanings() {
  std::string meanings;
  for (const Outcome outcome : kStoredOutcomes) {
    if (!meanings.empty()) meanings += ' ';
    for (const char c : OutcomeName(outcome)) meanings += c == ' ' ? '_' : c;
  }
  return meanings;
}

}  // namespace

// The runs of a block as the file holds them: each output's values run by
// run, `stride` times a run, each time `width` values (the layers for a
// per-layer output), missing ones NaN.
struct StoreWriter::Block {
  // Also the index of the next free slot; Add hands the block over as soon as this reaches
  // capacity.
  std::size_t runs = 0;
  std::size_t capacity = 0;
  // Times reserved for each run. Until Close, run i begins at i * stride in time_values.
  std::size_t stride = 0;
  std::size_t times = 0;  // the most times of a run in the block
  // Rows of the sweep table, from 1. Write looks the swept values up by them, so the block carries
  // no copy of those.
  std::vector<int> rows;
  std::vector<int> statuses;
  std::vector<signed char> outcomes;
  // Each text goes with the index of its run within the block; runs without a text have no entry.
  std::vector<std::pair<std::size_t, std::string>> messages;
  std::vector<std::pair<std::size_t, std::string>> warnings;
  std::vector<double> time_values;
  // One buffer per output, in the layout's order. Until Close, value j of time t of run i lies at
  // (i * stride + t) * width + j.
  std::vector<std::vector<float>> outputs;
  std::vector<std::size_t> widths;

  // Allocates for the full capacity and fills with NaN, so that whatever Put leaves alone already
  // counts as missing.
  Block(std::size_t capacity_runs, std::size_t stride_times, std::vector<std::size_t> widths_of)
      : capacity(capacity_runs), stride(stride_times), widths(std::move(widths_of)) {
    rows.resize(capacity);
    statuses.resize(capacity);
    outcomes.resize(capacity);
    time_values.assign(capacity * stride, kMissingTime);
    for (const std::size_t width : widths)
      outputs.emplace_back(capacity * stride * width, kMissing);
  }

  // Copies a run into the next free slot without checking for room: the caller must see to it that
  // runs < capacity and that the run has at most `stride` times, as Add does.
  void Put(const RunRecord& run) {
    const std::size_t i = runs++;
    times = std::max(times, run.times.size());
    rows[i] = static_cast<int>(run.row);
    statuses[i] = run.exit_status;
    // -1 marks a run that has not finished, whatever outcome its record holds.
    outcomes[i] = run.finished ? static_cast<signed char>(run.outcome) : -1;
    if (!run.message.empty()) messages.emplace_back(i, run.message);
    if (!run.warnings.empty()) warnings.emplace_back(i, run.warnings);
    std::copy(run.times.begin(), run.times.end(), time_values.begin() + i * stride);
    const std::size_t kept = run.times.size();
    std::size_t at = 0;  // where the run's output k begins
    // Outputs that the run does not bring keep their NaN.
    for (std::size_t k = 0; k < outputs.size() && k < run.widths.size(); ++k) {
      const std::size_t w = static_cast<std::size_t>(run.widths[k]);
      const std::size_t width = widths[k];
      float* to = outputs[k].data() + i * stride * width;
      if (w == width) {
        // The run's values of the output lie as the block's: in one piece.
        if (run.values.empty()) {
          // A record carries its values as floats in `values` or, when that is empty, as doubles
          // in `numbers`, narrowed here.
          const double* from = run.numbers.data() + at;
          std::transform(from, from + kept * w, to, [](double v) { return static_cast<float>(v); });
        } else {
          std::copy_n(run.values.data() + at, kept * w, to);
        }
      } else {
        // Only the leading values common to both widths are copied: a run of 3 values a time in a
        // block of 5 leaves the last 2 NaN, one of 7 loses its last 2.
        const std::size_t copied = std::min(w, width);
        for (std::size_t t = 0; t < kept; ++t) {
          for (std::size_t j = 0; j < copied; ++j) to[t * width + j] = run.value(at + t * w + j);
        }
      }
      // Steps by the run's own width, not the block's, because `at` walks through the record.
      at += kept * w;
    }
  }

  // The runs laid out one after the other with `times` times each, as the
  // file takes them (nothing to do when the stride is just that).
  void Close() {
    if (times == stride || times == 0) return;
    // Run 0 is in place already. Going upwards, each run moves towards the front, over slack or
    // values moved before: with stride 32 and 10 times, run 1 goes from 32 to 10 and run 2 from 64
    // to 20.
    for (std::size_t i = 1; i < runs; ++i) {
      std::copy_n(time_values.begin() + i * stride, times, time_values.begin() + i * times);
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::size_t width = widths[k];
        std::copy_n(outputs[k].begin() + i * stride * width, times * width,
                    outputs[k].begin() + i * times * width);
      }
    }
  }

  // The buffers need their NaN back before reuse, since Put writes only the times and widths a run
  // has and Close leaves old values behind. Rows, statuses and outcomes need no reset: Put sets
  // them for each run.
  void Clear() {
    std::fill(time_values.begin(), time_values.end(), kMissingTime);
    for (std::vector<float>& values : outputs) std::fill(values.begin(), values.end(), kMissing);
    messages.clear();
    warnings.clear();
    runs = 0;
    times = 0;
  }
};

struct StoreWriter::File {
  // -1 while not open; Finish sets it back after nc_close, so that Abandon does not abort a closed
  // file.
  int ncid = -1;
  // The file as this program has it open, to start the disk on what is
  // written while the runs go on, so that the flush at the end is short.
  int fd = -1;
  std::size_t unsent = 0;  // bytes written since the disk was last started
  std::string temporary;
  // Set when Define has succeeded, in the thread at the first block or in Finish for a file
  // without runs.
  bool defined = false;
  std::size_t block_runs = 0;  // runs of a block, and of a chunk
  std::size_t times_chunk = 0;
  // Also the index along the run dimension where the next block begins.
  std::size_t written = 0;  // runs in the file so far
  int run_dim = -1, time_dim = -1, layer_dim = -1;
  int run_var = -1, time_var = -1, time_s_var = -1, layer_var = -1;
  int status_var = -1, outcome_var = -1, message_var = -1, warnings_var = -1;
  // In the order of layout_.keys and, below, layout_.outputs, so that Write finds a variable by
  // the same index k.
  std::vector<int> key_vars;
  std::vector<int> output_vars;
};

StoreWriter::StoreWriter(const Folder& folder, const StoreLayout& layout,
                         const StoreIdentity& identity, const SweptValues& swept)
    : folder_(folder), layout_(layout), identity_(identity), swept_(swept) {}

StoreWriter::~StoreWriter() { Abandon(); }

// Ends the thread, though not at once: Work returns only when the queue is empty, so blocks
// already handed over are still taken. Without a running thread it does nothing.
void StoreWriter::Stop() noexcept {
  if (!thread_.joinable()) return;
  {
    // Set under the mutex: otherwise the thread could miss the wake-up between testing its
    // condition and going to sleep, and join would wait for ever.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// Ends the thread first, because that works on file_. Without a file nothing more happens, so a
// second call or one before Begin does no harm.
void StoreWriter::Abandon() noexcept {
  Stop();
  if (!file_) return;
  if (file_->ncid >= 0) {
    const std::lock_guard<std::mutex> lock(NetcdfLock());
    nc_abort(file_->ncid);
  }
  if (file_->fd >= 0) close(file_->fd);
  std::string ignored;
  folder_.Remove(file_->temporary, ignored);
  file_.reset();
}

// Abandon has ended any earlier thread, so the fields shared with it can be reset here without the
// mutex.
bool StoreWriter::Begin(const std::string& shown, std::int64_t most_runs, std::string& message) {
  Abandon();
  added_ = finished_ = first_row_ = last_row_ = 0;
  shown_ = shown;
  most_runs_ = most_runs;
  filling_.reset();
  handed_.clear();
  spares_.clear();
  stopping_ = writing_ = failed_ = false;
  failure_.clear();
  file_ = std::make_unique<File>();
  file_->temporary = TemporaryName(folder_, "store.nc");
  {
    const std::lock_guard<std::mutex> lock(NetcdfLock());
    ClearSystemError();
    // NC_NOCLOBBER: the file is made anew (O_EXCL), never through a link.
    const int status = nc_create(folder_.Reachable(file_->temporary).c_str(),
                                 NC_NETCDF4 | NC_NOCLOBBER, &file_->ncid);
    if (status != NC_NOERR) {
      message = NetcdfFailure(status, "create", shown_);
      file_.reset();
      return false;
    }
  }
  // A failed open is no error: fd stays -1 and Write merely leaves out the early start of the
  // disk.
  file_->fd = openat(folder_.fd(), file_->temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Started last, since Work relies on file_ and on the flags reset above.
  thread_ = std::thread([this] { Work(); });
  return true;
}

// Without a file it returns false and leaves `message` as it is. A failure reported here may
// belong to an earlier block, because the thread writes later than the caller adds.
bool StoreWriter::Add(const RunRecord& run, std::string& message) {
  if (!file_) return false;
  if (added_ == 0) {
    first_row_ = run.row;
    // The block's runs, so that a block of every variable is about a chunk.
    File& f = *file_;
    // Without chosen times the first run fixes the chunk's length along time. The thread reads it
    // in Define, after the first block has passed through the mutex.
    f.times_chunk = !layout_.chosen_times.empty() ? layout_.chosen_times.size()
                    : !run.times.empty()          ? run.times.size()
                                                  : kTimesWithoutRuns;
    // Bytes of a run: 8 a time for time_s and 4 for each value. With 100 times, a plain output and
    // one of 10 layers that is 800 + 400 + 4000 = 5200, so 1048576 / 5200 gives 201 runs.
    std::size_t per_run = 8 * f.times_chunk;
    for (const StoreOutput& output : layout_.outputs) {
      per_run += 4 * f.times_chunk *
                 (output.per_layer ? static_cast<std::size_t>(std::max(1, layout_.layers)) : 1);
    }
    // At least 1, even when a single run exceeds kBlockBytes. With at most 50 runs expected, the
    // 201 of the example become 50.
    f.block_runs = std::clamp<std::size_t>(
        std::min<std::size_t>(kBlockBytes / per_run, static_cast<std::size_t>(most_runs_)), 1,
        kMostBlockRuns);
  }
  // A run of more times than the block has room for goes into a block of
  // its own shape, of fewer runs, so that a block stays about as large.
  const std::size_t times = run.times.size();
  if (filling_ && times > filling_->stride) {
    // The runs gathered so far go out first, though the block is not full, because the file takes
    // runs in the order they were added.
    if (filling_->runs > 0 && !Hand(message)) return false;
    filling_.reset();
  }
  if (!filling_) {
    const std::lock_guard<std::mutex> lock(mutex_);
    while (!spares_.empty() && !filling_) {
      // Spares with too small a stride are dropped. A larger stride will do, since Close takes the
      // slack out before writing.
      if (spares_.back()->stride >= times) filling_ = std::move(spares_.back());
      spares_.pop_back();
    }
  }
  if (!filling_) {
    std::vector<std::size_t> widths;
    std::size_t per_time = 8;
    for (const StoreOutput& output : layout_.outputs) {
      widths.push_back(output.per_layer ? static_cast<std::size_t>(std::max(1, layout_.layers))
                                        : 1);
      per_time += 4 * widths.back();
    }
    // Never below the chunk's length, so that shorter runs can share the block. In the example
    // above a time takes 8 + 4 + 40 = 52 bytes, so a run of 1000 times gets a block of 1048576 /
    // 52000 = 20 runs.
    const std::size_t stride = std::max(file_->times_chunk, times);
    const std::size_t capacity =
        std::clamp<std::size_t>(kBlockBytes / (per_time * stride), 1, file_->block_runs);
    filling_ = std::make_unique<Block>(capacity, stride, std::move(widths));
  }
  ++added_;
  finished_ += run.finished;
  last_row_ = run.row;
  filling_->Put(run);
  // A full block leaves with this very call, so the next Add finds either room or no block.
  return filling_->runs < filling_->capacity || Hand(message);
}

// Queues the block for the thread and leaves filling_ null. Waiting while kHandedBlocks are queued
// is what bounds the memory when the disk is slower than the runs.
bool StoreWriter::Hand(std::string& message) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return handed_.size() < kHandedBlocks || failed_; });
  if (failed_) {
    message = failure_;
    // Released before Abandon, which locks mutex_ in Stop and joins a thread that needs it too;
    // holding on to it would deadlock.
    lock.unlock();
    Abandon();
    return false;
  }
  handed_.push_back(std::move(filling_));
  lock.unlock();
  changed_.notify_all();
  return true;
}

// Hands over the partly filled block and waits until all is written, so that Finish sees any
// failure and the final state of `defined`. An empty queue is not enough: the block being written
// has left it, which writing_ tells.
bool StoreWriter::Settle(std::string& message) {
  if (filling_ && filling_->runs > 0 && !Hand(message)) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return (handed_.empty() && !writing_) || failed_; });
  if (failed_) {
    message = failure_;
    lock.unlock();
    Abandon();
    return false;
  }
  return true;
}

// Runs in the writer's thread. The mutex is released during Write and Clear, so that Add can hand
// over further blocks meanwhile.
void StoreWriter::Work() {
  SilenceHdf5Reports();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !handed_.empty() || stopping_; });
    // Even when told to stop, the thread leaves only once the queue is empty.
    if (handed_.empty()) return;
    std::unique_ptr<Block> block = std::move(handed_.front());
    handed_.pop_front();
    // Set under the same lock as the removal from the queue, so that Settle cannot find the queue
    // empty and nothing being written while a block is under way.
    writing_ = true;
    lock.unlock();
    // A place in the queue is free again, for which Hand may be waiting.
    changed_.notify_all();
    std::string message;
    const bool written = Write(*block, message);
    block->Clear();
    lock.lock();
    writing_ = false;
    // The first failure's message is kept, not those that follow from it.
    if (!written && !failed_) {
      failed_ = true;
      failure_ = message;
    }
    spares_.push_back(std::move(block));
    changed_.notify_all();
  }
}

// Lays out the file, then writes the layer numbers and any chosen times. Each step runs only while
// status is NC_NOERR, so the first error reaches the end unchanged. The caller must hold
// NetcdfLock and have set times_chunk and block_runs.
bool StoreWriter::Define(std::string& message) {
  File& f = *file_;
  const int id = f.ncid;
  const auto text = [&](int var, const char* name, const std::string& value) {
    return nc_put_att_text(id, var, name, value.size(), value.data());
  };
  const bool layered = std::any_of(layout_.outputs.begin(), layout_.outputs.end(),
                                   [](const StoreOutput& output) { return output.per_layer; });
  const std::size_t layers = static_cast<std::size_t>(std::max(1, layout_.layers));
  // Run and time can both grow: each block appends runs, and a run longer than those before
  // extends time.
  int status = nc_def_dim(id, "run", NC_UNLIMITED, &f.run_dim);
  if (status == NC_NOERR) status = nc_def_dim(id, "time", NC_UNLIMITED, &f.time_dim);
  if (status == NC_NOERR && layered) status = nc_def_dim(id, "layer", layers, &f.layer_dim);
  const std::size_t runs_chunk[] = {f.block_runs};
  const auto run_variable = [&](const char* name, nc_type type, int& var) {
    int defined = nc_def_var(id, name, type, 1, &f.run_dim, &var);
    if (defined == NC_NOERR) defined = nc_def_var_chunking(id, var, NC_CHUNKED, runs_chunk);
    return defined;
  };
  if (status == NC_NOERR) status = run_variable("run", NC_INT, f.run_var);
  if (status == NC_NOERR) status = text(f.run_var, "long_name", "row of the sweep table, from 1");
  if (status == NC_NOERR) {
    const std::size_t times_chunk[] = {f.times_chunk};
    // Chosen times are common to all runs and stand in `time` itself, in seconds. Otherwise `time`
    // is a mere count and time_s holds the times run by run.
    status = nc_def_var(id, "time", layout_.chosen_times.empty() ? NC_INT : NC_DOUBLE, 1,
                        &f.time_dim, &f.time_var);
    if (status == NC_NOERR) status = nc_def_var_chunking(id, f.time_var, NC_CHUNKED, times_chunk);
    if (status == NC_NOERR && !layout_.chosen_times.empty()) {
      status = text(f.time_var, "units", "s");
      if (status == NC_NOERR) {
        status = text(f.time_var, "long_name", "simulated time TIME, as chosen");
      }
    } else if (status == NC_NOERR) {
      status = text(f.time_var, "long_name", "print time, counted from 0");
    }
  }
  if (status == NC_NOERR && layout_.chosen_times.empty()) {
    const int dims[] = {f.run_dim, f.time_dim};
    const std::size_t chunk[] = {f.block_runs, f.times_chunk};
    status = nc_def_var(id, "time_s", NC_DOUBLE, 2, dims, &f.time_s_var);
    if (status == NC_NOERR) status = nc_def_var_chunking(id, f.time_s_var, NC_CHUNKED, chunk);
    if (status == NC_NOERR) status = nc_def_var_fill(id, f.time_s_var, 0, &kMissingTime);
    if (status == NC_NOERR) status = text(f.time_s_var, "units", "s");
    if (status == NC_NOERR) {
      status = text(f.time_s_var, "long_name", "simulated time TIME of the print time");
    }
  }
  if (status == NC_NOERR && layered) {
    status = nc_def_var(id, "layer", NC_INT, 1, &f.layer_dim, &f.layer_var);
    if (status == NC_NOERR) status = text(f.layer_var, "long_name", "soil layer, 1 the outermost");
  }
  for (const StoreKey& key : layout_.keys) {
    if (status != NC_NOERR) break;
    const nc_type type = key.kind == ValueKind::kReal      ? NC_DOUBLE
                         : key.kind == ValueKind::kInteger ? NC_INT
                                                           : NC_STRING;
    int var = -1;
    status = run_variable(key.variable.c_str(), type, var);
    if (status == NC_NOERR && key.kind != ValueKind::kText) {
      status = text(var, "units", Unit(key.unit));
    }
    if (status == NC_NOERR) {
      status =
          text(var, "long_name", key.meaning + " (parameter " + key.key + ", as the row sets it)");
    }
    f.key_vars.push_back(var);
  }
  // Lists the run and the swept variables for each output's "coordinates" attribute, separated by
  // blanks: keys a and b give "run a b".
  std::string coordinates = "run";
  for (const StoreKey& key : layout_.keys) coordinates.append(" ").append(key.variable);
  for (const StoreOutput& output : layout_.outputs) {
    if (status != NC_NOERR) break;
    // A plain output uses only the first two entries, so layer_dim may still be -1 then.
    const int dims[] = {f.run_dim, f.time_dim, f.layer_dim};
    const std::size_t chunk[] = {f.block_runs, f.times_chunk, layers};
    int var = -1;
    status =
        nc_def_var(id, output.variable.c_str(), NC_FLOAT, output.per_layer ? 3 : 2, dims, &var);
    if (status == NC_NOERR) status = nc_def_var_chunking(id, var, NC_CHUNKED, chunk);
    // The 0 keeps filling on, with NaN: times that a shorter run lacks read as missing.
    if (status == NC_NOERR) status = nc_def_var_fill(id, var, 0, &kMissing);
    if (status == NC_NOERR) status = text(var, "units", Unit(output.unit));
    if (status == NC_NOERR) status = text(var, "long_name", output.meaning);
    if (status == NC_NOERR) status = text(var, "coordinates", coordinates);
    f.output_vars.push_back(var);
  }
  if (status == NC_NOERR) status = run_variable("exit_status", NC_INT, f.status_var);
  if (status == NC_NOERR) {
    status = text(f.status_var, "long_name",
                  "exit status of the run as quilar gives it; -1: the run has not finished");
  }
  if (status == NC_NOERR) status = run_variable("outcome", NC_BYTE, f.outcome_var);
  if (status == NC_NOERR) {
    status = text(f.outcome_var, "long_name", "how the run ended; -1: it has not finished");
  }
  if (status == NC_NOERR) {
    signed char codes[std::size(kStoredOutcomes)];
    for (std::size_t i = 0; i < std::size(kStoredOutcomes); ++i) {
      codes[i] = static_cast<signed char>(kStoredOutcomes[i]);
    }
    status = nc_put_att_schar(id, f.outcome_var, "flag_values", NC_BYTE, std::size(codes), codes);
  }
  if (status == NC_NOERR) status = text(f.outcome_var, "flag_meanings", OutcomeMeanings());
  if (status == NC_NOERR) status = run_variable("message", NC_STRING, f.message_var);
  if (status == NC_NOERR) {
    status = text(f.message_var, "long_name", "why the run did not end normally");
  }
  if (status == NC_NOERR) status = run_variable("warnings", NC_STRING, f.warnings_var);
  if (status == NC_NOERR) {
    status = text(f.warnings_var, "long_name", "warnings of the run, one a line");
  }

  const StoreIdentity& who = identity_;
  const std::pair<const char*, std::string> globals[] = {
      {"title", "QUILAR parameter sweep"},
      {"source", "quilar-sweep of QUILAR " + std::string(kVersion)},
      {"quilar_version", std::string(kVersion)},
      {"base_file", who.base_file},
      {"base_sha256", who.base_sha256},
      {"table_file", who.table_file},
      {"table_sha256", who.table_sha256},
      {"kept_outputs", who.keep},
      {"times", who.times},
      {"command_line", who.command_line},
      {"created", who.created},
  };
  for (const auto& [name, value] : globals) {
    if (status == NC_NOERR) status = text(NC_GLOBAL, name, value);
  }
  const long long table_rows = who.rows;
  if (status == NC_NOERR) {
    status = nc_put_att_longlong(id, NC_GLOBAL, "table_rows", NC_INT64, 1, &table_rows);
  }
  if (status == NC_NOERR) status = nc_enddef(id);
  // The blocks are written whole: the library keeps no chunk of them for
  // later (it would hold them all until the file is closed). Set once the
  // variables are made: before, the library does not take it.
  for (const int var : f.output_vars) {
    if (status == NC_NOERR) status = nc_set_var_chunk_cache(id, var, 0, 0, 1.0F);
  }
  if (status == NC_NOERR && layered) {
    std::vector<int> numbers(layers);
    for (std::size_t i = 0; i < layers; ++i) numbers[i] = static_cast<int>(i + 1);
    status = nc_put_var_int(id, f.layer_var, numbers.data());
  }
  if (status == NC_NOERR && !layout_.chosen_times.empty()) {
    // Gives the unlimited time dimension its length before any run is written.
    const std::size_t start[] = {0};
    const std::size_t count[] = {layout_.chosen_times.size()};
    status = nc_put_vara_double(id, f.time_var, start, count, layout_.chosen_times.data());
  }
  if (status != NC_NOERR) {
    message = NetcdfFailure(status, "write", shown_);
    return false;
  }
  f.defined = true;
  return true;
}

// Appends the block's runs at index `written`. The library's lock is held throughout, since netCDF
// is not made for calls from several threads at once.
bool StoreWriter::Write(Block& block, std::string& message) {
  const std::lock_guard<std::mutex> lock(NetcdfLock());
  ClearSystemError();
  if (!file_->defined && !Define(message)) return false;
  File& f = *file_;
  // The calls below read the buffers as runs of block.times times without gaps, so the slack must
  // go first.
  block.Close();
  const std::size_t n = block.runs;
  // Each variable reads as many entries as it has dimensions. After 201 runs, a block of 50 goes
  // to the indices 201 to 250.
  const std::size_t start[] = {f.written, 0, 0};
  const std::size_t count_runs[] = {n};
  int status = nc_put_vara_int(f.ncid, f.run_var, start, count_runs, block.rows.data());
  std::vector<int> ints;
  std::vector<double> reals;
  std::vector<const char*> texts;
  for (std::size_t k = 0; k < layout_.keys.size() && status == NC_NOERR; ++k) {
    const auto row = [&](std::size_t i) { return static_cast<std::int64_t>(block.rows[i]); };
    switch (layout_.keys[k].kind) {
      case ValueKind::kReal:
        reals.resize(n);
        for (std::size_t i = 0; i < n; ++i) reals[i] = swept_.real(k, row(i));
        status = nc_put_vara_double(f.ncid, f.key_vars[k], start, count_runs, reals.data());
        break;
      case ValueKind::kInteger:
        ints.resize(n);
        for (std::size_t i = 0; i < n; ++i) ints[i] = static_cast<int>(swept_.integer(k, row(i)));
        status = nc_put_vara_int(f.ncid, f.key_vars[k], start, count_runs, ints.data());
        break;
      case ValueKind::kText:
        texts.resize(n);
        for (std::size_t i = 0; i < n; ++i) texts[i] = swept_.text(k, row(i)).c_str();
        status = nc_put_vara_string(f.ncid, f.key_vars[k], start, count_runs, texts.data());
        break;
    }
  }
  if (status == NC_NOERR) {
    status = nc_put_vara_int(f.ncid, f.status_var, start, count_runs, block.statuses.data());
  }
  if (status == NC_NOERR) {
    status = nc_put_vara_schar(f.ncid, f.outcome_var, start, count_runs, block.outcomes.data());
  }
  // Texts only where there are any: most runs have none, and each text costs
  // the file an object of its own; the others read as empty.
  for (const auto& [var, list] :
       {std::pair{f.message_var, &block.messages}, std::pair{f.warnings_var, &block.warnings}}) {
    for (const auto& [i, value] : *list) {
      if (status != NC_NOERR) break;
      const std::size_t at[] = {f.written + i};
      const std::size_t one[] = {1};
      const char* pointer = value.c_str();
      status = nc_put_vara_string(f.ncid, var, at, one, &pointer);
    }
  }
  // When no run of the block has any times, only the values per run are written.
  if (status == NC_NOERR && block.times > 0) {
    // The last entry is not read, as time_s has two dimensions.
    const std::size_t count[] = {n, block.times, 0};
    if (layout_.chosen_times.empty()) {
      status = nc_put_vara_double(f.ncid, f.time_s_var, start, count, block.time_values.data());
    }
    for (std::size_t k = 0; k < layout_.outputs.size() && status == NC_NOERR; ++k) {
      const std::size_t values[] = {n, block.times, block.widths[k]};
      status = nc_put_vara_float(f.ncid, f.output_vars[k], start, values, block.outputs[k].data());
    }
  }
  if (status != NC_NOERR) {
    message = NetcdfFailure(status, "write", shown_);
    return false;
  }
  // Moves on only after every value of the block was taken.
  f.written += n;
#ifdef SYNC_FILE_RANGE_WRITE
  for (const std::vector<float>& values : block.outputs) f.unsent += 4 * values.size();
  if (f.fd >= 0 && f.unsent >= kStartDiskBytes) {
    // Offset 0 with length 0 covers the whole file. The call starts the writing without waiting
    // for its end, and a failure costs only the early start.
    sync_file_range(f.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    f.unsent = 0;
  }
#endif
  return true;
}

// The order matters: all runs must be in the file before its closing marks, and the thread must be
// gone before this one uses File alone.
bool StoreWriter::Finish(const Folder& to, std::string_view name, std::string& message) {
  if (!file_) return false;
  if (!Settle(message)) return false;
  if (!file_->defined) {
    // A file of no runs at all still has its layout.
    file_->times_chunk = std::max<std::size_t>(1, layout_.chosen_times.size());
    // No Add has sized the chunks in this case, and a chunk length must be at least 1.
    file_->block_runs = 1;
    const std::lock_guard<std::mutex> lock(NetcdfLock());
    if (!Define(message)) {
      Abandon();
      return false;
    }
  }
  Stop();
  File& f = *file_;
  int status = NC_NOERR;
  {
    const std::lock_guard<std::mutex> lock(NetcdfLock());
    ClearSystemError();
    // Only now is the length of the longest run known: with 120 times, the numbers 0 to 119 are
    // written.
    if (layout_.chosen_times.empty()) {
      std::size_t times = 0;
      status = nc_inq_dimlen(f.ncid, f.time_dim, &times);
      if (status == NC_NOERR && times > 0) {
        std::vector<int> index(times);
        for (std::size_t t = 0; t < times; ++t) index[t] = static_cast<int>(t);
        const std::size_t start[] = {0};
        const std::size_t count[] = {times};
        status = nc_put_vara_int(f.ncid, f.time_var, start, count, index.data());
      }
    }
    // Last of all, the mark that the file was written to its end.
    const std::string complete = finished_ == added_ ? "yes" : "no";
    const long long finished = finished_;
    if (status == NC_NOERR) {
      status = nc_put_att_longlong(f.ncid, NC_GLOBAL, "runs_finished", NC_INT64, 1, &finished);
    }
    if (status == NC_NOERR) {
      // A file without runs says "yes" as well, both counts being 0.
      status = nc_put_att_text(f.ncid, NC_GLOBAL, "complete", complete.size(), complete.data());
    }
    if (status == NC_NOERR) {
      status = nc_close(f.ncid);
      // Reset whatever nc_close returned, or Abandon would abort an id already given up.
      f.ncid = -1;
    }
    if (status != NC_NOERR) message = NetcdfFailure(status, "write", shown_);
  }
  if (f.fd >= 0) close(f.fd);
  // Keeps Abandon from closing the same number again, which may by then belong to another file.
  f.fd = -1;
  // A file that failed to close is not placed. After either failure the temporary file is removed.
  if (status != NC_NOERR || !PlaceFile(folder_, f.temporary, to, name, message)) {
    Abandon();
    return false;
  }
  // Until the next Begin, Add and Finish now return false; the counts stay readable.
  file_.reset();
  return true;
}

}  // namespace quilar::sweep
