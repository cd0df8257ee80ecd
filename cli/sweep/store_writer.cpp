#include "cli/sweep/store_writer.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "cli/sweep/netcdf_failure.h"
#include "quilar/tables.h"
#include "quilar/version.h"

namespace quilar::sweep {
namespace {

// A block of runs goes to the disk at once, each variable's values of the
// block in one piece of about this size (a chunk of the file).
constexpr std::size_t kChunkBytes = 1 << 20;
constexpr std::size_t kMostBlockRuns = 2048;
constexpr std::size_t kTimesWithoutRuns = 32;

std::string Unit(const std::string& unit) { return unit.empty() ? "1" : ShownUnit(unit); }

std::string OutcomeMeanings() {
  std::string meanings;
  for (const Outcome outcome : kStoredOutcomes) {
    if (!meanings.empty()) meanings += ' ';
    for (const char c : OutcomeName(outcome)) meanings += c == ' ' ? '_' : c;
  }
  return meanings;
}

}  // namespace

struct StoreWriter::Open {
  int ncid = -1;
  std::string temporary;
  bool defined = false;
  std::size_t block_runs = 0;  // runs of a block, and of a chunk
  std::size_t times_chunk = 0;
  std::size_t written = 0;  // runs in the file so far
  int run_dim = -1, time_dim = -1, layer_dim = -1;
  int run_var = -1, time_var = -1, time_s_var = -1, layer_var = -1;
  int status_var = -1, outcome_var = -1, message_var = -1, warnings_var = -1;
  std::vector<int> key_vars;
  std::vector<int> output_vars;
};

StoreWriter::StoreWriter(const Folder& folder, const StoreLayout& layout,
                         const StoreIdentity& identity, const SweptValues& swept)
    : folder_(folder), layout_(layout), identity_(identity), swept_(swept) {}

StoreWriter::~StoreWriter() { Abandon(); }

void StoreWriter::Abandon() noexcept {
  if (!open_) return;
  if (open_->ncid >= 0) nc_abort(open_->ncid);
  std::string ignored;
  folder_.Remove(open_->temporary, ignored);
  open_.reset();
  block_.clear();
}

bool StoreWriter::Failed(int status, std::string_view what, std::string& message) {
  if (status == NC_NOERR) return false;
  message = NetcdfFailure(status, what, shown_);
  Abandon();
  return true;
}

bool StoreWriter::Begin(const std::string& shown, std::int64_t most_runs, std::string& message) {
  Abandon();
  added_ = finished_ = first_row_ = last_row_ = 0;
  shown_ = shown;
  most_runs_ = most_runs;
  open_ = std::make_unique<Open>();
  open_->temporary = TemporaryName(folder_, "store.nc");
  ClearSystemError();
  // NC_NOCLOBBER: the file is made anew (O_EXCL), never through a link.
  const int status = nc_create(folder_.Reachable(open_->temporary).c_str(),
                               NC_NETCDF4 | NC_NOCLOBBER, &open_->ncid);
  if (status != NC_NOERR) {
    open_->ncid = -1;
    message = NetcdfFailure(status, "create", shown_);
    open_.reset();
    return false;
  }
  return true;
}

bool StoreWriter::Add(StoreRun run, std::string& message) {
  if (!open_) return false;
  if (added_ == 0) {
    first_row_ = run.row;
    // The block's runs, so that a block of every variable is about a chunk.
    open_->times_chunk = !layout_.chosen_times.empty() ? layout_.chosen_times.size()
                         : !run.times.empty()          ? run.times.size()
                                                       : kTimesWithoutRuns;
    std::size_t per_run = 8 * open_->times_chunk;
    for (const StoreOutput& output : layout_.outputs) {
      per_run += 4 * open_->times_chunk *
                 (output.per_layer ? static_cast<std::size_t>(std::max(1, layout_.layers)) : 1);
    }
    open_->block_runs = std::clamp<std::size_t>(
        std::min<std::size_t>(kChunkBytes / per_run, static_cast<std::size_t>(most_runs_)), 1,
        kMostBlockRuns);
  }
  ++added_;
  finished_ += run.finished;
  last_row_ = run.row;
  block_.push_back(std::move(run));
  return block_.size() < open_->block_runs || Flush(message);
}

bool StoreWriter::Define(std::string& message) {
  Open& f = *open_;
  const int id = f.ncid;
  const auto text = [&](int var, const char* name, const std::string& value) {
    return nc_put_att_text(id, var, name, value.size(), value.data());
  };
  if (Failed(nc_def_dim(id, "run", NC_UNLIMITED, &f.run_dim), "write", message) ||
      Failed(nc_def_dim(id, "time", NC_UNLIMITED, &f.time_dim), "write", message)) {
    return false;
  }
  const bool layered = std::any_of(layout_.outputs.begin(), layout_.outputs.end(),
                                   [](const StoreOutput& output) { return output.per_layer; });
  if (layered &&
      Failed(nc_def_dim(id, "layer", static_cast<std::size_t>(std::max(1, layout_.layers)),
                        &f.layer_dim),
             "write", message)) {
    return false;
  }
  const std::size_t runs_chunk[] = {f.block_runs};
  const auto run_variable = [&](const char* name, nc_type type, int& var) {
    int status = nc_def_var(id, name, type, 1, &f.run_dim, &var);
    if (status == NC_NOERR) status = nc_def_var_chunking(id, var, NC_CHUNKED, runs_chunk);
    return status;
  };
  int status = run_variable("run", NC_INT, f.run_var);
  if (status == NC_NOERR) status = text(f.run_var, "long_name", "row of the sweep table, from 1");
  if (status == NC_NOERR) {
    const std::size_t times_chunk[] = {f.times_chunk};
    status = nc_def_var(id, "time", layout_.chosen_times.empty() ? NC_INT : NC_DOUBLE, 1,
                        &f.time_dim, &f.time_var);
    if (status == NC_NOERR) status = nc_def_var_chunking(id, f.time_var, NC_CHUNKED, times_chunk);
    if (status == NC_NOERR && !layout_.chosen_times.empty()) {
      status = text(f.time_var, "units", "s");
      if (status == NC_NOERR)
        status = text(f.time_var, "long_name", "simulated time TIME, as chosen");
    } else if (status == NC_NOERR) {
      status = text(f.time_var, "long_name", "print time, counted from 0");
    }
  }
  if (status == NC_NOERR && layout_.chosen_times.empty()) {
    const int dims[] = {f.run_dim, f.time_dim};
    const std::size_t chunk[] = {f.block_runs, f.times_chunk};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    status = nc_def_var(id, "time_s", NC_DOUBLE, 2, dims, &f.time_s_var);
    if (status == NC_NOERR) status = nc_def_var_chunking(id, f.time_s_var, NC_CHUNKED, chunk);
    if (status == NC_NOERR) status = nc_def_var_fill(id, f.time_s_var, 0, &nan);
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
    if (status == NC_NOERR && key.kind != ValueKind::kText)
      status = text(var, "units", Unit(key.unit));
    if (status == NC_NOERR) {
      status =
          text(var, "long_name", key.meaning + " (parameter " + key.key + ", as the row sets it)");
    }
    f.key_vars.push_back(var);
  }
  std::string coordinates = "run";
  for (const StoreKey& key : layout_.keys) coordinates += " " + key.variable;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const StoreOutput& output : layout_.outputs) {
    if (status != NC_NOERR) break;
    const int dims[] = {f.run_dim, f.time_dim, f.layer_dim};
    const std::size_t layers = static_cast<std::size_t>(std::max(1, layout_.layers));
    const std::size_t chunk[] = {f.block_runs, f.times_chunk, layers};
    int var = -1;
    status =
        nc_def_var(id, output.variable.c_str(), NC_FLOAT, output.per_layer ? 3 : 2, dims, &var);
    if (status == NC_NOERR) status = nc_def_var_chunking(id, var, NC_CHUNKED, chunk);
    if (status == NC_NOERR) status = nc_def_var_fill(id, var, 0, &nan);
    if (status == NC_NOERR) {
      const std::size_t bytes = 4 * f.block_runs * f.times_chunk * (output.per_layer ? layers : 1);
      status = nc_set_var_chunk_cache(id, var, bytes + 4096, 7, 1.0F);
    }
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
  if (status == NC_NOERR)
    status = text(f.warnings_var, "long_name", "warnings of the run, one a line");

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
  if (Failed(status, "write", message)) return false;
  if (layered) {
    std::vector<int> layers(static_cast<std::size_t>(std::max(1, layout_.layers)));
    for (std::size_t i = 0; i < layers.size(); ++i) layers[i] = static_cast<int>(i + 1);
    if (Failed(nc_put_var_int(id, f.layer_var, layers.data()), "write", message)) return false;
  }
  if (!layout_.chosen_times.empty()) {
    const std::size_t start[] = {0};
    const std::size_t count[] = {layout_.chosen_times.size()};
    if (Failed(nc_put_vara_double(id, f.time_var, start, count, layout_.chosen_times.data()),
               "write", message)) {
      return false;
    }
  }
  f.defined = true;
  return true;
}

bool StoreWriter::Flush(std::string& message) {
  if (block_.empty()) return true;
  ClearSystemError();
  if (!open_->defined && !Define(message)) return false;
  Open& f = *open_;
  const std::size_t n = block_.size();
  std::size_t times = 0;
  for (const StoreRun& run : block_) times = std::max(times, run.times.size());
  const std::size_t layers = static_cast<std::size_t>(std::max(1, layout_.layers));
  const std::size_t start[] = {f.written, 0, 0};

  std::vector<int> ints(n);
  for (std::size_t i = 0; i < n; ++i) ints[i] = static_cast<int>(block_[i].row);
  const std::size_t count_runs[] = {n};
  if (Failed(nc_put_vara_int(f.ncid, f.run_var, start, count_runs, ints.data()), "write",
             message)) {
    return false;
  }
  for (std::size_t k = 0; k < layout_.keys.size(); ++k) {
    int status = NC_NOERR;
    switch (layout_.keys[k].kind) {
      case ValueKind::kReal: {
        std::vector<double> reals(n);
        for (std::size_t i = 0; i < n; ++i) reals[i] = swept_.real(k, block_[i].row);
        status = nc_put_vara_double(f.ncid, f.key_vars[k], start, count_runs, reals.data());
        break;
      }
      case ValueKind::kInteger:
        for (std::size_t i = 0; i < n; ++i) {
          ints[i] = static_cast<int>(swept_.integer(k, block_[i].row));
        }
        status = nc_put_vara_int(f.ncid, f.key_vars[k], start, count_runs, ints.data());
        break;
      case ValueKind::kText: {
        std::vector<const char*> texts(n);
        for (std::size_t i = 0; i < n; ++i) texts[i] = swept_.text(k, block_[i].row).c_str();
        status = nc_put_vara_string(f.ncid, f.key_vars[k], start, count_runs, texts.data());
        break;
      }
    }
    if (Failed(status, "write", message)) return false;
  }
  for (std::size_t i = 0; i < n; ++i) ints[i] = block_[i].exit_status;
  if (Failed(nc_put_vara_int(f.ncid, f.status_var, start, count_runs, ints.data()), "write",
             message)) {
    return false;
  }
  std::vector<signed char> codes(n);
  for (std::size_t i = 0; i < n; ++i) {
    codes[i] = block_[i].finished ? static_cast<signed char>(block_[i].outcome) : -1;
  }
  if (Failed(nc_put_vara_schar(f.ncid, f.outcome_var, start, count_runs, codes.data()), "write",
             message)) {
    return false;
  }
  // Texts only where there are any: most runs have none, and each text costs
  // the file an object of its own; the others read as empty.
  const std::pair<int, std::string StoreRun::*> texts[] = {{f.message_var, &StoreRun::message},
                                                           {f.warnings_var, &StoreRun::warnings}};
  for (const auto& [var, member] : texts) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& value = block_[i].*member;
      if (value.empty()) continue;
      const std::size_t at[] = {f.written + i};
      const std::size_t one[] = {1};
      const char* pointer = value.c_str();
      if (Failed(nc_put_vara_string(f.ncid, var, at, one, &pointer), "write", message)) {
        return false;
      }
    }
  }
  if (times > 0) {
    const std::size_t count[] = {n, times, layers};
    if (layout_.chosen_times.empty()) {
      std::vector<double> values(n * times, std::numeric_limits<double>::quiet_NaN());
      for (std::size_t i = 0; i < n; ++i) {
        std::copy(block_[i].times.begin(), block_[i].times.end(), values.begin() + i * times);
      }
      if (Failed(nc_put_vara_double(f.ncid, f.time_s_var, start, count, values.data()), "write",
                 message)) {
        return false;
      }
    }
    std::vector<float> values;
    std::vector<std::size_t> offsets(n, 0);  // where each run's output k begins
    for (std::size_t k = 0; k < layout_.outputs.size(); ++k) {
      const std::size_t width = layout_.outputs[k].per_layer ? layers : 1;
      values.assign(n * times * width, std::numeric_limits<float>::quiet_NaN());
      for (std::size_t i = 0; i < n; ++i) {
        const StoreRun& run = block_[i];
        if (run.widths.size() <= k) continue;
        const std::size_t w = static_cast<std::size_t>(run.widths[k]);
        const std::size_t copied = std::min(w, width);
        const float* from = run.values.data() + offsets[i];
        for (std::size_t t = 0; t < run.times.size(); ++t) {
          std::copy(from + t * w, from + t * w + copied, values.begin() + (i * times + t) * width);
        }
        offsets[i] += run.times.size() * w;
      }
      if (Failed(nc_put_vara_float(f.ncid, f.output_vars[k], start, count, values.data()), "write",
                 message)) {
        return false;
      }
    }
  }
  f.written += n;
  block_.clear();
  return true;
}

