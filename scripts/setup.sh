#!/usr/bin/env bash
# Installs what a purpose of QUILAR needs, from Debian's packages, and nothing
# more:
#
#   scripts/setup.sh run    build quilar and run it (a compiler, CMake)
#   scripts/setup.sh tools  the companion tools too (quilar-report's matplotlib, the netCDF
#                           library of quilar-sweep's store) and the programs' man pages
#                           (help2man)
#   scripts/setup.sh test   everything the test command builds and runs
#   scripts/setup.sh bench  the benchmarks (Google Benchmark)
#   scripts/setup.sh web    build the page and test it in a browser (web/)
#   scripts/setup.sh python the Python module quilar, its tests and its example (pybind11,
#                           numpy, pandas, pytest, tqdm, matplotlib), its analyses and their
#                           commands quilar-sensitivity and quilar-fit (scipy), and pip's
#                           offline install of it into a venv (venv, pip, setuptools, wheel)
#   scripts/setup.sh r      the R package quilar, its tests and its check (R, Rcpp, testthat,
#                           codetools)
#   scripts/setup.sh cluster runs spread over processes and machines, and their
#                           tests: SLURM (a one-node cluster for the tests: slurmctld,
#                           slurmd, munge), GNU parallel, dask.distributed
#   scripts/setup.sh netcdf the results store's format: libnetcdf for C and C++,
#                           ncdump, and the readers users have (netCDF4-python,
#                           xarray, R's ncdf4)
#
# Several purposes may be given at once. Packages already installed are left
# as they are. For the page (web and test) the page's npm packages are then
# installed into web/node_modules with npm ci, from web/package-lock.json.
set -euo pipefail

run=(g++ cmake make)
# quilar-report draws its charts with matplotlib (/usr/bin/python3); quilar-sweep
# writes its results store with the netCDF library; help2man makes the programs'
# man pages from their --help and --version at build time.
tools=("${run[@]}" python3 python3-matplotlib help2man)
tools_lean=(libnetcdf-dev)
# GoogleTest; the report's test views the page in a headless chromium and reads
# the screenshot with PIL; the sweep's test spreads runs with GNU parallel; the
# fuzz targets are built by clang with its libFuzzer runtime (fuzz/run.sh).
test=("${tools[@]}" libgtest-dev libgmock-dev python3-pil chromium parallel clang libclang-rt-dev)
bench=("${run[@]}" libbenchmark-dev python3)
bench_lean=("${tools_lean[@]}")
# The page: the core compiled by emscripten, with fast_float and Dragonbox
# for what emscripten's C++ library lacks (web/wasm/library_gaps.h); node for
# the page's build and tests, chromium for the browser tests.
web=(emscripten libfast-float-dev libdragonbox-dev nodejs chromium)
test+=("${web[@]}")
# The Python module is built for Debian's python3 by pybind11; its package uses
# numpy and pandas, its progress bar tqdm, its tests pytest, its example
# matplotlib; its sensitivity study takes the scrambled Sobol sequence and its
# fit the trust-region least squares from scipy (quilar-sensitivity writes its
# samples.nc with xarray where the netcdf purpose has installed it); pip builds
# and installs it into a venv offline with Debian's
# setuptools and wheel (pip install --no-build-isolation ./python). The R package is
# built by R CMD INSTALL with Rcpp and tested with testthat; R CMD check looks
# at its R code for possible problems with codetools. These come without the
# packages Debian recommends beside them (for R some six hundred).
python_lean=(python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pandas
             python3-pytest python3-tqdm python3-matplotlib python3-scipy python3-venv
             python3-pip python3-setuptools python3-wheel)
r_lean=(r-base-core r-cran-rcpp r-cran-testthat r-cran-codetools)
# SLURM's daemons and commands (slurm-wlm: slurmctld, slurmd and the client
# commands) with MUNGE, which authenticates them; GNU parallel; dask's
# distributed scheduler for Python's executors.
cluster=(slurm-wlm munge parallel)
cluster_lean=(python3 python3-dask python3-distributed)
# netCDF-4: the C library and its headers, ncdump (netcdf-bin), and the
# readers, without what they recommend (for xarray, a dozen file formats).
netcdf=("${run[@]}")
netcdf_lean=(libnetcdf-dev netcdf-bin python3 python3-netcdf4 python3-xarray r-base-core
             r-cran-ncdf4)
test+=("${cluster[@]}" "${netcdf[@]}")
test_lean=("${python_lean[@]}" "${r_lean[@]}" "${cluster_lean[@]}" "${netcdf_lean[@]}")

packages=()
lean=()
page=0
for purpose in "${@:-test}"; do
  case "$purpose" in
    run) packages+=("${run[@]}") ;;
    tools)
      packages+=("${tools[@]}")
      lean+=("${tools_lean[@]}")
      ;;
    test)
      packages+=("${test[@]}")
      lean+=("${test_lean[@]}")
      page=1
      ;;
    bench)
      packages+=("${bench[@]}")
      lean+=("${bench_lean[@]}")
      ;;
    web)
      packages+=("${web[@]}")
      page=1
      ;;
    python)
      packages+=("${run[@]}")
      lean+=("${python_lean[@]}")
      ;;
    r)
      packages+=("${run[@]}")
      lean+=("${r_lean[@]}")
      ;;
    cluster)
      packages+=("${cluster[@]}")
      lean+=("${cluster_lean[@]}")
      ;;
    netcdf)
      packages+=("${netcdf[@]}")
      lean+=("${netcdf_lean[@]}")
      ;;
    *)
      echo "setup.sh: unknown purpose '$purpose' (run, tools, test, bench, web, python, r," \
        "cluster or netcdf)" >&2
      exit 2
      ;;
  esac
done

# The packages of the list that are not installed.
missing() {
  local p
  for p in "$@"; do
    # A package removed with its configuration left behind is not installed.
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t missing < <(missing "${packages[@]}")
mapfile -t missing_lean < <(missing "${lean[@]}")
if ((${#missing[@]} + ${#missing_lean[@]})); then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  if ((${#missing[@]})); then $SUDO apt-get install -y -qq "${missing[@]}"; fi
  if ((${#missing_lean[@]})); then
    $SUDO apt-get install -y -qq --no-install-recommends "${missing_lean[@]}"
  fi
fi

if ((page)); then
  # Debian's node comes without npm; a node of another origin may bring its own.
  if ! command -v npm >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq npm
  fi
  # The page's npm packages as the lock file pins them; again only when the
  # lock file has changed since. No install scripts: none is needed.
  web_dir="$(cd "$(dirname "$0")/../web" && pwd)"
  if ! cmp -s "$web_dir/package-lock.json" "$web_dir/node_modules/.installed-lock.json"; then
    (cd "$web_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    cp "$web_dir/package-lock.json" "$web_dir/node_modules/.installed-lock.json"
  fi
fi
