#!/usr/bin/env bash
# Builds QUILAR and runs the example parameter file in out/example/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILAR_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target quilar
mkdir -p out/example
cp examples/potassium/Quifile.dat out/example/
cd out/example
../../build/bin/quilar
echo "result file: out/example/potassium.r"
