#!/usr/bin/env bash
# Installs what building and testing QUILAR needs, from Debian's packages.
set -euo pipefail
packages=(g++ cmake make libgtest-dev python3)
# quilar-report draws its charts with matplotlib; its test views the report in
# a headless chromium and reads the screenshot with PIL. quilar-sweep's test
# spreads the runs with GNU parallel.
packages+=(python3-matplotlib python3-pil chromium parallel)
# The fuzz targets are built by clang with its libFuzzer runtime (fuzz/run.sh).
packages+=(clang libclang-rt-dev)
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
