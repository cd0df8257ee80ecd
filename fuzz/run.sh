#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/, apart from the other builds) and
# fuzzes them.
#
#   fuzz/run.sh short [SECONDS]   every target for SECONDS (default 60), side by
#                                 side; part of ./run-tests.sh
#   fuzz/run.sh long [RUNS]       every target for RUNS executions in all (default
#                                 10 million), spread over the cores
#
# New inputs go to build-fuzz/corpus/TARGET, never into the repository; an input
# that makes a target fail is saved as build-fuzz/artifacts/TARGET-crash-...,
# and the run fails. Keep such an input as fuzz/regressions/TARGET/NAME once it
# is fixed: the ordinary builds replay that folder as a test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-short}
targets=(intake number_text)
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
ignore=$(pwd)/fuzz/coverage_ignore.txt
flags+=" -fsanitize-coverage-ignorelist=$ignore -fsanitize-ignorelist=$ignore"

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILAR_FUZZ=ON -DQUILAR_TESTS=OFF -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

# The folders of inputs of a target: what earlier runs found (where new inputs
# go), the seed corpus and the regression cases.
inputs() {
  local t=$1
  mkdir -p "$root/$build/corpus/$t" "$root/$build/artifacts"
  echo "$root/$build/corpus/$t" "$root/fuzz/corpus/$t"
  [ -d "$root/fuzz/regressions/$t" ] && echo "$root/fuzz/regressions/$t"
  return 0
}

# Sums the executions of the final statistics in the given logs.
executions() {
  grep -h 'stat::number_of_executed_units' "$@" | awk '{n += $2} END {print n + 0}'
}

export UBSAN_OPTIONS=print_stacktrace=1
case "$mode" in
  short)
    seconds=${2:-60}
    pids=()
    for t in "${targets[@]}"; do
      # shellcheck disable=SC2046
      "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
        -dict="fuzz/$t.dict" -artifact_prefix="$build/artifacts/$t-" $(inputs "$t") \
        >"$build/short-$t.log" 2>&1 &
      pids+=($!)
    done
    failed=0
    for i in "${!targets[@]}"; do
      if ! wait "${pids[$i]}"; then
        failed=1
        tail -n 40 "$build/short-${targets[$i]}.log"
      fi
      echo "fuzz ${targets[$i]}: $(executions "$build/short-${targets[$i]}.log") executions" \
        "in ${seconds} s"
    done
    exit "$failed"
    ;;
  long)
    runs=${2:-10000000}
    jobs=${FUZZ_JOBS:-$(nproc)}
    for t in "${targets[@]}"; do
      logs="$build/long-$t"
      rm -rf "$logs" && mkdir -p "$logs"
      start=$(date +%s)
      # libFuzzer writes the log of every job into the working folder.
      # shellcheck disable=SC2046
      (cd "$logs" && "$root/$build/fuzz/fuzz_$t" -jobs="$jobs" -workers="$jobs" \
        -runs=$(((runs + jobs - 1) / jobs)) -print_final_stats=1 -dict="$root/fuzz/$t.dict" \
        -artifact_prefix="$root/$build/artifacts/$t-" $(inputs "$t") >/dev/null 2>&1) || true
      echo "fuzz $t: $(executions "$logs"/fuzz-*.log) executions in $(($(date +%s) - start)) s" \
        "on $jobs workers"
      # A job that fails (a sanitizer report, a check of the target, a leak)
      # says so in its log; the others go on.
      if grep -l -E 'ERROR: |runtime error' "$logs"/fuzz-*.log; then exit 1; fi
    done
    ;;
  *)
    echo "usage: fuzz/run.sh short [SECONDS] | long [RUNS]" >&2
    exit 2
    ;;
esac
