#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build with warnings as
# errors, a sanitizer build (ASan + UBSan, leak detection on), short fuzz runs when clang is
# present, the Windows stage (scripts/windows-stage.sh: a mingw-w64 cross build whose tests
# and programs run under Wine) and the browser stage (scripts/browser-stage.sh: the WebAssembly
# module under node and the page in headless Chromium). LODRIN_FUZZ_SECONDS sets the length of
# each fuzz run (0 skips them). ./test.sh --windows runs the Windows stage alone, ./test.sh
# --browser the browser stage.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--windows" ]; then
  exec scripts/windows-stage.sh
fi
if [ "${1:-}" = "--browser" ]; then
  exec scripts/browser-stage.sh
fi
source scripts/deps.sh
# Every stage's packages in one install: the Windows stage then finds its own already there.
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}"
started=$SECONDS
# Each stage's line says the wall time so far and the processor time of what has ended so far
# (scripts/times.sh); a background build counts once it has been awaited.
source scripts/times.sh
stage() {
  cpu_seconds
  echo "== $1 ($((SECONDS - started)) s, $CPU_SECONDS s CPU)"
}

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/lodrin-xdg.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
export LSAN_OPTIONS="suppressions=$PWD/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs=$(nproc)

# The package test waits for the web page, which the packages take along: it runs once the web
# build is done (the "packages" stage below), and in the normal build only.
package_test='^CliPackage\.'
# Every build of the script is a unity build (see cmake/LodrinOptions.cmake): each library
# compiles its sources a few at a time.
run_build() {  # DIR CMAKE-ARGS...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DLODRIN_UNITY=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  stage "$dir: built, its tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 -E "$package_test")
}

# The Windows cross build and the web module build run beside the Linux stages at the lowest
# priority: they take only the processor time that their test runs leave idle, and the later
# stages then find them built. Each runs in its own session, so that it can be ended as a group;
# that makes it a scheduling group of its own too (where the system groups sessions), whose
# priority is then lowered as well.
background() {  # LOG COMMAND...: starts COMMAND in the background; its pid is in $!
  local log=$1
  shift
  setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 "$@"' background "$@" \
    >"$log" 2>&1 </dev/null &
}
# Waits for a background build; on failure shows its log and ends the script.
await() {  # PID LOG WHAT
  if ! wait "$1"; then
    cat "$2"
    echo "$3 failed." >&2
    exit 1
  fi
  tail -n 1 "$2"
  rm -f "$2"
}
windows_build_log=$(mktemp /tmp/lodrin-windows-build.XXXXXX)
background "$windows_build_log" scripts/windows-stage.sh --build-only
windows_build=$!
web_build_log=$(mktemp /tmp/lodrin-web-build.XXXXXX)
background "$web_build_log" scripts/browser-stage.sh --build-only
web_build=$!
# A failing stage ends the script: the builds (their own process groups) end with it.
trap 'kill -- -"$windows_build" -"$web_build" 2>/dev/null || true; rm -f "$lodrin_times_file"' EXIT

# Line tables are all the debug information a failing test's backtrace needs, and they compile
# a third faster than full debug information.
optimised=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

stage "normal build"
run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${optimised[@]}" -DLODRIN_WERROR=ON
stage "sanitizer build"
# Unoptimised, with the assertions, and line tables only: all that a sanitizer's report needs
# to name files and lines, at a sixth less build time than full debug information.
run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1" \
  -DLODRIN_WERROR=ON -DLODRIN_SANITIZE=ON

fuzz_seconds=${LODRIN_FUZZ_SECONDS:-8}
if [ "$fuzz_seconds" -gt 0 ] && command -v clang++ >/dev/null; then
  stage "fuzz runs ($fuzz_seconds s each, $jobs at a time)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLODRIN_UNITY=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${optimised[@]}" -DLODRIN_FUZZ=ON -DLODRIN_GUI=OFF -DLODRIN_TESTS=OFF >/dev/null
  # The fuzz programs and the libraries under them; the programs of this build go untested.
  cmake --build build-fuzz -j "$jobs" --target lodrin_fuzzers
  stage "build-fuzz: built, the runs"
  fuzz/run.sh "$fuzz_seconds" build-fuzz
fi
stage "packages (with the web page)"
await "$web_build" "$web_build_log" "The web module build"
(cd build && ctest --output-on-failure --timeout 600 -R "$package_test")
stage "Windows stage"
await "$windows_build" "$windows_build_log" "The Windows cross build"
scripts/windows-stage.sh
stage "browser stage"
scripts/browser-stage.sh
cpu_seconds
echo "All test stages passed in $((SECONDS - started)) s after the installs ($CPU_SECONDS s CPU)."
