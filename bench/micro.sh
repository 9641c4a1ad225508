#!/usr/bin/env bash
# Micro benchmarks of number formatting and parsing (Google Benchmark, libbenchmark-dev).
#   bench/micro.sh [benchmark options, e.g. --benchmark_filter=Fixed]
# Builds into BENCH_DATA (default bench/data)/tools; includes lodrin's text/NumberText.cpp when it compiles.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
tools=${BENCH_DATA:-$here/data}/tools
mkdir -p "$tools"
[ -f /usr/include/benchmark/benchmark.h ] || { echo "micro: libbenchmark-dev is missing" >&2; exit 2; }
flags=(-std=c++20 -O2 -DNDEBUG -Wall -Wextra -I"$root")
if [ -f "$root/text/NumberText.cpp" ] &&
  g++ "${flags[@]}" -DBENCH_WITH_LODRIN -o "$tools/micro" "$here/micro/number_text.cpp" "$root/text/NumberText.cpp" \
    -lbenchmark -lpthread 2>"$tools/micro.log"; then
  :
else
  echo "micro: lodrin's text/NumberText.cpp not usable (see $tools/micro.log); standard library only" >&2
  g++ "${flags[@]}" -o "$tools/micro" "$here/micro/number_text.cpp" -lbenchmark -lpthread
fi
exec "$tools/micro" "$@"
