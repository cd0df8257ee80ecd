#!/usr/bin/env bash
# Builds QUILAR and its tools and runs the example parameter file in
# out/example/, then says what to try next.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILAR_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target quilar quilar-check quilar-accuracy quilar-table \
  quilar-describe quilar-field quilar-sweep quilar_tables_json
mkdir -p out/example
cp examples/potassium/Quifile.dat out/example/
(cd out/example && ../../build/bin/quilar)
# The same commands as README.md's "What next".
cat <<'NEXT'

result file: out/example/potassium.r

What next (from this folder):

  build/bin/quilar-check out/example/Quifile.dat     # how quilar read the file, line by line
  build/bin/quilar-table out/example/potassium.r --out out/example/potassium.csv
  build/bin/quilar-report out/example/potassium.r --out out/example/report.html
  build/bin/quilar-accuracy out/example/Quifile.dat  # how far its 10 layers are from converged
  build/bin/quilar-describe example > my-run.dat     # a parameter file of your own to start from

The tools are installed with scripts/install.sh (then without build/bin/), and
each says how it is used with --help.
NEXT
