#!/bin/sh
# Installs the prepared R package into a library folder with R CMD INSTALL,
# compiling on every core this process may use; the compiler's output goes to
# LOG and is shown only when the installation fails.
#
# Usage: install_package.sh R PACKAGE_DIR LIBRARY_DIR LOG
set -eu
r=$1 package=$2 library=$3 log=$4
mkdir -p "$library"
if ! MAKEFLAGS="-j$(nproc)" "$r" CMD INSTALL --no-test-load --library="$library" "$package" \
  >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
