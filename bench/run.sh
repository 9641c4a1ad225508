#!/usr/bin/env bash
# Times both conversions of build/lodrin (command-line mode, no display) against peers doing the
# same work on the same files, interleaved run by run, and checks that the outputs agree.
#
#   bench/run.sh
#
# Environment (all optional):
#   BENCH_SCALE    size factor of the inputs (1 = 2,000,000 line vertices, 1,000,000 points,
#                  1,000,000 GCP lines, 100,000 fitted points; 0.01 for a quick smoke run)
#                                                                                default 1
#   BENCH_ROUNDS   interleaved rounds per case                                    default 5
#   BENCH_DATA     folder for generated inputs (cached per scale), tools, scratch default bench/data
#   BENCH_PEERS    peers to run: any of shapelib ogr2ogr pyshp                   default shapelib ogr2ogr
#                  (pyshp is never the fastest and takes long: GCP -> shape ~8 s or more per run)
#   BENCH_CASES    cases to run: any of startup shp2gcp-lines shp2gcp-points gcp2shp sync points
#                  fit web (startup = lodrin alone on a one-line GCP file: its fixed cost; sync =
#                  lodrin-convert on the GCP file without and with --sync; points =
#                  lodrin-convert from the GCP file to a QGIS .points file and back; fit =
#                  lodrin-convert --fit poly3 --report-only on the first 100,000 points of the
#                  GCP file, with its report of a line per point on stdout; web =
#                  the GCP file to a point set by the web module under node, file in and
#                  outputs out included, against the native lodrin-convert: within 3 times;
#                  module-disk = the same on node's own files, the module's work alone)
#                                                                                default all eight
#   BENCH_WEB_MODULE the web module for the web case (built by
#                  scripts/browser-stage.sh --build-only when missing)    default build-web/lodrin.js
#   BENCH_BUILD    build folder in which lodrin is built (configured if missing)  default build
#   BENCH_LODRIN   the program to time (then nothing is built)                   default BENCH_BUILD/lodrin
#   BENCH_NO_BUILD set to 1 to use the program as it is, without building it
#
# Peers: shapelib = bench/peers/shp_peer.c (SHPReadObject + fprintf "%10.3f"; SHPWriteObject +
# DBFWriteStringAttribute); pyshp = bench/peers/pyshp_peer.py; ogr2ogr = GCP -> shape only, timed
# on a CSV (NAME,X,Y) that the generator writes beside the GCP file: the CSV is prepared, not timed.
#
# Exit status: 0 when every output check passed and every target was met, 1 otherwise.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
scale=${BENCH_SCALE:-1}
rounds=${BENCH_ROUNDS:-5}
data_root=${BENCH_DATA:-$here/data}
peers=${BENCH_PEERS:-shapelib ogr2ogr}
cases=${BENCH_CASES:-startup shp2gcp-lines shp2gcp-points gcp2shp sync points fit web}
build=${BENCH_BUILD:-$root/build}
lodrin=${BENCH_LODRIN:-$build/lodrin}
python=/usr/bin/python3

die() { echo "bench: $*" >&2; exit 2; }
has() { [[ " $1 " == *" $2 "* ]]; }

