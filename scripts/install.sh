#!/usr/bin/env bash
# Builds QUILAR (Release) and installs the program, its tools and the library
# under PREFIX (default ~/.local): quilar and the quilar-* commands in
# PREFIX/bin, the library and its headers, the tools' Python packages.
#
#   scripts/install.sh                 # into ~/.local
#   scripts/install.sh /opt/quilar     # elsewhere
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$HOME/.local}
./scripts/setup.sh tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILAR_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
cmake --install build --prefix "$prefix" >/dev/null
echo "installed into $prefix (the commands are in $prefix/bin)"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "add it to your PATH: export PATH=\"$prefix/bin:\$PATH\"" ;;
esac
