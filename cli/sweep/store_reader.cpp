/*
 * Checks a netCDF file against the layout of a sweep once, then serves its runs in blocks. Open
 * verifies the attributes, dimensions and variables, remembers the variable ids and loads all row
 * numbers and exit statuses; Read later uses those ids to fetch just the values of the block. The
 * layout is held by pointer and must outlive the reader. The netCDF library is not thread-safe, so
 * opening, reading and closing hold NetcdfLock(), and the helpers TextAttribute and Failed leave
 * the locking to their callers.
 */
#include "cli/sweep/store_reader.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "cli/sweep/netcdf_access.h"

namespace quilar::sweep {
namespace {

// Accepts character attributes only. One of length zero counts as present with an empty value,
// which matters for "times", where empty stands for every print time.
bool TextAttribute(int ncid, const char* name, std::string& value) {
  std::size_t length = 0;
  nc_type type = NC_NAT;
  if (nc_inq_att(ncid, NC_GLOBAL, name, &type, &length) != NC_NOERR || type != NC_CHAR) {
    return false;
  }
  value.assign(length, '\0');
  return length == 0 || nc_get_att_text(ncid, NC_GLOBAL, name, value.data()) == NC_NOERR;
}

}  // namespace

// Takes the lock itself, so a reader with an open file must not be destroyed by a thread that
// already holds it.
StoreReader::~StoreReader() {
  if (ncid_ < 0) return;
  const std::lock_guard<std::mutex> lock(NetcdfLock());
  nc_close(ncid_);
}

// The source is left with ncid_ -1, so its destructor neither locks nor closes the file that now
// belongs to the new reader.
StoreReader::StoreReader(StoreReader&& other) noexcept
    : ncid_(std::exchange(other.ncid_, -1)),
      shown_(std::move(other.shown_)),
      layout_(other.layout_),
      identity_(std::move(other.identity_)),
      written_to_end_(other.written_to_end_),
      rows_(std::move(other.rows_)),
      exit_statuses_(std::move(other.exit_statuses_)),
      times_(other.times_),
      layers_(other.layers_),
      time_s_var_(other.time_s_var_),
      outcome_var_(other.outcome_var_),
      message_var_(other.message_var_),
      warnings_var_(other.warnings_var_),
      output_vars_(std::move(other.output_vars_)) {}

bool StoreReader::Failed(int status, std::string& message) const {
  if (status == NC_NOERR) return false;
  message = NetcdfFailure(status, "read", shown_);
  return true;
}

std::optional<StoreReader> StoreReader::Open(const Folder& folder, std::string_view name,
                                             const StoreLayout& layout, std::string& message) {
  // Must be declared before the lock below. Locals are destroyed in reverse order, so on an early
  // return the lock is released first and the reader's destructor can take it to close the file;
  // the other way round the thread would wait for itself.
  StoreReader reader;
  reader.shown_ = folder.Shown(name);
  reader.layout_ = &layout;
  if (std::optional<std::string> refused = folder.RefuseLink(name)) {
    message = *refused;
    return std::nullopt;
  }
  const std::lock_guard<std::mutex> lock(NetcdfLock());
  ClearSystemError();
  int status = nc_open(folder.Reachable(name).c_str(), NC_NOWRITE, &reader.ncid_);
  if (status != NC_NOERR) {
    // Without an open file there is nothing for the destructor to close.
    reader.ncid_ = -1;
    message = NetcdfFailure(status, "read the store", reader.shown_);
    return std::nullopt;
  }
  const int id = reader.ncid_;
  const auto not_ours = [&](const std::string& why) {
    message = reader.shown_ + " is no store of quilar-sweep (" + why +
              "); remove it or choose another output folder";
    return std::nullopt;
  };
  StoreIdentity& who = reader.identity_;
  if (!TextAttribute(id, "base_sha256", who.base_sha256) ||
      !TextAttribute(id, "table_sha256", who.table_sha256) ||
      !TextAttribute(id, "kept_outputs", who.keep) || !TextAttribute(id, "times", who.times)) {
    return not_ours("it has no base_sha256, table_sha256, kept_outputs or times");
  }
  // These four only describe the store and take no part in the comparison of identities, so a file
  // that lacks one is still accepted and the field stays empty.
  TextAttribute(id, "base_file", who.base_file);
  TextAttribute(id, "table_file", who.table_file);
  TextAttribute(id, "command_line", who.command_line);
  TextAttribute(id, "created", who.created);
  std::string complete;
  // The presence of the mark is what counts, not its value: a store of an interrupted sweep says
  // "no" and was still written to its end.
  reader.written_to_end_ = TextAttribute(id, "complete", complete);

  int run_dim = -1, time_dim = -1, layer_dim = -1;
  std::size_t runs = 0;
  if (nc_inq_dimid(id, "run", &run_dim) != NC_NOERR ||
      nc_inq_dimid(id, "time", &time_dim) != NC_NOERR) {
    return not_ours("it has no dimensions run and time");
  }
  if (reader.Failed(nc_inq_dimlen(id, run_dim, &runs), message) ||
      reader.Failed(nc_inq_dimlen(id, time_dim, &reader.times_), message)) {
    return std::nullopt;
  }
  // The layer dimension is optional. Without it layers_ stays 0, which RunBytes and Read treat as
  // a width of 1.
  if (nc_inq_dimid(id, "layer", &layer_dim) == NC_NOERR &&
      reader.Failed(nc_inq_dimlen(id, layer_dim, &reader.layers_), message)) {
    return std::nullopt;
  }
  int run_var = -1, status_var = -1;
  if (nc_inq_varid(id, "run", &run_var) != NC_NOERR ||
      nc_inq_varid(id, "exit_status", &status_var) != NC_NOERR ||
      nc_inq_varid(id, "outcome", &reader.outcome_var_) != NC_NOERR ||
      nc_inq_varid(id, "message", &reader.message_var_) != NC_NOERR ||
      nc_inq_varid(id, "warnings", &reader.warnings_var_) != NC_NOERR) {
    return not_ours("it lacks run, exit_status, outcome, message or warnings");
  }
  // With chosen times the layout itself supplies them, so time_s is asked for only when there are
  // none.
  if (layout.chosen_times.empty() && nc_inq_varid(id, "time_s", &reader.time_s_var_) != NC_NOERR) {
    return not_ours("it lacks time_s");
  }
  // Keeps output_vars_ in step with layout.outputs; Read uses the same index for both.
  for (const StoreOutput& output : layout.outputs) {
    int var = -1;
    if (nc_inq_varid(id, output.variable.c_str(), &var) != NC_NOERR) {
      return not_ours("it lacks the output " + output.variable);
    }
    reader.output_vars_.push_back(var);
  }
  std::vector<long long> rows(runs);
  reader.exit_statuses_.resize(runs);
  if (runs > 0 &&
      (reader.Failed(nc_get_var_longlong(id, run_var, rows.data()), message) ||
       reader.Failed(nc_get_var_int(id, status_var, reader.exit_statuses_.data()), message))) {
    return std::nullopt;
  }
  reader.rows_.assign(rows.begin(), rows.end());
  return reader;
}

// Counts 4 bytes for each single-precision value and 8 for each time. With 100 times, one plain
// output and one per-layer output of 20 layers, that is 4 * 2100 + 8 * 100 = 9200 bytes.
// MergeStores sizes its blocks by it.
std::size_t StoreReader::RunBytes() const {
  std::size_t values = 0;
  for (const StoreOutput& output : layout_->outputs) {
    values += times_ * (output.per_layer ? std::max<std::size_t>(1, layers_) : 1);
  }
  return 4 * values + 8 * times_;
}

// The range must lie within rows(), and `outputs` must be empty or have a flag for each output of
// the layout. After a failure `runs` may be partly filled.
bool StoreReader::Read(std::size_t first, std::size_t count, const std::vector<bool>& outputs,
                       std::vector<StoreRun>& runs, std::string& message) const {
  runs.assign(count, StoreRun{});
  if (count == 0) return true;
  const std::lock_guard<std::mutex> lock(NetcdfLock());
  const StoreLayout& layout = *layout_;
  // netCDF reads as many entries as the variable has dimensions, so one array serves variables
  // over run, over run and time, and over run, time and layer.
  const std::size_t start[] = {first, 0, 0};
  const std::size_t count_runs[] = {count};
  for (std::size_t i = 0; i < count; ++i) {
    StoreRun& run = runs[i];
    run.row = rows_[first + i];
    run.exit_status = exit_statuses_[first + i];
    run.finished = run.exit_status >= 0;
  }
  std::vector<signed char> codes(count);
  ClearSystemError();
  if (Failed(nc_get_vara_schar(ncid_, outcome_var_, start, count_runs, codes.data()), message)) {
    return false;
  }
  // A code that matches none of the stored outcomes leaves kNormalEnd, the default, so the outcome
  // means something only when `finished` is set.
  for (std::size_t i = 0; i < count; ++i) {
    for (const Outcome outcome : kStoredOutcomes) {
      if (codes[i] == static_cast<signed char>(outcome)) runs[i].outcome = outcome;
    }
  }
  const std::pair<int, std::string StoreRun::*> texts[] = {{message_var_, &StoreRun::message},
                                                           {warnings_var_, &StoreRun::warnings}};
  std::vector<char*> pointers(count);
  for (const auto& [var, member] : texts) {
    ClearSystemError();
    if (Failed(nc_get_vara_string(ncid_, var, start, count_runs, pointers.data()), message)) {
      return false;
    }
    for (std::size_t i = 0; i < count; ++i) runs[i].*member = pointers[i] ? pointers[i] : "";
    // The library allocated these strings. They are copied into the runs first, then released
    // here.
    nc_free_string(count, pointers.data());
  }
  // Each run's times: the chosen ones, or its print times up to the first
  // that is missing.
  std::vector<std::size_t> times(count, 0);
  if (times_ > 0) {
    const std::size_t count_times[] = {count, times_};
    std::vector<double> values(count * times_);
    if (layout.chosen_times.empty()) {
      if (Failed(nc_get_vara_double(ncid_, time_s_var_, start, count_times, values.data()),
                 message)) {
        return false;
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      StoreRun& run = runs[i];
      if (!layout.chosen_times.empty()) {
        // A run that did not finish, or did not end normally, gets no times and therefore no
        // values below.
        if (run.finished && run.outcome == Outcome::kNormalEnd) run.times = layout.chosen_times;
      } else {
        // Print times of 0, 60, NaN and 120 give two times: the first gap ends the run's series,
        // even if a number follows it.
        for (std::size_t t = 0; t < times_ && std::isfinite(values[i * times_ + t]); ++t) {
          run.times.push_back(values[i * times_ + t]);
        }
      }
      times[i] = run.times.size();
    }
  }
  const std::size_t layers = std::max<std::size_t>(1, layers_);
  std::vector<float> values;
  for (std::size_t k = 0; k < layout.outputs.size(); ++k) {
    const bool wanted = outputs.empty() || outputs[k];
    const std::size_t width = layout.outputs[k].per_layer ? layers : 1;
    if (wanted && times_ > 0) {
      const std::size_t count_values[] = {count, times_, width};
      values.resize(count * times_ * width);
      ClearSystemError();
      if (Failed(nc_get_vara_float(ncid_, output_vars_[k], start, count_values, values.data()),
                 message)) {
        return false;
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      StoreRun& run = runs[i];
      const std::size_t kept = wanted ? times[i] : 0;
      // An entry is added even for an output that was not wanted or has no times, so that
      // widths[k] always belongs to output k.
      run.widths.push_back(kept > 0 ? static_cast<std::int32_t>(width) : 0);
      if (kept == 0) continue;
      // The buffer is spaced by the file's full time dimension, the run by its own times. With 10
      // times in the file and a width of 3, run 2 of the block starts at 60; if it has 4 times, 12
      // values are copied and the other 18 are left out.
      const float* from = values.data() + i * times_ * width;
      run.values.insert(run.values.end(), from, from + kept * width);
    }
  }
  // A run without values of an output keeps none of any (as a run that did
  // not end normally); the writer places its outputs by widths.
  for (StoreRun& run : runs) {
    if (std::all_of(run.widths.begin(), run.widths.end(), [](std::int32_t w) { return w == 0; })) {
      run.times.clear();
    }
  }
  return true;
}

}  // namespace quilar::sweep
