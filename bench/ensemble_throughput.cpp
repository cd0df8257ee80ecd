// The ensemble's throughput on short runs, against one quilar process after
// another: ROWS one-day rows of the example (IMAX and KM varied, written as a
// sweep table writes them), keeping TOTRT at every print time, on one thread
// and on every core; the rate of the quilar program run ROWS_PROCESS times in
// a row on the same file, measured in the same invocation; and the planning
// (every row's file checked) on its own.
//
//   ensemble_throughput QUILAR EXAMPLE [ROWS] [PROCESS_RUNS] [REPETITIONS]
//   ensemble_throughput --stream EXAMPLE ROWS
//
// With --stream it only runs ROWS rows on every core, in row order, and
// prints its peak resident memory: the memory bound of a long ensemble (the
// rows themselves included).
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quilar/ensemble.h"

extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Row i: IMAX from 1.00e-7 to 9.99e-7 and KM from 0.0100 to 0.0299, as texts.
quilar::Ensemble Rows(const std::string& base, std::size_t rows) {
  quilar::Ensemble ensemble;
  ensemble.base = base;
  ensemble.keep = {"TOTRT"};
  ensemble.rows.reserve(rows);
  char imax[32];
  char km[32];
  for (std::size_t i = 0; i < rows; ++i) {
    std::snprintf(imax, sizeof imax, "%.2fe-7", 1.0 + static_cast<double>(i % 900) * 0.01);
    std::snprintf(km, sizeof km, "%.4f", 0.01 + static_cast<double>(i / 900 % 200) * 0.0001);
    ensemble.rows.push_back({.settings = {}, .texts = {{"IMAX", imax}, {"KM", km}}});
  }
  return ensemble;
}

// Runs per second of the program, one process after another in `folder`,
// standard output to /dev/null, as a script of runs would start them.
double ProcessRate(const std::string& quilar, const std::filesystem::path& folder, int runs) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  char* argv[] = {const_cast<char*>(quilar.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, quilar.c_str(), &actions, nullptr, argv, environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "ensemble_throughput: %s did not run\n", quilar.c_str());
      std::exit(1);
    }
  }
  const double seconds = Seconds(start);
  std::filesystem::current_path(before);
  posix_spawn_file_actions_destroy(&actions);
  return runs / seconds;
}

struct Timing {
  double plan = 0.0;
  double run = 0.0;
  std::size_t values = 0;
};

Timing Ensemble(const quilar::Ensemble& ensemble, unsigned threads) {
  Timing timing;
  const auto start = std::chrono::steady_clock::now();
  const quilar::EnsemblePlan plan = quilar::PlanEnsemble(ensemble, threads);
  timing.plan = Seconds(start);
  if (!plan.ok()) {
    std::fprintf(stderr, "ensemble_throughput: %s\n", plan.refusals().front().text.c_str());
    std::exit(1);
  }
  quilar::EnsembleOptions options;
  options.threads = threads;
  std::size_t values = 0;
  const auto run_start = std::chrono::steady_clock::now();
  const quilar::EnsembleEnd end = quilar::RunEnsemble(
      plan, options, [&](const quilar::EnsembleRun& run) { values += run.values.size(); });
  timing.run = Seconds(run_start);
  if (end.failed != 0 || end.delivered != ensemble.rows.size()) {
    std::fprintf(stderr, "ensemble_throughput: %zu of %zu runs failed\n", end.failed,
                 end.delivered);
    std::exit(1);
  }
  timing.values = values;
  return timing;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Stream(const char* example, std::size_t rows) {
  const auto start = std::chrono::steady_clock::now();
  const Timing timing = Ensemble(Rows(ReadFile(example), rows), 0);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "%zu rows streamed on every core in %.2f s (planning %.2f s), %zu values kept; "
      "peak resident memory %.1f MiB\n",
      rows, Seconds(start), timing.plan, timing.values, usage.ru_maxrss / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--stream") {
    return Stream(argv[2], std::strtoull(argv[3], nullptr, 10));
  }
  if (argc < 3) {
    std::fputs(
        "usage: ensemble_throughput QUILAR EXAMPLE [ROWS] [PROCESS_RUNS] [REPETITIONS]\n"
        "       ensemble_throughput --stream EXAMPLE ROWS\n",
        stderr);
    return 2;
  }
  const std::string quilar = std::filesystem::absolute(argv[1]);
  const std::string base = ReadFile(argv[2]);
  const std::size_t rows = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20000;
  const int process_runs = argc > 4 ? std::atoi(argv[4]) : 2000;
  const int repetitions = argc > 5 ? std::atoi(argv[5]) : 3;
  const unsigned cores = std::max(1U, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)));
  cpu_set_t set;
  CPU_ZERO(&set);
  const unsigned usable =
      sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : cores;

  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("quilar-ensemble-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  { std::ofstream(folder / "Quifile.dat", std::ios::binary) << base; }
  std::vector<double> process;
  for (int r = 0; r < repetitions; ++r)
    process.push_back(ProcessRate(quilar, folder, process_runs));
  std::filesystem::remove_all(folder);
  const double process_rate = Median(process);

  const quilar::Ensemble ensemble = Rows(base, rows);
  std::vector<double> one, all, plan_one, plan_all;
  for (int r = 0; r < repetitions; ++r) {
    const Timing single = Ensemble(ensemble, 1);
    one.push_back(rows / single.run);
    plan_one.push_back(single.plan);
    const Timing wide = Ensemble(ensemble, usable);
    all.push_back(rows / wide.run);
    plan_all.push_back(wide.plan);
  }
  const double rate_one = Median(one);
  const double rate_all = Median(all);
  std::printf(
      "ensemble of %zu one-day rows of the example, TOTRT at every print time "
      "(medians of %d):\n",
      rows, repetitions);
  std::printf("  quilar, one process after another: %.0f runs/s (%.3f ms a run)\n", process_rate,
              1e3 / process_rate);
  std::printf("  1 thread:   %.0f runs/s (%.3f ms a run); planning %.3f s\n", rate_one,
              1e3 / rate_one, Median(plan_one));
  std::printf("  %u threads: %.0f runs/s; planning %.3f s\n", usable, rate_all, Median(plan_all));
  std::printf(
      "  every core: %.2f x cores x the process rate (target 4); 1 -> %u threads: "
      "%.2f x cores (target 0.7)\n",
      rate_all / (usable * process_rate), usable, rate_all / rate_one / usable);
  return 0;
}
