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
source scripts/times.sh
trap 'rm -f "$lodrin_times_file"' EXIT
phase() {
  cpu_seconds
  echo "== $1 ($((SECONDS - started)) s, $CPU_SECONDS s CPU)"
}
build="build-windows"
caption='Convert Shape file to Gcp file'

phase "Windows cross build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DLODRIN_WERROR=ON -DLODRIN_UNITY=ON >/dev/null
cmake --build "$build" -j "$jobs"

# Wine: a prefix of its own inside the build folder, and one wineserver kept running for all the
# test programs, with its standard streams on /dev/null (or ctest would wait for the pipe it
# inherited). A crashing program fails instead of starting the debugger.
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d"
# Without Mono and Gecko, whose installers would ask.
no_installers="mscoree,mshtml=;winedbg.exe=d"
mkdir -p "$WINEPREFIX"

# --build-only: the cross build alone (./test.sh runs it beside the Linux stages), and the Wine
# prefix when there is none yet: making it takes Wine a good part of a minute, which the stage
# itself then saves. Its wineserver has ended when this ends.
if [ "${1:-}" = "--build-only" ]; then
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEDLLOVERRIDES="$no_installers" wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  cpu_seconds
  echo "Windows cross build and Wine prefix: $((SECONDS - started)) s, $CPU_SECONDS s CPU"
  exit 0
fi

# The reference for the byte comparisons: the Linux build's converter, built here when the
# normal stage has not built it (configured as that stage configures it).
if [ ! -f build/build.ninja ]; then
  ensure_packages "${BUILD_PACKAGES[@]}"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLODRIN_WERROR=ON >/dev/null
fi
cmake --build build -j "$jobs" --target lodrin-convert >/dev/null

wineserver -k >/dev/null 2>&1 || true  # one left by an interrupted run
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true; rm -f "$lodrin_times_file"' EXIT
phase "Wine prefix"
# Creates the prefix when the build has not, and every time starts Wine's own services before
# any test does: started by a test program, they would inherit ctest's pipe and hold it open
# until the test times out.
WINEDLLOVERRIDES="$no_installers" wineboot -i </dev/null >/dev/null 2>&1

