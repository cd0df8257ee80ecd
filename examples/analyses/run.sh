#!/usr/bin/env bash
# The worked example of quilar-sensitivity and quilar-fit, run from the
# repository's top folder as README.md prints it ("Which parameters matter?"
# and "Does the model fit my data?"), its results in OUT (default
# out/analyses). quilar-sensitivity and quilar-fit must be on PATH (build/bin,
# or installed).
set -euo pipefail
cd "$(dirname "$0")/../.."
out="${1:-out/analyses}"

# --- as in the README ---
quilar-sensitivity examples/potassium/Quifile.dat --method oat \
  --vary IMAX=-50%:+100% --vary KM=-50%:+100% --vary CLI=-50%:+100% \
  --vary DL=-50%:+100% --vary UP=-50%:+100% --out $out/oat
quilar-sensitivity examples/potassium/Quifile.dat --method sobol --samples 1024 \
  --vary IMAX=-50%:+100% --vary KM=-50%:+100% --vary CLI=-50%:+100% \
  --vary DL=-50%:+100% --vary UP=-50%:+100% --out $out/sobol
quilar-fit examples/potassium/Quifile.dat --observed examples/analyses/observations.csv \
  --free IMAX --out $out/fit
quilar-fit examples/analyses/wrong-imax.dat --observed examples/analyses/observations.csv \
  --compare --out $out/compare
