#!/usr/bin/env bash
# The Windows stage of ./test.sh: cross-builds lodrin.exe, lodrin-convert.exe and the tests with
# mingw-w64 into build-windows/, runs the GoogleTest suites and the fuzz replays under Wine, then
# checks the programs themselves: lodrin-convert.exe writes the same bytes as the Linux build's
# build/lodrin-convert, lodrin.exe converts a file named on its command line and ends, and
# without one shows its window under Xvfb; last, cpack makes the download.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

ensure_packages "${WINDOWS_PACKAGES[@]}"

started=$SECONDS
jobs=$(nproc)
phase() { echo "== $1 ($((SECONDS - started)) s)"; }
build="build-windows"
caption='Convert Shape file to Gcp file'

phase "Windows cross build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DLODRIN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The reference for the byte comparisons: the Linux build's converter, built here when the
# normal stage has not built it (configured as that stage configures it).
if [ ! -f build/build.ninja ]; then
  ensure_packages "${BUILD_PACKAGES[@]}"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLODRIN_WERROR=ON >/dev/null
fi
cmake --build build -j "$jobs" --target lodrin-convert >/dev/null

# Wine: a prefix of its own inside the build folder, and one wineserver kept running for all the
# test programs, with its standard streams on /dev/null (or ctest would wait for the pipe it
# inherited). A crashing program fails instead of starting the debugger.
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d"
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true  # one left by an interrupted run
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
phase "Wine prefix"
# Creates the prefix the first time (without Mono and Gecko, whose installers would ask), and
# every time starts Wine's own services before any test does: started by a test program, they
# would inherit ctest's pipe and hold it open until the discovery of the tests times out.
WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" wineboot -i </dev/null >/dev/null 2>&1

phase "Windows tests under Wine"
log="$build/ctest-wine.log"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300) | tee "$log"
# One line per suite with its number of tests, from ctest's label summary.
echo "Suites run under Wine:"
awk '/^Label Time Summary:/ {on = 1; next} on && NF == 0 {on = 0} on {gsub(/[()]/, ""); print "  " $1 ": " $(NF-1) " tests"}' "$log"
summary=$(grep -E '^[0-9]+% tests passed' "$log")
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
skipped=$(grep -c '(Skipped)$' "$log" || true)
echo "$((total - skipped)) tests passed under Wine ($skipped skipped themselves: no /dev/full, binding permissions or symbolic links here)"

phase "lodrin-convert.exe against build/lodrin-convert"
smoke="$PWD/$build/smoke"
rm -rf "$smoke"
mkdir -p "$smoke/inputs" "$smoke/linux" "$smoke/windows"
cp examples/roads.shp examples/roads.shx examples/levels.shp examples/levels.shx examples/control_points.gcp \
  "$smoke/inputs/"
/usr/bin/python3 tests/cli/write_all_types.py "$smoke/inputs" >/dev/null
/usr/bin/python3 scripts/smoke_inputs.py "$smoke/inputs" 400000
cp "$smoke"/inputs/* "$smoke/linux/"
cp "$smoke"/inputs/* "$smoke/windows/"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Equal bytes; a .DBF's date of last change (bytes 1 to 3) aside.
same_output() {  # LINUX-FILE WINDOWS-FILE
  if [[ $1 == *.DBF ]]; then
    cmp -s <(head -c 1 "$1"; tail -c +5 "$1") <(head -c 1 "$2"; tail -c +5 "$2")
  else
    cmp -s "$1" "$2"
  fi
}
linux_convert="$PWD/build/lodrin-convert"
windows_convert="$PWD/$build/lodrin-convert.exe"
windows_gui="$PWD/$build/lodrin.exe"
# Runs both programs on the same files in their own folders and compares exit codes and outputs.
convert_both() {  # ARGS...
  local linux_rc=0 windows_rc=0
  (cd "$smoke/linux" && "$linux_convert" "$@" >/dev/null 2>&1) || linux_rc=$?
  (cd "$smoke/windows" && wine "$windows_convert" "$@" >/dev/null 2>&1) || windows_rc=$?
  [ "$linux_rc" -eq "$windows_rc" ] || fail "lodrin-convert $*: exit code $windows_rc on Windows, $linux_rc on Linux"
}
shapes=("$smoke"/inputs/*.shp)
shapes=("${shapes[@]##*/}")
gcps=("$smoke"/inputs/*.gcp)
gcps=("${gcps[@]##*/}")
convert_both "${shapes[@]}" "${gcps[@]}"
# The types the window's reader leaves out, and another number of decimals.
mkdir -p "$smoke/linux/all" "$smoke/windows/all"
convert_both --all-types --decimals 6 -o all "${shapes[@]}"
# The large set just written from the large GCP file, back to GCP text.
for side in linux windows; do
  cp "$smoke/linux/gcp_large.shp" "$smoke/$side/shp_large.shp"
  cp "$smoke/linux/gcp_large.shx" "$smoke/$side/shp_large.shx"
