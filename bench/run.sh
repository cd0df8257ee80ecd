#!/usr/bin/env bash
# Builds QUILAR (Release) with its benchmarks and prints, per workload, the
# medians of several runs: passes, ns per layer-pass of the step loop, ns per
# value of the result file (formatting alone, and the whole write), wall time
# and peak resident memory of the whole process; the share of the result
# file's fsync in w1_default's whole process; the throughput of
# quilar-sweep on 20,000 one-day rows with one job and on every core, its own
# cost on 1000 rows and its memory on 100,000; and the library's ensemble on
# 20,000 one-day rows against one quilar process after another, and its peak
# memory on 100,000 rows.
#
#   bench/run.sh                 # 5 repetitions
#   REPS=9 bench/run.sh          # more repetitions
#   FILTER=StepLoop bench/run.sh # only the kernels whose names match
#   QUILAR=/path/quilar bench/run.sh   # whole-process figures of another build
#   SWEEP_ROWS=2000 bench/run.sh # a smaller sweep (0: none)
#   ENSEMBLE_ROWS=2000 bench/run.sh  # a smaller ensemble (0: none)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
reps=${REPS:-5}

# Google Benchmark from Debian's packages.
./scripts/setup.sh bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target quilar quilar_bench measure_process bench_no_fsync \
  quilar-sweep ensemble_throughput >/dev/null

kernels="$build/bench/kernels.json"
"$build/bench/quilar_bench" --benchmark_repetitions="$reps" --benchmark_filter="${FILTER:-.}" \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$kernels" --benchmark_out_format=json >"$build/bench/kernels.txt"
echo "kernel details: $build/bench/kernels.txt"
/usr/bin/python3 bench/whole_process.py "$build/bench/measure_process" "${QUILAR:-$build/bin/quilar}" \
  bench/workloads "$reps" "$kernels" --no-fsync "$build/bench/libbench_no_fsync.so"
if [ "${SWEEP_ROWS:-20000}" -gt 0 ]; then
  /usr/bin/python3 bench/sweep_throughput.py "$build/bench/measure_process" "$build/bin/quilar" \
    "$build/bin/quilar-sweep" examples/potassium/Quifile.dat "${SWEEP_ROWS:-20000}" 3
fi
if [ "${ENSEMBLE_ROWS:-20000}" -gt 0 ]; then
  "$build/bench/ensemble_throughput" "$build/bin/quilar" examples/potassium/Quifile.dat \
    "${ENSEMBLE_ROWS:-20000}" 1000 3
  "$build/bench/ensemble_throughput" --stream examples/potassium/Quifile.dat \
    $((${ENSEMBLE_ROWS:-20000} * 5))
fi
