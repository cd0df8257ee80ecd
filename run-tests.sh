#!/usr/bin/env bash
# Builds QUILAR with warnings as errors and runs every test, twice: as released,
# and under AddressSanitizer and UndefinedBehaviorSanitizer (no recovery); then
# fuzzes every fuzz target for a short while (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUILAR_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILAR_WERROR=ON \
  -DQUILAR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

fuzz/run.sh short "${FUZZ_SECONDS:-60}"
