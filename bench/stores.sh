#!/usr/bin/env bash
# Micro benchmarks of the point stores (Google Benchmark, libbenchmark-dev): TGCPList filled by
# Add and by LoadFromFile, and the growable array behind the point shape writer.
#   bench/stores.sh [benchmark options, e.g. --benchmark_filter=List --benchmark_repetitions=5]
# Links the libraries of BENCH_BUILD (default build, whose lodrin_gcp target is built first
# unless BENCH_NO_BUILD=1) with the headers of BENCH_SOURCE (default this tree), so that two
# trees can be compared: BENCH_SOURCE=../old BENCH_BUILD=../old/build bench/stores.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_root=${BENCH_SOURCE:-$(dirname "$here")}
build=${BENCH_BUILD:-$source_root/build}
tools=${BENCH_DATA:-$here/data}/tools
mkdir -p "$tools"
[ -f /usr/include/benchmark/benchmark.h ] || { echo "stores: libbenchmark-dev is missing" >&2; exit 2; }
if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$build" --target lodrin_gcp -j 2 >/dev/null
fi
program=$tools/stores-$(echo "$build" | sha256sum | cut -c1-8)
g++ -std=c++20 -O2 -DNDEBUG -Wall -Wextra -I"$source_root" -o "$program" "$here/micro/stores.cpp" \
  "$build/gcp/liblodrin_gcp.a" "$build/support/liblodrin_support.a" "$build/platform/liblodrin_platform.a" \
  -lbenchmark -lpthread
exec "$program" "$@"
