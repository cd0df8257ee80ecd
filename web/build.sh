#!/usr/bin/env bash
# Builds QUILAR's page: the core compiled to WebAssembly by Debian's emscripten
# (build-web/wasm/quilar_web.js, one file with the module inside, which also
# runs under node, and power_check.js, the model's power function alone for
# its test), then the page's folder of plain files (build-web/page),
# which opens from file:// or any static host.
#
#   web/build.sh            # into build-web/ of the checkout
#   web/build.sh FOLDER     # into FOLDER/wasm and FOLDER/page
#
# Needs scripts/setup.sh web (emscripten, node and the page's npm packages).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
out="$(realpath -m "${1:-$root/build-web}")"
jobs=$(($(nproc) < 4 ? $(nproc) : 4))

# Debian's emscripten runs its optimizer with the node found on PATH, which
# may not look in Debian's folder of node modules (acorn) by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

emcmake cmake -S "$here/wasm" -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/wasm" -j "$jobs" --target quilar_web power_check
node "$here/build.mjs" "$out/wasm/quilar_web.js" "$out/page"
