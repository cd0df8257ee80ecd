#!/usr/bin/env bash
# Tests QUILAR's page (after web/build.sh):
#
#   1. the stand-ins for what emscripten's C++ library lacks, held natively
#      against the C++ library they stand in for;
#   2. under node, every recorded run through the single-file WebAssembly
#      build, and its CSV against quilar-table's; the model's power function
#      in WebAssembly against the C library's bits, made natively;
#   3. in Debian's chromium, headless: every recorded run through the page's
#      worker, and a user's path through the page (edit, run, charts,
#      downloads, a stop, Cancel, the grid's accuracy), a run under way
#      replaced and cancelled, what the page shows of runs that warn, fail or
#      record one print time, and files of 200,000 lines and of 5 MB of binary
#      bytes, with screenshots kept as artifacts (build-web/artifacts/*.png).
#
#   web/test.sh [BUILD_FOLDER]      # default build-web of the checkout
#
# The comparisons run the native programs: QUILAR, QUILAR_TABLE,
# QUILAR_ACCURACY and QUILAR_POWER_REFERENCE (default build-test/bin/quilar,
# build-test/bin/quilar-table, build-test/bin/quilar-accuracy and
# build-test/tests/power/power_reference).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
export QUILAR_WEB_BUILD="$(realpath -m "${1:-$root/build-web}")"
for program in QUILAR QUILAR_TABLE QUILAR_ACCURACY QUILAR_POWER_REFERENCE; do
  if [ -n "${!program:-}" ]; then export "$program=$(realpath -m "${!program}")"; fi
done

dragonbox=(/usr/include/dragonbox-*)
g++ -std=c++20 -O2 -Wall -Wextra -Werror -I"$root" -I"${dragonbox[0]}" \
  "$here/wasm/tests/library_gaps_test.cpp" -lgtest -lgtest_main -pthread \
  -o "$QUILAR_WEB_BUILD/library_gaps_test"
"$QUILAR_WEB_BUILD/library_gaps_test"

cd "$here"
node --test tests/node/
node --test --test-concurrency=1 tests/browser/