bool StoreWriter::Finish(const Folder& to, std::string_view name, std::string& message) {
  if (!open_) return false;
  if (!Flush(message)) return false;
  if (!open_->defined) {
    // A file of no runs at all still has its layout.
    open_->times_chunk = std::max<std::size_t>(1, layout_.chosen_times.size());
    open_->block_runs = 1;
    if (!Define(message)) return false;
  }
  Open& f = *open_;
  ClearSystemError();
  if (layout_.chosen_times.empty()) {
    std::size_t times = 0;
    if (Failed(nc_inq_dimlen(f.ncid, f.time_dim, &times), "write", message)) return false;
    if (times > 0) {
      std::vector<int> index(times);
      for (std::size_t t = 0; t < times; ++t) index[t] = static_cast<int>(t);
      const std::size_t start[] = {0};
      const std::size_t count[] = {times};
      if (Failed(nc_put_vara_int(f.ncid, f.time_var, start, count, index.data()), "write",
                 message)) {
        return false;
      }
    }
  }
  // Last of all, the mark that the file was written to its end.
  const std::string complete = finished_ == added_ ? "yes" : "no";
  const long long finished = finished_;
  int status = nc_redef(f.ncid);
  if (status == NC_NOERR) {
    status = nc_put_att_longlong(f.ncid, NC_GLOBAL, "runs_finished", NC_INT64, 1, &finished);
  }
  if (status == NC_NOERR) {
    status = nc_put_att_text(f.ncid, NC_GLOBAL, "complete", complete.size(), complete.data());
  }
  if (status == NC_NOERR) status = nc_enddef(f.ncid);
  if (Failed(status, "write", message)) return false;
  status = nc_close(f.ncid);
  f.ncid = -1;
  if (Failed(status, "write", message)) return false;
  if (!PlaceFile(folder_, f.temporary, to, name, message)) {
    Abandon();
    return false;
  }
  open_.reset();
  return true;
}

}  // namespace quilar::sweep
