#!/usr/bin/env bash
# The browser stage of ./test.sh (and ./test.sh --browser alone): builds the web module and the
# page with Debian's emscripten into build-web/, then compares the module's outputs under node
# with the native build/lodrin-convert's (tests/web/node_compare.mjs) and opens the page in
# headless Chromium. --build-only builds build-web/lodrin.js (and the page) and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

ensure_packages "${BROWSER_PACKAGES[@]}"

started=$SECONDS
jobs=$(nproc)
source scripts/times.sh
phase() {
  cpu_seconds
  echo "== $1 ($((SECONDS - started)) s, $CPU_SECONDS s CPU)"
}
build="build-web"
# Debian's emscripten runs its JavaScript tools (acorn among them) with the system's node
# modules, wherever node itself comes from.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

phase "web build (emscripten $(em++ --version | head -n 1 | sed 's/.* \([0-9][0-9.]*\) .*/\1/'))"
# emcmake names the command it runs on stderr: the log is shown only when configuring fails.
configure_log=$(mktemp /tmp/lodrin-web-configure.XXXXXX)
trap 'rm -f "$configure_log" "$lodrin_times_file"' EXIT
# -O2: a module within a small factor of the native speed, built in a fraction of -O3's time.
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DLODRIN_WERROR=ON -DLODRIN_UNITY=ON >"$configure_log" 2>&1 || { cat "$configure_log"; exit 1; }
cmake --build "$build" -j "$jobs"
if [ "${1:-}" = "--build-only" ]; then
  cpu_seconds
  echo "web build: $((SECONDS - started)) s, $CPU_SECONDS s CPU"
  exit 0
fi

# The reference for the byte comparisons: the Linux build's converter, built here when the
# normal stage has not built it (configured as that stage configures it).
if [ ! -f build/build.ninja ]; then
  ensure_packages "${BUILD_PACKAGES[@]}"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLODRIN_WERROR=ON -DLODRIN_GUI=OFF >/dev/null
fi
cmake --build build -j "$jobs" --target lodrin-convert >/dev/null

phase "node: the module against build/lodrin-convert"
node tests/web/node_compare.mjs "$build/lodrin.js" build/lodrin-convert

# --- the page in headless Chromium (tests/web/page_test.py) ------------------------------------
if [ -f tests/web/page_test.py ]; then
  phase "Chromium: the page"
  /usr/bin/python3 tests/web/page_test.py "$build/lodrin.html" build/lodrin-convert --screenshot "$build/page.png"
fi
# --- end of the Chromium part -------------------------------------------------------------------

cpu_seconds
echo "Browser stage passed in $((SECONDS - started)) s ($CPU_SECONDS s CPU)."