done
convert_both shp_large.shp
# Usage errors, a missing file and a file of another type: the same exit codes.
convert_both --to
convert_both missing.shp
convert_both roads.shx
compared=0
while IFS= read -r -d '' file; do
  name=${file#"$smoke/linux/"}
  [ -f "$smoke/inputs/$name" ] && continue
  compared=$((compared + 1))
  if [ ! -f "$smoke/windows/$name" ]; then
    fail "$name: written on Linux only"
  elif ! same_output "$file" "$smoke/windows/$name"; then
    fail "$name: the Windows output differs from the Linux output"
  fi
done < <(find "$smoke/linux" -type f -print0)
extra=$(cd "$smoke/windows" && find . -type f | sed 's|^\./||' | while read -r name; do
  [ -f "$smoke/linux/$name" ] || echo "$name"
done)
[ -z "$extra" ] || fail "written on Windows only: $extra"
[ "$compared" -ge 20 ] || fail "only $compared outputs compared"
usage_linux=$("$linux_convert" --help)
usage_windows=$(wine "$windows_convert" --help | tr -d '\r')
[ "$usage_linux" = "$usage_windows" ] || fail "the --help texts differ"
echo "$compared outputs compared"

phase "lodrin.exe under Xvfb"
window="$smoke/window"
mkdir -p "$window"
cp examples/roads.shp examples/roads.shx examples/control_points.gcp "$window/"
# One X server for all checks. With a file, the program converts it, closes by itself and ends
# with exit code 0. Without one it shows the window with its caption and client size (the X
# window that Wine makes holds the client area and the menu bar), which is closed as a user
# would close it.
cat >"$window/checks.sh" <<EOF
set -u
cd "$window"
for input in roads.shp control_points.gcp; do
  rc=0
  timeout 60 wine "$windows_gui" "\$input" >/dev/null 2>&1 || rc=\$?
  echo "converted \$input \$rc"
done
wine "$windows_gui" >/dev/null 2>&1 &
pid=\$!
id=
for _ in \$(seq 1 120); do
  id=\$(xdotool search --name '^$caption\$' 2>/dev/null | head -n 1)
  [ -n "\$id" ] && break
  sleep 0.5
done
[ -n "\$id" ] || { echo "no window titled '$caption'"; kill \$pid; exit 1; }
echo "window \$(xdotool getwindowname "\$id")"
xwininfo -id "\$id" | awk '/Width:/ {w = \$2} /Height:/ {h = \$2} END {print "size " w " " h}'
wine taskkill /im lodrin.exe >/dev/null 2>&1
rc=0
wait \$pid || rc=\$?
echo "closed \$rc"
EOF
# -noreset: the server would reset whenever the last xdotool poll leaves, dropping a window
# program's connection that arrives meanwhile.
report=$(timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$window/checks.sh" 2>/dev/null || true)
for input in roads.shp control_points.gcp; do
  grep -qx "converted $input 0" <<<"$report" || fail "lodrin.exe $input did not end by itself with exit code 0: $report"
done
same_output "$smoke/linux/roads.gcp" "$window/roads.gcp" || fail "lodrin.exe roads.shp: output differs from Linux"
for ext in shp shx DBF; do
  same_output "$smoke/linux/control_points.$ext" "$window/control_points.$ext" ||
    fail "lodrin.exe control_points.gcp: .$ext differs from Linux"
done
grep -qx "window $caption" <<<"$report" || fail "lodrin.exe shows no window titled '$caption': $report"
read -r _ width height < <(grep '^size ' <<<"$report" || echo "size 0 0")
[ "$width" -eq 349 ] || fail "lodrin.exe: client width $width, expected 349"
if [ "$height" -le 145 ] || [ "$height" -gt $((145 + 40)) ]; then
  fail "lodrin.exe: client height $height, expected 145 plus the menu bar"
fi
grep -qx "closed 0" <<<"$report" || fail "lodrin.exe did not end with exit code 0 when closed: $report"
echo "lodrin.exe FILE converted and ended; window '$caption', client ${width}x${height} with the menu bar"

phase "The download"
(cd "$build" && cpack -G ZIP >/dev/null)
zip="$build/lodrin-$(sed -nE 's/^project\(lodrin VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)-win64.zip"
contents=$(/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
for name in lodrin.exe lodrin-convert.exe README.txt; do
  grep -q "/$name\$" <<<"$contents" || fail "$zip holds no $name"
done
echo "$zip: $(tr '\n' ' ' <<<"$contents")"

if [ "$failures" -gt 0 ]; then
  echo "Windows stage: $failures checks failed" >&2
  exit 1
fi
echo "Windows stage passed in $((SECONDS - started)) s."