[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "BENCH_ROUNDS must be a positive whole number"
[[ $scale =~ ^[0-9]*\.?[0-9]+$ ]] || die "BENCH_SCALE must be a positive number"
count() { awk -v s="$scale" -v n="$1" 'BEGIN { c = int(n * s + 0.5); if (c < 1) c = 1; print c }'; }
line_records=$(count 20000)
point_records=$(count 1000000)
gcp_lines=$(count 1000000)
fit_points=$(count 100000)

for tool in /usr/bin/time g++ gcc "$python"; do
  command -v "$tool" >/dev/null || die "$tool is missing (apt-get install time g++ gcc python3)"
done
has "$peers" ogr2ogr && { command -v ogr2ogr >/dev/null || die "ogr2ogr is missing (apt-get install gdal-bin)"; }
"$python" -c 'import shapefile' 2>/dev/null || die "pyshp is missing (apt-get install python3-pyshp)"
[ -f /usr/include/shapefil.h ] || die "shapelib headers are missing (apt-get install libshp-dev)"

# --- the product ------------------------------------------------------------------------------
if [ "${BENCH_NO_BUILD:-0}" != 1 ] && [ -z "${BENCH_LODRIN:-}" ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" --target lodrin lodrin-convert -j 2 >"$build/.bench-build.log" 2>&1 ||
    { tail -n 20 "$build/.bench-build.log" >&2; die "building lodrin failed (log: $build/.bench-build.log)"; }
fi
[ -x "$lodrin" ] || die "$lodrin does not exist; build it or set BENCH_LODRIN"

# --- tools (built here, not by the product's build) --------------------------------------------
tools=$data_root/tools
mkdir -p "$tools"
if [ ! -x "$tools/gen" ] || [ "$here/gen/gen.cpp" -nt "$tools/gen" ]; then
  g++ -std=c++20 -O2 -Wall -Wextra -o "$tools/gen" "$here/gen/gen.cpp"
fi
if [ ! -x "$tools/shp_peer" ] || [ "$here/peers/shp_peer.c" -nt "$tools/shp_peer" ]; then
  gcc -std=c11 -D_GNU_SOURCE -O2 -Wall -Wextra -o "$tools/shp_peer" "$here/peers/shp_peer.c" -lshp
fi

# --- inputs (cached per scale; regenerated when the generator changes) ---------------------------
data=$data_root/scale-$scale
stamp="$(sha256sum "$here/gen/gen.cpp" | cut -c1-16) $line_records $point_records $gcp_lines"
if [ "$(cat "$data/complete" 2>/dev/null)" != "$stamp" ]; then
  echo "Generating inputs in $data ..."
  rm -rf "$data"
  mkdir -p "$data"
  "$tools/gen" "$data" "$line_records" "$point_records" "$gcp_lines"
  echo "$stamp" >"$data/complete"
fi
line_vertices=$((line_records * 100))

# --- one timed run -------------------------------------------------------------------------------
work=$data_root/work
results=$work/results.tsv
if [ -e "$work" ] && [ ! -f "$work/.bench-scratch" ]; then
  die "$work exists but is not a scratch folder of this script; remove it or choose another BENCH_DATA"
fi
rm -rf "$work"
mkdir -p "$work"
touch "$work/.bench-scratch"
: >"$results"

# Puts the input files into a fresh scratch folder (hard links when possible: the tools only read
# them, and every output lands beside them under new names).
stage() {
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  local f
  for f in "$@"; do ln "$data/$f" "$dir/$f" 2>/dev/null || cp "$data/$f" "$dir/$f"; done
}

# run CASE TOOL ROUND UNITS DIR OUTPUT... -- COMMAND...: times COMMAND in DIR; the run counts when
# it exits 0 and every OUTPUT exists. Appends a line to results.tsv and the outputs' checksums to
# DIR/../TOOL.sums.
run() {
  local case=$1 tool=$2 round=$3 units=$4 dir=$5
  shift 5
  local outputs=()
  while [ "$1" != -- ]; do outputs+=("$1"); shift; done
  shift
  local t0 t1 status=0
  # The clock is the shell's own (no process of its own), and the subshell becomes the timed
  # program by exec: what is timed beyond the tool is one fork and the exec of time(1).
  # Every tool runs without a display: command-line mode must not need one.
  t0=${EPOCHREALTIME/[.,]/}
  (cd "$dir" && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM &&
    exec /usr/bin/time -f '%e %M %U %S' -o "$dir/.time" "$@" >"$dir/.log" 2>&1) || status=$?
  t1=${EPOCHREALTIME/[.,]/}
  local rss cpu seconds ok=ok o
  rss=$(tail -n 1 "$dir/.time" 2>/dev/null | awk '{ print $2 }') || rss=0
  cpu=$(tail -n 1 "$dir/.time" 2>/dev/null | awk '{ printf "%.2f", $3 + $4 }') || cpu=0
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e6 }')
  [ "$status" -eq 0 ] || ok="exit-$status"
  for o in "${outputs[@]}"; do
    if [ ! -f "$dir/$o" ]; then ok=no-output; fi
  done
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$case" "$tool" "$round" "$seconds" "${rss:-0}" "$units" "$ok" "${cpu:-0}" \
    >>"$results"
  if [ "$ok" = ok ]; then
    (cd "$dir" && md5sum "${outputs[@]}") | tr '\n' ' ' >>"$dir.sums"
    echo >>"$dir.sums"
  else
    echo "  $tool round $round: $ok; its output:"
    head -n 5 "$dir/.log" | sed 's/^/    /'
  fi
  printf '  %-8s round %d: %ss (cpu %ss) %s\n' "$tool" "$round" "$seconds" "${cpu:-?}" "$ok"
}

failures=0
check() {  # check DESCRIPTION COMMAND...: runs an output check and reports it
  local what=$1
  shift
  if "$@" >"$work/.check" 2>&1; then
    echo "  same: $what"
  else
    echo "  DIFFERENT: $what"
    head -n 8 "$work/.check" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

# Each tool must write the same bytes in every round.
check_rounds() {
  local sums
  for sums in "$work"/*/*.sums; do
    [ -f "$sums" ] || continue
    if [ "$(sort -u "$sums" | wc -l)" -gt 1 ]; then
      echo "  DIFFERENT: outputs of ${sums%.sums} vary between rounds"
      failures=$((failures + 1))
    fi
  done
}

gcp_diff() {  # cmp, and on a difference the two lines
  if ! cmp "$1" "$2"; then
    local line
    line=$(cmp "$1" "$2" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p')
    [ -n "$line" ] && { sed -n "${line}p" "$1" | cat -A; sed -n "${line}p" "$2" | cat -A; }
    return 1
  fi
}

shp_same() {  # identical bytes, or else the same points
  if cmp -s "$1" "$2" && cmp -s "${1%.*}.shx" "${2%.*}.shx"; then return 0; fi
  echo "main or index file bytes differ; comparing the points:"
  "$python" "$here/tools.py" samepoints "$1" "$2"
}

lodrin_note=""
shp2gcp_case() {  # CASE BASE UNITS
  local case=$1 base=$2 units=$3 r
  echo "== $case: $base.shp, $units vertices -> GCP, $rounds rounds"
  cat "$data/$base.shp" "$data/$base.shx" >/dev/null
  for ((r = 1; r <= rounds; r++)); do
    stage "$work/$case/lodrin" "$base.shp" "$base.shx"
    run "$case" lodrin "$r" "$units" "$work/$case/lodrin" "$base.gcp" -- "$lodrin" "$base.shp"
    if has "$peers" shapelib; then
      stage "$work/$case/shapelib" "$base.shp" "$base.shx"
      run "$case" shapelib "$r" "$units" "$work/$case/shapelib" "$base.gcp" -- \
        "$tools/shp_peer" shp2gcp "$base.shp" "$base.gcp"
    fi
    if has "$peers" pyshp; then
      stage "$work/$case/pyshp" "$base.shp" "$base.shx"
      run "$case" pyshp "$r" "$units" "$work/$case/pyshp" "$base.gcp" -- \
        "$python" "$here/peers/pyshp_peer.py" shp2gcp "$base.shp" "$base.gcp"
    fi
  done
  local ref=""
  has "$peers" shapelib && ref=shapelib
  [ -z "$ref" ] && has "$peers" pyshp && ref=pyshp
  [ -n "$ref" ] || return 0
  if [ -f "$work/$case/lodrin/$base.gcp" ]; then
    check "lodrin $base.gcp = $ref $base.gcp" gcp_diff "$work/$case/lodrin/$base.gcp" "$work/$case/$ref/$base.gcp"
  else
    lodrin_note="lodrin wrote no output (does build/lodrin convert yet? its output: $(head -c 300 "$work/$case/lodrin/.log" | tr '\n' ' '))"
    echo "  $lodrin_note"
  fi
  if [ "$ref" = shapelib ] && has "$peers" pyshp; then
    check "pyshp $base.gcp = shapelib $base.gcp" gcp_diff "$work/$case/pyshp/$base.gcp" "$work/$case/shapelib/$base.gcp"
  fi
}

gcp2shp_case() {
  local case=gcp2shp units=$gcp_lines r
  echo "== $case: survey.gcp, $units points -> point shape file set, $rounds rounds"
  cat "$data/survey.gcp" "$data/survey.csv" >/dev/null
  for ((r = 1; r <= rounds; r++)); do
    stage "$work/$case/lodrin" survey.gcp
    run "$case" lodrin "$r" "$units" "$work/$case/lodrin" survey.shp survey.shx survey.DBF -- \
      "$lodrin" survey.gcp
    if has "$peers" shapelib; then
      stage "$work/$case/shapelib" survey.gcp
      run "$case" shapelib "$r" "$units" "$work/$case/shapelib" survey.shp survey.shx survey.dbf -- \
        "$tools/shp_peer" gcp2shp survey.gcp survey.shp
    fi
    if has "$peers" ogr2ogr; then
      stage "$work/$case/ogr2ogr" survey.csv survey.csvt
      run "$case" ogr2ogr "$r" "$units" "$work/$case/ogr2ogr" survey.shp survey.shx survey.dbf -- \
        ogr2ogr -f "ESRI Shapefile" survey.shp survey.csv \
        -oo X_POSSIBLE_NAMES=X -oo Y_POSSIBLE_NAMES=Y -oo KEEP_GEOM_COLUMNS=NO
    fi
    if has "$peers" pyshp; then
      stage "$work/$case/pyshp" survey.gcp
      run "$case" pyshp "$r" "$units" "$work/$case/pyshp" survey.shp survey.shx survey.dbf -- \
        "$python" "$here/peers/pyshp_peer.py" gcp2shp survey.gcp survey.shp
    fi
  done
  local ref="" tool
  for tool in shapelib ogr2ogr pyshp; do
    if has "$peers" $tool; then ref=$tool; break; fi
  done
  [ -n "$ref" ] || return 0
  local refdir=$work/$case/$ref
  if [ -f "$work/$case/lodrin/survey.shp" ]; then
    check "lodrin survey.shp/.shx = $ref's" shp_same "$work/$case/lodrin/survey.shp" "$refdir/survey.shp"
    check "lodrin survey.DBF records = $ref's" \
      "$python" "$here/tools.py" dbfrecords "$work/$case/lodrin/survey.DBF" "$refdir/survey.dbf"
  else
    lodrin_note="lodrin wrote no output (does build/lodrin convert yet? its output: $(head -c 300 "$work/$case/lodrin/.log" | tr '\n' ' '))"
    echo "  $lodrin_note"
  fi
  for tool in ogr2ogr pyshp; do
    [ "$tool" != "$ref" ] && has "$peers" $tool || continue
    check "$tool survey.shp/.shx = $ref's" shp_same "$work/$case/$tool/survey.shp" "$refdir/survey.shp"
    check "$tool survey.dbf records = $ref's" \
      "$python" "$here/tools.py" dbfrecords "$work/$case/$tool/survey.dbf" "$refdir/survey.dbf"
  done
}

# The fixed cost of one lodrin run (process and window toolkit start, one point converted).
startup_case() {
  local r
  echo "== startup: lodrin on a one-line GCP file, $rounds rounds"
  head -n 1 "$data/survey.gcp" >"$data/one.gcp"
  for ((r = 1; r <= rounds; r++)); do
    stage "$work/startup/lodrin" one.gcp
    run startup lodrin "$r" 1 "$work/startup/lodrin" one.shp -- "$lodrin" one.gcp
  done
}

# The cost of lodrin-convert --sync (each output's data flushed to the disk before its rename,
# its folder after it): the GCP case without and with it, interleaved.
sync_case() {
  local r convert units=$gcp_lines
  convert=$(dirname "$lodrin")/lodrin-convert
  [ -x "$convert" ] || { echo "== sync: $convert does not exist; skipped"; return 0; }
  echo "== sync: lodrin-convert survey.gcp, $units points, without and with --sync, $rounds rounds"
  for ((r = 1; r <= rounds; r++)); do
    stage "$work/sync/plain" survey.gcp
    run sync plain "$r" "$units" "$work/sync/plain" survey.shp survey.shx survey.DBF -- "$convert" survey.gcp
    stage "$work/sync/sync" survey.gcp
    run sync sync "$r" "$units" "$work/sync/sync" survey.shp survey.shx survey.DBF -- "$convert" --sync survey.gcp
  done
}

# The GCP file to a QGIS points file (lodrin-convert --to points) and that file back to a GCP
# file, each timed; no peer writes .points files. A .points file holds no names and no Z, so the
# way back must give the original's flags, image coordinates, X and Y (fields 2 to 6).
points_case() {
  local r convert units=$gcp_lines
  convert=$(dirname "$lodrin")/lodrin-convert
  [ -x "$convert" ] || { echo "== points: $convert does not exist; skipped"; return 0; }
  echo "== points: lodrin-convert survey.gcp, $units points -> .points -> .gcp, $rounds rounds"
  cat "$data/survey.gcp" >/dev/null
  for ((r = 1; r <= rounds; r++)); do
    stage "$work/gcp2points/lodrin" survey.gcp
    run gcp2points lodrin "$r" "$units" "$work/gcp2points/lodrin" survey.points -- \
      "$convert" --to points survey.gcp
    rm -rf "$work/points2gcp/lodrin"
    mkdir -p "$work/points2gcp/lodrin"
    if [ -f "$work/gcp2points/lodrin/survey.points" ]; then
      ln "$work/gcp2points/lodrin/survey.points" "$work/points2gcp/lodrin/survey.points" 2>/dev/null ||
        cp "$work/gcp2points/lodrin/survey.points" "$work/points2gcp/lodrin/survey.points"
    fi
    run points2gcp lodrin "$r" "$units" "$work/points2gcp/lodrin" survey.gcp -- "$convert" survey.points
  done
  if [ -f "$work/points2gcp/lodrin/survey.gcp" ]; then
    cut -f 2-6 "$data/survey.gcp" >"$work/points-original.txt"
    cut -f 2-6 "$work/points2gcp/lodrin/survey.gcp" >"$work/points-back.txt"
    check "survey.gcp -> .points -> .gcp: the same flags, image coordinates, X and Y" \
      gcp_diff "$work/points-original.txt" "$work/points-back.txt"
    rm -f "$work/points-original.txt" "$work/points-back.txt"
  else
    failures=$((failures + 1))
    echo "  FAILED: lodrin-convert wrote no survey.gcp from survey.points (its output: $(head -c 300 "$work/points2gcp/lodrin/.log" | tr '\n' ' '))"
  fi
}

# lodrin-convert --fit poly3 --report-only: the whole file read and fitted both ways (image ->
# map and map -> image), the report of a line per point written to stdout (the log); no output
# file. The points' image and map coordinates are unrelated, so the residuals are large: the fit's
# cost does not depend on how well the points fit. No peer fits points; the check is the report's
# first line.
fit_case() {
  local r convert units=$fit_points
  convert=$(dirname "$lodrin")/lodrin-convert
  [ -x "$convert" ] || { echo "== fit: $convert does not exist; skipped"; return 0; }
  head -n "$units" "$data/survey.gcp" >"$data/fit.gcp"
  echo "== fit: lodrin-convert --fit poly3 --report-only fit.gcp, $units points, $rounds rounds"
  for ((r = 1; r <= rounds; r++)); do
    stage "$work/fit/lodrin" fit.gcp
    run fit lodrin "$r" "$units" "$work/fit/lodrin" .log -- "$convert" --fit poly3 --report-only fit.gcp
  done
  local first
  first=$(head -n 1 "$work/fit/lodrin/.log")
  check "fit: the report of every point ($first)" \
    test "$first" = "Fit of fit.gcp: poly3, $units of $units points used"
  check "fit: a line per point and no output file" \
    test "$(grep -c '^S[0-9]* ' "$work/fit/lodrin/.log")" -eq "$units" -a ! -e "$work/fit/lodrin/fit.shp"
}

# The web module under node (as the page's worker runs it: the file read where it is as the
# conversion asks for its bytes, the outputs out) against the native lodrin-convert,
# interleaved: the same outputs, and at most 3 times the native time (tools.py table checks the
# ratio).
web_case() {
  local r convert module units=$gcp_lines
  convert=$(dirname "$lodrin")/lodrin-convert
  module=${BENCH_WEB_MODULE:-$root/build-web/lodrin.js}
  [ -x "$convert" ] || { echo "== web: $convert does not exist; skipped"; return 0; }
  if [ ! -f "$module" ] && [ -z "${BENCH_WEB_MODULE:-}" ]; then
    "$root/scripts/browser-stage.sh" --build-only >"$work/.web-build.log" 2>&1 ||
      { echo "== web: the module did not build (see $work/.web-build.log); skipped"; return 0; }
  fi
  command -v node >/dev/null || { echo "== web: node is missing; skipped"; return 0; }
  echo "== web: survey.gcp, $units points -> point set, web module under node vs native, $rounds rounds"
  for ((r = 1; r <= rounds; r++)); do
    stage "$work/web/native" survey.gcp
    run web native "$r" "$units" "$work/web/native" survey.shp survey.shx survey.DBF -- "$convert" survey.gcp
    # The module's input lies outside its folder: what appears there are its outputs.
    stage "$work/web/module"
    ln -f "$data/survey.gcp" "$work/web/survey.gcp" 2>/dev/null || cp "$data/survey.gcp" "$work/web/survey.gcp"
    run web module "$r" "$units" "$work/web/module" survey.shp survey.shx survey.DBF -- \
      env NODE_PATH=/usr/share/nodejs node "$here/web_run.mjs" "$module" "$work/web/survey.gcp"
    # The module's own work: on node's files, read and written where they are, as native does.
    stage "$work/web/module-disk"
    run web module-disk "$r" "$units" "$work/web/module-disk" survey.shp survey.shx survey.DBF -- \
      env NODE_PATH=/usr/share/nodejs node "$here/web_run.mjs" --disk "$module" "$work/web/survey.gcp"
  done
  echo "  web: the last round's $(grep -h 'conversion call' "$work/web/module/.log" || echo 'conversion call: -') in the module"
  if [ -f "$work/web/module/survey.shp" ]; then
    check "web module survey.shp/.shx = native's" shp_same "$work/web/module/survey.shp" "$work/web/native/survey.shp"
    check "web module survey.DBF = native's (its date aside)" \
      cmp <(tail -c +5 "$work/web/module/survey.DBF") <(tail -c +5 "$work/web/native/survey.DBF")
    check "web module on node's files: survey.shp/.shx = native's" \
      shp_same "$work/web/module-disk/survey.shp" "$work/web/native/survey.shp"
  else
    failures=$((failures + 1))
    echo "  FAILED: the web module wrote no survey.shp (its output: $(head -c 300 "$work/web/module/.log" | tr '\n' ' '))"
  fi
}

echo "lodrin: $lodrin; scale $scale; peers: $peers; inputs: $data"
has "$cases" startup && startup_case
has "$cases" shp2gcp-lines && shp2gcp_case shp2gcp-lines lines "$line_vertices"
has "$cases" shp2gcp-points && shp2gcp_case shp2gcp-points points "$point_records"
has "$cases" gcp2shp && gcp2shp_case
has "$cases" sync && sync_case
has "$cases" points && points_case
has "$cases" fit && fit_case
has "$cases" web && web_case
check_rounds

echo
echo "Median of $rounds interleaved rounds; wall time (cpu = user + system); peak RSS of the whole process"
echo "(/usr/bin/time %M, mapped input included);"
echo "vs best = median / fastest peer's median ($(nproc) cores, $(uname -m), load $(cut -d' ' -f1-3 /proc/loadavg))"
status=0
"$python" "$here/tools.py" table "$results" "$scale" || status=1
[ -z "$lodrin_note" ] || echo "Note: $lodrin_note"
if [ "$failures" -gt 0 ]; then
  echo "$failures output check(s) FAILED"
  status=1
else
  echo "All output checks passed."
fi
echo "Raw results: $results; outputs of the last round under $work"
exit $status
