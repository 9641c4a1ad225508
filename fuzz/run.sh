#!/usr/bin/env bash
# Runs the libFuzzer targets one after another: fuzz/run.sh SECONDS [BUILD_DIR]
# BUILD_DIR must be configured with clang and -DLODRIN_FUZZ=ON (./test.sh does that in
# build-fuzz). Each target runs for SECONDS, or until FUZZ_RUNS executions when that is set
# (whichever comes first); FUZZ_TARGETS="shape gcp" limits the run to those targets. The
# corpus each run grows is kept in BUILD_DIR/fuzz-corpus/<target>, so later runs start from
# it. New crashers land in BUILD_DIR/fuzz-findings/; the script fails when any appears.
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [BUILD_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${2:-$here/../build-fuzz}" && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"
# Defaults that make the file-based targets faster without changing what is detected (values
# already in ASAN_OPTIONS win): no allocation stacks (a report still shows the faulting
# access; replay a finding with malloc_context_size=30 to see where its block came from), and
# the shadow of a large block cleared by writing it rather than by remapping it, which costs
# a page-table change and a TLB flush for every large block the code under test allocates.
export ASAN_OPTIONS="malloc_context_size=0:clear_shadow_mmap_threshold=1099511627776${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
runs=()
[ -n "${FUZZ_RUNS:-}" ] && runs=(-runs="$FUZZ_RUNS")
# One target per core at a time (FUZZ_JOBS overrides): each still runs for SECONDS, and the
# results are printed in the targets' order once all have ended.
jobs=${FUZZ_JOBS:-$(nproc)}
run_target() {  # BIN NAME: prints the run's one-line result
  local bin=$1 name=$2
  local corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  local extra=()
  [ -f "$here/$name/$name.dict" ] && extra+=(-dict="$here/$name/$name.dict")
  local log="$build/fuzz-$name.log"
  local start
  start=$(date +%s)
  if "$bin" -max_total_time="$seconds" "${runs[@]}" -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "${extra[@]}" "$corpus" "$here/$name/seeds" >"$log" 2>&1; then
    local execs
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz $name: $execs executions in $(( $(date +%s) - start ))s, no finding"
  else
    echo "fuzz $name: FINDING (see $log and $findings)"
    tail -n 40 "$log"
  fi
}
names=()
for bin in "$build"/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin" _fuzz)
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$bin" "$name" >"$build/fuzz-$name.result" 2>&1 &
  names+=("$name")
done
wait
status=0
for name in "${names[@]}"; do
  cat "$build/fuzz-$name.result"
  grep -q '^fuzz .*: FINDING' "$build/fuzz-$name.result" && status=1
done
exit $status
