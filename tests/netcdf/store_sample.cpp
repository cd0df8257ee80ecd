// Writes a netCDF-4 file laid out as a sweep's results store: dimensions run
// and time, a coordinate variable time, a float variable TOTRT(run, time)
// with units and long_name, an int exit_status(run), global attributes for
// provenance, and, set last of all before the file is closed, the global
// attribute complete = "yes". The runs are written one at a time, as runs
// finish, each value run + time / 1000 so that a reader can check every one.
//
//   store_sample FILE RUNS TIMES LAYOUT [--stop-after N]
//
// LAYOUT is how TOTRT lies in the file: contiguous; chunked (chunks of 256
// runs by all times); unlimited (run an unlimited dimension, chunks of 256
// runs); deflate (chunked, compressed at level 1 with the shuffle filter).
// With --stop-after N the program writes N runs, makes the file as complete on
// the disk as the library allows (nc_sync), says "stopped" on standard
// output and waits to be killed: how a writer killed part way leaves the file.
#include <netcdf.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(int status, const char* what) {
  if (status != NC_NOERR) {
    std::fprintf(stderr, "store_sample: %s: %s\n", what, nc_strerror(status));
    std::exit(1);
  }
}

void PutText(int file, int variable, const char* name, std::string_view text) {
  Check(nc_put_att_text(file, variable, name, text.size(), text.data()), name);
}

std::size_t Count(const char* text, bool zero = false) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || (value == 0 && !zero)) {
    std::fprintf(stderr, "store_sample: %s is not a count\n", text);
    std::exit(2);
  }
  return static_cast<std::size_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && !(argc == 7 && std::strcmp(argv[5], "--stop-after") == 0)) {
    std::fprintf(stderr,
                 "usage: store_sample FILE RUNS TIMES "
                 "contiguous|chunked|unlimited|deflate [--stop-after N]\n");
    return 2;
  }
  const char* path = argv[1];
  const std::size_t runs = Count(argv[2]);
  const std::size_t times = Count(argv[3]);
  const std::string layout = argv[4];
  const std::size_t stop_after = argc == 7 ? Count(argv[6], true) : runs + 1;
  if (layout != "contiguous" && layout != "chunked" && layout != "unlimited" &&
      layout != "deflate") {
    std::fprintf(stderr, "store_sample: unknown layout %s\n", layout.c_str());
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();

  int file = 0;
  Check(nc_create(path, NC_CLOBBER | NC_NETCDF4, &file), path);
  int run_dim = 0;
  int time_dim = 0;
  Check(nc_def_dim(file, "run", layout == "unlimited" ? NC_UNLIMITED : runs, &run_dim), "run");
  Check(nc_def_dim(file, "time", times, &time_dim), "time");

  int time_var = 0;
  Check(nc_def_var(file, "time", NC_DOUBLE, 1, &time_dim, &time_var), "time");
  PutText(file, time_var, "units", "d");
  PutText(file, time_var, "long_name", "time since the start of the run");

  const int dims[2] = {run_dim, time_dim};
  int totrt = 0;
  Check(nc_def_var(file, "TOTRT", NC_FLOAT, 2, dims, &totrt), "TOTRT");
  if (layout == "contiguous") {
    Check(nc_def_var_chunking(file, totrt, NC_CONTIGUOUS, nullptr), "contiguous");
  } else {
    const std::size_t chunk[2] = {runs < 256 ? runs : 256, times};
    Check(nc_def_var_chunking(file, totrt, NC_CHUNKED, chunk), "chunks");
  }
  if (layout == "deflate") {
    Check(nc_def_var_deflate(file, totrt, 1, 1, 1), "deflate");
  }
  PutText(file, totrt, "units", "umol/cm");
  PutText(file, totrt, "long_name", "total uptake by the root");

  int status_var = 0;
  Check(nc_def_var(file, "exit_status", NC_INT, 1, &run_dim, &status_var), "exit_status");
  PutText(file, status_var, "long_name", "exit status of the run");

  PutText(file, NC_GLOBAL, "title", "sample sweep store");
  PutText(file, NC_GLOBAL, "source", "store_sample");
  Check(nc_enddef(file), "enddef");

  std::vector<double> time_values(times);
  for (std::size_t t = 0; t < times; ++t) time_values[t] = static_cast<double>(t);
  Check(nc_put_var_double(file, time_var, time_values.data()), "time values");

  const auto stop_when = [&](std::size_t written) {
    if (written != stop_after) return;
    Check(nc_sync(file), "sync");
    std::printf("stopped\n");
    std::fflush(stdout);
    for (;;) pause();
  };
  std::vector<float> row(times);
  for (std::size_t r = 0; r < runs; ++r) {
    stop_when(r);
    for (std::size_t t = 0; t < times; ++t) {
      row[t] = static_cast<float>(static_cast<double>(r) + static_cast<double>(t) / 1000.0);
    }
    const std::size_t start[2] = {r, 0};
    const std::size_t count[2] = {1, times};
    Check(nc_put_vara_float(file, totrt, start, count, row.data()), "TOTRT values");
    const int exit_status = 0;
    Check(nc_put_var1_int(file, status_var, &r, &exit_status), "exit_status values");
  }

  stop_when(runs);
  // Last: the mark that every run is in the file.
  Check(nc_redef(file), "redef");
  PutText(file, NC_GLOBAL, "complete", "yes");
  Check(nc_enddef(file), "enddef");
  Check(nc_close(file), "close");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::fprintf(stderr, "store_sample: %zu runs x %zu times, %s: %.3f s\n", runs, times,
               layout.c_str(), took.count());
  return 0;
}