phase "Windows tests under Wine"
# Each GoogleTest program runs all its tests in one Wine process (see lodrin_add_test) and says
# what each test did in test-results/PROGRAM.xml in its folder of $build/tests.
log="$build/ctest-wine.log"
rm -rf "$build"/tests/*/test-results
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) | tee "$log"
# One line per program with its number of tests, and the totals.
echo "Suites run under Wine:"
/usr/bin/python3 - "$build/tests" "$log" <<'PY'
import pathlib, re, sys
import xml.etree.ElementTree as ET
passed = skipped = 0
for result in sorted(pathlib.Path(sys.argv[1]).glob("*/test-results/*.xml"), key=lambda p: p.name):
    cases = [c for c in ET.parse(result).getroot().iter("testcase") if c.get("status") == "run"]
    skips = sum(1 for c in cases if c.get("result") == "skipped" or c.find("skipped") is not None)
    print(f"  {result.stem}: {len(cases)} tests")
    passed += len(cases) - skips
    skipped += skips
replays = len(re.findall(r"Test +#\d+: fuzz_replay_\S+ \.+ +Passed", pathlib.Path(sys.argv[2]).read_text()))
print(f"  fuzz_replays: {replays} tests")
print(f"{passed + replays} tests passed under Wine ({skipped} skipped themselves: no /dev/full, binding permissions "
      "or symbolic links here)")
PY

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
# Z with its own decimals.
mkdir -p "$smoke/linux/z" "$smoke/windows/z"
convert_both --decimals 7 --decimals-z 2 -o z "${shapes[@]}"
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

# Names in other scripts, as files, as output folders and with --no-clobber: the same outputs
# under the same names, and -n refuses the existing Höhen.gcp on both.
for side in linux windows; do
  (cd "$smoke/$side" && for name in "Straßen Süd" Карта 測量; do
    cp roads.shp "$name.shp" && cp roads.shx "$name.shx" && cp control_points.gcp "$name.gcp" && mkdir "$name"
  done && cp roads.shp Höhen.shp && cp roads.shx Höhen.shx && printf 'ALT\r\n' >Höhen.gcp)
done
convert_both -n "Straßen Süd.shp" Карта.shp 測量.gcp
convert_both -n -o "Straßen Süd" Карта.shp 測量.gcp "Straßen Süd.gcp"
convert_both -o Карта 測量.shp "Straßen Süd.shp" Карта.gcp
convert_both -n -o 測量 "Straßen Süd.gcp" Карта.shp
convert_both -n Höhen.shp
[ "$(cat "$smoke/windows/Höhen.gcp")" = $'ALT\r' ] || fail "lodrin-convert.exe -n Höhen.shp replaced Höhen.gcp"

# Wildcards, as cmd.exe passes them: the README's example in a folder of its own, the same
# outputs and reports (in another order: the shell sorts by bytes, Windows by letters).
for side in linux windows; do
  mkdir -p "$smoke/$side/wild"
  cp "$smoke/inputs"/{roads,levels}.sh[px] "$smoke/inputs/control_points.gcp" "$smoke/$side/wild/"
  cp "$smoke/inputs/roads.shp" "$smoke/$side/wild/Straßen Süd.shp"
  cp "$smoke/inputs/roads.shx" "$smoke/$side/wild/Straßen Süd.shx"
  cp "$smoke/inputs/control_points.gcp" "$smoke/$side/wild/測量.gcp"
done
wild_linux=$(cd "$smoke/linux/wild" && "$linux_convert" -v ./*.shp ./*.gcp none*.gcp 2>&1 | sed 's|\./||g' | sort || true)
wild_windows=$(cd "$smoke/windows/wild" && wine "$windows_convert" -v '*.shp' '*.gcp' 'none*.gcp' 2>&1 | tr -d '\r' | sort || true)
[ "$wild_linux" = "$wild_windows" ] || fail "lodrin-convert.exe -v *.shp *.gcp: $wild_windows; Linux: $wild_linux"
grep -q "^roads.shp -> roads.gcp: 14 points" <<<"$wild_windows" || fail "lodrin-convert.exe -v *.shp *.gcp: $wild_windows"

# Paths of 240 to 300 characters as Windows sees them (Z: and the same folders): the
# temporary names are longer still, and past 260 only the long form of a path reaches a file.
long_dir="long/$(printf 'd%.0s' {1..90})/$(printf 'e%.0s' {1..60})"
long_names=()
for length in 240 270 300; do
  name_length=$((length - ${#smoke} - ${#long_dir} - 16))  # Z:, \windows\, \ and .gcp
  [ "$name_length" -ge 8 ] || fail "the build folder's path is too long for a path of $length characters"
  long_names+=("$long_dir/$(printf 'n%.0s' $(seq 1 "$name_length")).gcp")
done
for side in linux windows; do
  mkdir -p "$smoke/$side/$long_dir"
  for name in "${long_names[@]}"; do cp "$smoke/inputs/control_points.gcp" "$smoke/$side/$name"; done
done
convert_both "${long_names[@]}"
convert_both -n "${long_names[@]}"
# The files of other tools: a GCP file to each of them (with a coordinate system) and each
# back to a GCP file; a GDAL XML list, an older QGIS file, an OpenDroneMap list of two images
# and a CSV file with ';' read; the refusals with the same exit codes; the same -v report.
for side in linux windows; do
  mkdir -p "$smoke/$side/formats/back-"{points,gdal,odm,csv,xml,qgis,list,table}
done
convert_both --to points --prj formats.prj -o formats formats.gcp
convert_both --to gdal --prj formats.prj -o formats formats.gcp
convert_both --to odm --image IMG_0012.JPG --crs "WGS84 UTM 33N" -o formats formats.gcp
convert_both --to csv -o formats formats.gcp
convert_both -o formats/back-points formats/formats.points
convert_both --from gdal -o formats/back-gdal formats/formats.gcps.txt
convert_both --from odm -o formats/back-odm formats/formats.gcp_list.txt
convert_both -o formats/back-csv formats/formats.csv
convert_both -o formats/back-xml scan.vrt
convert_both --to shp --keep-names --z --all-columns -o formats/back-xml scan.vrt
convert_both -o formats/back-qgis qgis_tabs.points
convert_both --from odm --image IMG_0002.JPG -o formats/back-list gcp_list.txt
convert_both -o formats/back-table semicolons.csv
convert_both --to points roads.shp
convert_both gcp_list.txt
convert_both --from odm gcp_list.txt
convert_both --to odm formats.gcp
convert_both --from odm --strict --image IMG_0002.JPG gcp_list.txt
report_linux=$(cd "$smoke/linux" && "$linux_convert" -v --to gdal formats.gcp 2>&1 || true)
report_windows=$(cd "$smoke/windows" && wine "$windows_convert" -v --to gdal formats.gcp 2>&1 | tr -d '\r' || true)
[ "$report_linux" = "$report_windows" ] ||
  fail "lodrin-convert.exe -v --to gdal formats.gcp: $report_windows; Linux: $report_linux"
# A fit: the .points file with the pixel residuals, the report CSV and the world file, and the
# report on stdout (Windows ends its lines with CR LF there), the same as Linux's; a fit that
# fails with the same exit code. The points: a grid mapped with a turn and a scale, a little
# noise, one point 7 m off, one disabled, names that the CSV must quote.
for side in linux windows; do
  awk 'BEGIN {
    for (i = 0; i < 16; i++) {
      p = 100 + 850 * (i % 4) + 13 * int(i / 4); l = 80 + 610 * int(i / 4) + 7 * (i % 4)
      x = 512000 + 0.49 * p + 0.1 * l + 0.01 * ((i * 7) % 11); y = 6123000 + 0.1 * p - 0.49 * l + 0.01 * ((i * 5) % 13)
      if (i == 5) x += 7
      name = (i == 2) ? "A,\"3\"" : "F" i
      printf "%s\t%s\t%.3f\t%.3f\t%.3f\t%.3f\t0\r\n", name, (i == 9) ? "No" : "Yes", p, l, x, y
    } }' >"$smoke/$side/fit.gcp"
  head -n 5 "$smoke/$side/fit.gcp" >"$smoke/$side/fit_few.gcp"
done
convert_both --fit affine --max-residual 1 --to points --report-csv formats/fit.csv --world-file formats/fit.tfw \
  -o formats fit.gcp
convert_both --fit poly2 fit_few.gcp
for args in "-v --fit affine --max-residual 1 --report-only fit.gcp" "--fit helmert --outlier-sd 1.5 --report-only fit.gcp" \
  "--fit projective --max-residual 0.5px --report-only fit.gcp" "--fit poly3 --report-only fit.gcp"; do
  # shellcheck disable=SC2086 # the words of args are the options
  fit_linux=$(cd "$smoke/linux" && "$linux_convert" $args 2>&1 || true)
  # shellcheck disable=SC2086
  fit_windows=$(cd "$smoke/windows" && wine "$windows_convert" $args 2>&1 | tr -d '\r' || true)
  [ "$fit_linux" = "$fit_windows" ] || fail "lodrin-convert.exe $args: its report differs from Linux's"
  grep -q "^RMS error: " <<<"$fit_windows" || fail "lodrin-convert.exe $args: no report: $fit_windows"
done
for name in formats/formats.{points,gcps.txt,gcp_list.txt,csv} formats/back-{points,gdal,odm,csv}/formats.gcp \
  formats/back-xml/scan.{gcp,shp,prj} formats/back-qgis/qgis_tabs.gcp formats/back-list/gcp_list.IMG_0002.gcp \
  formats/back-table/semicolons.gcp roads.points formats/fit.{points,csv,tfw}; do
  [ -f "$smoke/linux/$name" ] || fail "no $name written"
done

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
[ "$usage_linux" = "$(wine "$windows_convert" '/?' | tr -d '\r')" ] || fail "lodrin-convert.exe /? is not --help"
echo "$compared outputs compared"

phase "Outputs held open by another program"
# lodrin_hold_file holds a file as a viewer or a virus scanner does (no FILE_SHARE_DELETE) and
# writes its ready file once it does. Let go within half a second, the output is replaced;
# held for longer, the conversion fails saying so, the old files stay, and nothing of ours is
# left beside them.
held="$smoke/held"
hold_file="$PWD/$build/tests/platform/lodrin_hold_file.exe"
mkdir -p "$held"
cp examples/roads.shp examples/roads.shx examples/control_points.gcp "$held/"
(cd "$held" && wine "$windows_convert" control_points.gcp >/dev/null 2>&1) || fail "lodrin-convert.exe control_points.gcp failed"
cp "$held/control_points.DBF" "$smoke/held.DBF"
hold_then_convert() {  # FILE MILLISECONDS INPUT: the exit code of the conversion and its errors
  rm -f "$smoke/ready"
  (cd "$held" && wine "$hold_file" "$1" "$2" ../ready) &
  local holder=$! rc=0
  for _ in $(seq 1 100); do [ -e "$smoke/ready" ] && break; sleep 0.1; done
  [ -e "$smoke/ready" ] || fail "lodrin_hold_file did not take $1"
  held_errors=$(cd "$held" && wine "$windows_convert" "$3" 2>&1 >/dev/null) || rc=$?
  wait "$holder"
  return "$rc"
}
printf 'old\r\n' >"$held/roads.gcp"
rc=0
hold_then_convert roads.gcp 500 roads.shp || rc=$?
[ "$rc" -eq 0 ] || fail "an output let go after 0.5 s was not replaced (exit $rc): $held_errors"
cmp -s "$held/roads.gcp" "$smoke/linux/roads.gcp" || fail "an output let go after 0.5 s: roads.gcp differs from Linux"
printf 'old\r\n' >"$held/roads.gcp"
rc=0
hold_then_convert roads.gcp 2500 roads.shp || rc=$?
[ "$rc" -eq 1 ] || fail "an output held for 2.5 s: exit $rc, expected 1"
grep -q "in use by another program" <<<"$held_errors" || fail "an output held for 2.5 s: $held_errors"
[ "$(cat "$held/roads.gcp")" = $'old\r' ] || fail "an output held for 2.5 s was changed"
# The table of a set held: the set stays whole, without backups.
printf 'P1\tYes\t1\t2\t3\t4\t5\n' >"$held/control_points.gcp"
rc=0
hold_then_convert control_points.DBF 2500 control_points.gcp || rc=$?
[ "$rc" -eq 1 ] || fail "a set whose table was held for 2.5 s: exit $rc, expected 1"
cmp -s "$held/control_points.DBF" "$smoke/held.DBF" || fail "a set whose table was held: its table changed"
same_output "$smoke/linux/control_points.shp" "$held/control_points.shp" || fail "a set whose table was held: its .shp changed"
left=$(cd "$held" && ls | grep -vxE 'roads\.(shp|shx|gcp)|control_points\.(gcp|shp|shx|DBF)' || true)
[ -z "$left" ] || fail "files left beside outputs held open: $left"
echo "held 0.5 s: replaced; held 2.5 s: $(tr -d '\r' <<<"$held_errors" | head -n 1)"

phase "lodrin.exe under Xvfb"
window="$smoke/window"
mkdir -p "$window"
cp examples/roads.shp examples/roads.shx examples/control_points.gcp "$window/"
printf 'not a shape file' >"$window/broken.shp"
# One X server for all checks. With a file, the program converts it, closes by itself and ends
# with exit code 0; a file it cannot convert is said in a message box (titled Lodrin) first,
# which stays until it is answered. Without one it shows the window with its caption and client
# size (the X window that Wine makes holds the client area and the menu bar), which is closed
# as a user would close it.
cat >"$window/checks.sh" <<EOF
set -u
cd "$window"
# Exit code 1 is a window that could not be made: Wine's first window on a new X server can
# fail to reach it on a loaded machine. That one try is repeated, and said.
for input in roads.shp control_points.gcp; do
  for try in 1 2; do
    rc=0
    timeout 60 wine "$windows_gui" "\$input" >/dev/null 2>&1 || rc=\$?
    [ "\$rc" -ne 1 ] && break
    echo "no window for \$input (try \$try)"
  done
  echo "converted \$input \$rc"
done
wine "$windows_gui" broken.shp >/dev/null 2>&1 &
pid=\$!
box=
for _ in \$(seq 1 120); do
  box=\$(xdotool search --name '^Lodrin\$' 2>/dev/null | head -n 1)
  [ -n "\$box" ] && break
  sleep 0.5
done
if [ -n "\$box" ]; then
  sleep 0.5
  kill -0 \$pid 2>/dev/null && echo "box stays"
  xdotool windowactivate --sync "\$box" key Return 2>/dev/null || xdotool key --window "\$box" Return
  rc=0
  timeout 30 bash -c "while kill -0 \$pid 2>/dev/null; do sleep 0.2; done" || rc=1
  [ "\$rc" -eq 0 ] && echo "box answered" || { wine taskkill /im lodrin.exe >/dev/null 2>&1; echo "box not answered"; }
else
  echo "no box"
  wine taskkill /im lodrin.exe >/dev/null 2>&1
fi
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
grep '^no window for' <<<"$report" || true
for input in roads.shp control_points.gcp; do
  grep -qx "converted $input 0" <<<"$report" || fail "lodrin.exe $input did not end by itself with exit code 0: $report"
done
same_output "$smoke/linux/roads.gcp" "$window/roads.gcp" || fail "lodrin.exe roads.shp: output differs from Linux"
for ext in shp shx DBF; do
  same_output "$smoke/linux/control_points.$ext" "$window/control_points.$ext" ||
    fail "lodrin.exe control_points.gcp: .$ext differs from Linux"
done
grep -qx "box stays" <<<"$report" && grep -qx "box answered" <<<"$report" ||
  fail "lodrin.exe broken.shp showed no message box that stayed until answered: $report"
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
version=$(sed -nE 's/^project\(lodrin VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
zip="$build/lodrin-$version-win64.zip"
contents=$(/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
for name in lodrin.exe lodrin-convert.exe README.txt; do
  grep -q "/$name\$" <<<"$contents" || fail "$zip holds no $name"
done
echo "$zip: $(tr '\n' ' ' <<<"$contents")"
# The web page, when the browser stage has built it, rides along as it is.
if [ -f build-web/lodrin.html ]; then
  /usr/bin/python3 - "$zip" build-web/lodrin.html <<'PY' || fail "$zip holds no lodrin.html equal to build-web/lodrin.html"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
page = [n for n in z.namelist() if n.endswith("/lodrin.html")]
sys.exit(0 if page and z.read(page[0]) == open(sys.argv[2], "rb").read() else 1)
PY
fi
# README.txt: Windows line ends, every option of lodrin-convert, the README's own example.
readme=$(/usr/bin/python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); sys.stdout.buffer.write(z.read(next(n for n in z.namelist() if n.endswith("/README.txt"))))' "$zip")
[ "$(grep -c $'\r$' <<<"$readme")" -eq "$(wc -l <<<"$readme")" ] || fail "README.txt has lines without CR LF"
for option in $(grep -oE -- '--[a-z][a-z-]+' <<<"$usage_linux" | sort -u); do
  grep -q -- "$option" <<<"$readme" || fail "README.txt does not mention $option"
done
grep -q 'lodrin-convert.exe -v \*.shp \*.gcp' <<<"$readme" || fail "README.txt lost its wildcard example"
# Both programs carry their version and the icon in its seven sizes.
for exe in "$windows_gui" "$windows_convert"; do
  /usr/bin/python3 - "$exe" "$version" <<'PY' || fail "${exe##*/}: no version resource $version or no icon of 7 sizes"
import sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2].encode("utf-16-le")
# The icon's group: reserved 0, type 1, 7 images, then 14-byte entries that start with the width.
group = b"\x00\x00\x01\x00\x07\x00"
at = data.find(group)
while at >= 0 and [data[at + 6 + 14 * k] for k in range(7)] != [16, 24, 32, 48, 64, 128, 0]:
    at = data.find(group, at + 1)
sys.exit(0 if "VS_VERSION_INFO".encode("utf-16-le") in data and version in data and at >= 0 else 1)
PY
done

phase "The installer"
cmake --build "$build" --target installer >/dev/null
setup="$build/lodrin-$version-setup.exe"
[ -f "$setup" ] || fail "no installer $setup"
# Installed silently into a folder of the stage's own, a file converted by the installed
# program, uninstalled silently: nothing of it may stay (the uninstaller ends after it has
# handed over to its copy, so its folder is waited for).
install_dir="$WINEPREFIX/drive_c/lodrin-stage"
rm -rf "$install_dir"
wine "$setup" /S '/D=C:\lodrin-stage' >/dev/null 2>&1 || fail "the installer failed"
for name in lodrin.exe lodrin-convert.exe README.txt uninstall.exe; do
  [ -f "$install_dir/$name" ] || fail "the installer put no $name into its folder"
