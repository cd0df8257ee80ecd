#!/usr/bin/env bash
# Builds QUILAR (Release) and installs the program, its tools and the library
# under PREFIX (default ~/.local): quilar and the quilar-* commands in
# PREFIX/bin, the library and its headers, the tools' Python packages, and the
# Python module where pybind11 is installed (it says where).
#
#   scripts/install.sh                 # into ~/.local
#   scripts/install.sh /opt/quilar     # elsewhere
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$HOME/.local}
./scripts/setup.sh tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILAR_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
installed=$(cmake --install build --prefix "$prefix")
echo "installed into $prefix (the commands are in $prefix/bin)"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "add it to your PATH: export PATH=\"$prefix/bin:\$PATH\"" ;;
esac
# Where the Python module went (built where pybind11 is installed), and whether
# Debian's python3 finds it there.
module=$(sed -n 's/^-- The Python module quilar: //p' <<<"$installed")
if [ -n "$module" ]; then
  site=$(dirname "$module")
  if /usr/bin/python3 -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$site"; then
    echo "the Python module quilar is in $module (python3 finds it: import quilar)"
  else
    echo "the Python module quilar is in $module; for python3 to find it:" \
      "export PYTHONPATH=\"$site\${PYTHONPATH:+:\$PYTHONPATH}\""
  fi
  echo "(into a venv instead: pip install --no-build-isolation ./python)"
fi
