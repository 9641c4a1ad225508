#!/usr/bin/env bash
# Times two builds of lodrin-convert against each other on the benchmark inputs, interleaved run
# by run (A, B, B, A, ...), and checks that both write the same bytes (a .DBF's date aside).
#
#   bench/ab.sh A/lodrin-convert B/lodrin-convert
#
# The inputs are those bench/run.sh generates (run it once at the same scale first).
# Environment: BENCH_SCALE (default 1), BENCH_ROUNDS (default 5), BENCH_DATA (default bench/data).
# Prints, per case and build, the median and least wall time, the median CPU time and peak RSS.
# Exit status 1 when the outputs differ or a run failed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 A-lodrin-convert B-lodrin-convert" >&2; exit 2; }
a=$(realpath "$1")
b=$(realpath "$2")
scale=${BENCH_SCALE:-1}
rounds=${BENCH_ROUNDS:-5}
data=${BENCH_DATA:-$here/data}/scale-$scale
[ -f "$data/complete" ] || { echo "ab: no inputs in $data; run BENCH_SCALE=$scale bench/run.sh first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# run TOOL CASE INPUT: converts INPUT in a fresh folder; appends "case tool wall cpu rss".
run() {
  local tool=$1 case=$2 input=$3 dir=$work/$1-$2
  rm -rf "$dir" && mkdir -p "$dir"
  ln "$data/$input" "$dir/" 2>/dev/null || cp "$data/$input" "$dir/"
  case $input in *.shp) ln "$data/${input%.shp}.shx" "$dir/" 2>/dev/null || cp "$data/${input%.shp}.shx" "$dir/" ;; esac
  local program=$a
  [ "$tool" = B ] && program=$b
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  (cd "$dir" && exec /usr/bin/time -f '%U %S %M' -o .time "$program" -q "$input") || status=1
  t1=${EPOCHREALTIME/[.,]/}
  awk -v c="$case" -v t="$tool" -v a="$t0" -v b="$t1" '{ printf "%s %s %.4f %.2f %d\n", c, t, (b - a) / 1e6, $1 + $2, $3 }' \
    "$dir/.time" >>"$work/results"
  # The outputs, the table's header date (bytes 1 to 3) blanked.
  (cd "$dir" && for f in $(ls | grep -v -e "^$input\$" -e '\.shx$' -e '^\.time$' | sort) *.shx; do
     [ -f "$f" ] || continue
     case $f in *.DBF | *.dbf) { head -c 1 "$f"; printf '\0\0\0'; tail -c +5 "$f"; } | md5sum ;; *) md5sum <"$f" ;; esac
   done) >"$work/$tool-$case.sum"
}

for ((r = 1; r <= rounds; ++r)); do
  for c in shp2gcp-lines:lines.shp shp2gcp-points:points.shp gcp2shp:survey.gcp; do
    # Each run starts with nothing left to write back from the one before (which would count
    # against whichever comes second), and which build goes first alternates.
    if ((r % 2)); then first=A second=B; else first=B second=A; fi
    sync
    run "$first" "${c%%:*}" "${c#*:}"
    sync
    run "$second" "${c%%:*}" "${c#*:}"
    if ! cmp -s "$work/A-${c%%:*}.sum" "$work/B-${c%%:*}.sum"; then
      echo "ab: ${c%%:*}: the outputs of A and B differ" >&2
      status=1
    fi
  done
done

echo "case tool median-wall-s min-wall-s median-cpu-s median-rss-KiB"
python3 - "$work/results" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    case, tool, wall, cpu, rss = line.split()
    rows.setdefault((case, tool), []).append((float(wall), float(cpu), int(rss)))
for (case, tool), runs in sorted(rows.items()):
    median = [round(statistics.median(r[i] for r in runs), 3) for i in range(3)]
    print(case, tool, median[0], round(min(r[0] for r in runs), 3), median[1], int(median[2]))
EOF
exit "$status"
