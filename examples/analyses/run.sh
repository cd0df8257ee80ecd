#!/usr/bin/env bash
# The worked example of quilar-sensitivity and quilar-fit (README.md, "Which
# parameters matter?" and "Does the model fit my data?"), run as printed there
# from the repository's top folder, its results in OUT (default out/analyses).
# quilar-sensitivity and quilar-fit must be on PATH (build/bin, or installed).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mkdir -p "${1:-$top/out/analyses}" && cd "${1:-$top/out/analyses}" && pwd)"
cd "$top"

quilar-sensitivity examples/potassium/Quifile.dat --method oat \
  --vary IMAX=-50%:+100% --vary KM=-50%:+100% --vary CLI=-50%:+100% \
  --vary DL=-50%:+100% --vary UP=-50%:+100% --out "$out/oat"
quilar-sensitivity examples/potassium/Quifile.dat --method sobol --samples 1024 \
  --vary IMAX=-50%:+100% --vary KM=-50%:+100% --vary CLI=-50%:+100% \
  --vary DL=-50%:+100% --vary UP=-50%:+100% --out "$out/sobol"
quilar-fit examples/potassium/Quifile.dat --observed examples/analyses/observations.csv \
  --free IMAX --out "$out/fit"
quilar-fit examples/analyses/wrong-imax.dat --observed examples/analyses/observations.csv \
  --compare --out "$out/compare"