done
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lodrin.lnk"
[ -f "$start_menu" ] || fail "the installer made no Start menu entry"
mkdir -p "$smoke/installed"
cp examples/control_points.gcp "$smoke/installed/"
(cd "$smoke/installed" && wine 'C:\lodrin-stage\lodrin-convert.exe' control_points.gcp >/dev/null 2>&1) ||
  fail "the installed lodrin-convert.exe failed"
for ext in shp shx DBF; do
  same_output "$smoke/linux/control_points.$ext" "$smoke/installed/control_points.$ext" ||
    fail "the installed lodrin-convert.exe: .$ext differs from Linux"
done
open_with=$(wine reg query 'HKLM\Software\Classes\Applications\lodrin.exe\shell\open\command' /ve 2>/dev/null | tr -d '\r')
grep -qF '"C:\lodrin-stage\lodrin.exe" --ask "%1"' <<<"$open_with" || fail "no Open with command with --ask: $open_with"
for ext in gcp shp; do
  wine reg query "HKLM\\Software\\Classes\\.$ext\\OpenWithProgids" /v "Lodrin.$ext" >/dev/null 2>&1 ||
    fail "Lodrin is not under Open with for .$ext"
  default=$(wine reg query "HKLM\\Software\\Classes\\.$ext" /ve 2>/dev/null | tr -d '\r' |
    grep -F 'REG_SZ' | grep -vF '(value not set)' || true)
  [ -z "$default" ] || fail "the installer made a default program for .$ext: $default"
done
wine "$install_dir/uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller failed"
for _ in $(seq 1 100); do [ -e "$install_dir" ] || break; sleep 0.2; done
[ ! -e "$install_dir" ] || fail "the uninstaller left $(ls -A "$install_dir" | tr '\n' ' ')"
[ ! -e "$start_menu" ] || fail "the uninstaller left the Start menu entry"
! wine reg query 'HKLM\Software\Classes\Applications\lodrin.exe' >/dev/null 2>&1 ||
  fail "the uninstaller left the Open with entry"
! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lodrin' >/dev/null 2>&1 ||
  fail "the uninstaller left its entry under Apps"
echo "$setup: $(stat -c %s "$setup") bytes; installed, converted and uninstalled without leftovers"

if [ "$failures" -gt 0 ]; then
  echo "Windows stage: $failures checks failed" >&2
  exit 1
fi
cpu_seconds
echo "Windows stage passed in $((SECONDS - started)) s ($CPU_SECONDS s CPU)."
