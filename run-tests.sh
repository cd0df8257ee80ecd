#!/usr/bin/env bash
# Builds QUILAR with warnings as errors and runs every test, twice: as released,
# and under AddressSanitizer and UndefinedBehaviorSanitizer (no recovery); builds
# the page (web/) and tests it under node and in a headless chromium; runs
# the recorded runs in threads under ThreadSanitizer; then fuzzes every fuzz
# target for a short while (FUZZ_SECONDS, default 30). The Python module's
# pytest suite and the R package's testthat suite and check are tests of the
# release build (python_module, r_package, r_package_check): an interpreter
# loads them, and it is not built with the sanitizers, so the sanitizer builds
# leave them out. So do the tests of the machinery that spreads runs out and of
# the results store's format (labels cluster and netcdf): the release tests
# start a one-node SLURM cluster of their own (tests/cluster/slurm_cluster.sh)
# and stop it again. The last line says how many stages and tests passed.
set -euo pipefail
cd "$(dirname "$0")"
started=$SECONDS
# Each stage's time on standard error, for whoever watches the test command.
stage() { echo "run-tests.sh: $1 after $((SECONDS - started)) s" >&2; }

# What each stage passed, from its own report, kept in a log of its output.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
logged() { "$@" 2>&1 | tee "$log"; }
ctest_count() { sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1; }
passed=()

./scripts/setup.sh test
jobs=$(nproc)
stage "set-up done"

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUILAR_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"
logged ctest --test-dir build-test --output-on-failure -j "$jobs"
passed+=("$(ctest_count) release tests")
stage "release build and tests done"

# The page: the core in WebAssembly, the recorded runs through it under node
# and in Debian's chromium, and a user's path through the page (web/).
web/build.sh build-web
logged web/test.sh build-web
passed+=("$(awk '/^# pass / { n += $3 } END { print n }' "$log") page tests")
stage "page built and tested"

# -O1 with line tables only: the sanitizers' reports keep their file and line,
# and the build takes half the time of -O2 -g.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DQUILAR_WERROR=ON -DQUILAR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
# The Python tools' own tests (label python-tool) ran in the release build: the
# sanitizers see none of their code.
logged ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE python-tool
passed+=("$(ctest_count) sanitizer tests")
stage "sanitizer build and tests done"

# Runs side by side in threads, under ThreadSanitizer: only the library, its
# test of the recorded runs in eight threads, the ensemble's tests and the
# warnings' (an ensemble's among them).
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILAR_WERROR=ON \
  -DQUILAR_THREAD_SANITIZE=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target library_tests
logged env TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/library_tests \
  --gtest_filter='RecordedRuns.EightThreadsAtOnceGiveTheSameBytes:Ensemble.*:Warnings.*'
passed+=("$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log") thread-sanitizer tests")
stage "thread sanitizer done"

logged fuzz/run.sh short "${FUZZ_SECONDS:-30}"
passed+=("$(grep -c '^fuzz .* executions' "$log") fuzz targets")
stage "fuzzing done"

summary=$(printf '%s, ' "${passed[@]}")
echo "run-tests.sh: all ${#passed[@]} stages passed in $((SECONDS - started)) s: ${summary%, }"
