#!/usr/bin/env bash
# Installs what a purpose of QUILAR needs, from Debian's packages, and nothing
# more:
#
#   scripts/setup.sh run    build quilar and run it (a compiler, CMake)
#   scripts/setup.sh tools  the companion tools too (quilar-report's matplotlib)
#   scripts/setup.sh test   everything the test command builds and runs
#   scripts/setup.sh bench  the benchmarks (Google Benchmark)
#
# Several purposes may be given at once. Packages already installed are left
# as they are.
set -euo pipefail

run=(g++ cmake make)
# quilar-report draws its charts with matplotlib (/usr/bin/python3).
tools=("${run[@]}" python3 python3-matplotlib)
# GoogleTest; the report's test views the page in a headless chromium and reads
# the screenshot with PIL; the sweep's test spreads runs with GNU parallel; the
# fuzz targets are built by clang with its libFuzzer runtime (fuzz/run.sh).
test=("${tools[@]}" libgtest-dev libgmock-dev python3-pil chromium parallel clang libclang-rt-dev)
bench=("${run[@]}" libbenchmark-dev python3)

packages=()
for purpose in "${@:-test}"; do
  case "$purpose" in
    run) packages+=("${run[@]}") ;;
    tools) packages+=("${tools[@]}") ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    *)
      echo "setup.sh: unknown purpose '$purpose' (run, tools, test or bench)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  # A package removed with its configuration left behind is not installed.
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
