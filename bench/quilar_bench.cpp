// Kernels of QUILAR on the three copied workloads: the step loop, the result
// file (formatting alone, and the whole write with its fsync and rename) and the
// E15.7 field. Run through bench/run.sh, which adds the whole-process figures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/workload.h"
#include "model/fault_flags.h"
#include "results/result_file.h"
#include "textio/output_fields.h"

namespace quilar::bench {
namespace {

using Clock = std::chrono::steady_clock;

const char* const kWorkloads[] = {"w1_default", "w2_long", "w3_steps"};

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A finished run per workload, made once, for the result-file kernels.
const Workload& FinishedRun(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Workload>> runs;
  auto& run = runs[name];
  if (!run) {
    run = std::make_unique<Workload>();
    StartRun(*run, WorkloadFile(name));
    StepLoop(*run);
  }
  return *run;
}

double Values(const ResultTable& table) {
  return static_cast<double>(ColumnCount(table)) * static_cast<double>(RowCount(table));
}

// The whole step loop of a run, start-up excluded.
void StepLoopPerLayerPass(benchmark::State& bm, const std::string& name) {
  double seconds = 0.0;
  double layer_passes = 0.0;
  std::int32_t passes = 0;
  for (auto _ : bm) {
    Workload run;
    StartRun(run, WorkloadFile(name));
    const auto start = Clock::now();
    StepLoop(run);
    const auto stop = Clock::now();
    bm.SetIterationTime(Seconds(start, stop));
    seconds += Seconds(start, stop);
    layer_passes += LayerPasses(run);
    passes = run.state.clock.ICOUNT;
  }
  bm.counters["passes"] = passes;
  bm.counters["ns_per_layer_pass"] = seconds * 1e9 / layer_passes;
}

// Every line of the result file rendered and handed to /dev/null: the
// formatting and the buffer, without a file system behind them.
void ResultFileFormatPerValue(benchmark::State& bm, const std::string& name) {
  const Workload& run = FinishedRun(name);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  double seconds = 0.0;
  double values = 0.0;
  for (auto _ : bm) {
    int error = 0;
    const auto start = Clock::now();
    const bool ok = WriteResultLines(null, run.state.parameters.FILE, run.table, error);
    const auto stop = Clock::now();
    if (!ok) {
      bm.SkipWithError("the lines could not be written to /dev/null");
      break;
    }
    bm.SetIterationTime(Seconds(start, stop));
    seconds += Seconds(start, stop);
    values += Values(run.table);
  }
  close(null);
  bm.counters["ns_per_value"] = seconds * 1e9 / values;
}

// The whole write as the run does it: temporary file, lines, fsync, rename. The
// file of the previous iteration is removed first, untimed: replacing a file
// costs the file system the freeing of the old one on top (tens of ms for
// w2_long's 126 MB), which is not the writer's work.
void ResultFileWritePerValue(benchmark::State& bm, const std::string& name) {
  const Workload& run = FinishedRun(name);
  char pattern[] = "/tmp/quilar-bench-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  const std::string path = (folder / "result.out").string();
  double seconds = 0.0;
  double values = 0.0;
  for (auto _ : bm) {
    unlink(path.c_str());
    const auto start = Clock::now();
    const WriteOutcome outcome = WriteResultFile(path, run.state.parameters.FILE, run.table);
    const auto stop = Clock::now();
    if (!outcome.ok) {
      bm.SkipWithError("the result file could not be written");
      break;
    }
    bm.SetIterationTime(Seconds(start, stop));
    seconds += Seconds(start, stop);
    values += Values(run.table);
  }
  std::filesystem::remove_all(folder);
  bm.counters["ns_per_value"] = seconds * 1e9 / values;
}

// The E15.7 field alone over the values of w2_long's first rows.
void E15_7PerValue(benchmark::State& bm) {
  const ResultTable& table = FinishedRun("w2_long").table;
  std::vector<float> values;
  for (std::int32_t c = 1; c <= ColumnCount(table); ++c) {
    const float* block = BlockColumn(table, c, 1);
    values.insert(values.end(), block, block + ResultTable::kRowsPerBlock);
  }
  std::vector<char> out(values.size() * 15);
  for (auto _ : bm) {
    char* at = out.data();
    for (float v : values) at = PutE15_7(at, v);
    benchmark::DoNotOptimize(out.data());
  }
  bm.SetItemsProcessed(static_cast<std::int64_t>(bm.iterations() * values.size()));
}

void RegisterAll() {
  for (const char* name : kWorkloads) {
    const std::string w = name;
    benchmark::RegisterBenchmark(("StepLoop/" + w).c_str(), StepLoopPerLayerPass, w)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ResultFileFormat/" + w).c_str(), ResultFileFormatPerValue, w)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ResultFileWrite/" + w).c_str(), ResultFileWritePerValue, w)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("E15_7", E15_7PerValue)->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace quilar::bench

int main(int argc, char** argv) {
  // Every run works in the floating-point environment of a run.
  const quilar::FloatingPointEnvironment environment;
  quilar::bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
