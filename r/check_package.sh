#!/bin/sh
# Checks the R package as its users get it: R CMD build makes the source
# package of the prepared folder, R CMD check checks that (without the PDF
# manual, which needs LaTeX), in WORK_DIR. The check installs the package anew
# from its sources, runs the examples of its help pages and its tests. Any
# ERROR or WARNING fails, and so does any NOTE but the one the package gives
# by design: "GNU make is a SystemRequirements", for src/Makevars adds the
# optimisation and the flags that keep the numbers exact for the objects alone,
# after R's and the user's own flags, with a target-specific variable. The
# check's output is shown on a failure.
#
# Usage: check_package.sh R PACKAGE_DIR WORK_DIR
set -eu
r=$1 package=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
work=$(pwd)
if ! "$r" CMD build --no-build-vignettes --no-manual "$package" >build.log 2>&1; then
  cat build.log >&2
  exit 1
fi
# The check looks up the package's dependencies in a repository: an empty one
# of its own here, for Debian's site profile names CRAN's, which nothing at
# test time may reach.
mkdir -p repository/src/contrib
: >repository/src/contrib/PACKAGES
echo "options(repos = c(none = 'file://$work/repository'))" >profile.R
status=0
R_PROFILE="$work/profile.R" MAKEFLAGS="-j$(nproc)" \
  "$r" CMD check --no-manual quilar_*.tar.gz >check.log 2>&1 || status=$?
log=quilar.Rcheck/00check.log
known='^\* checking for GNU extensions in Makefiles \.\.\. NOTE$'
unexpected=$(grep -E '\.\.\. ?(NOTE|WARNING|ERROR)' "$log" | grep -v "$known" || true)
if [ "$status" -ne 0 ] || [ -n "$unexpected" ] || ! grep -Eq '^Status: (OK|1 NOTE)$' "$log"; then
  cat check.log >&2
  exit 1
fi
grep -E '\.\.\. ?NOTE|^Status' "$log"
