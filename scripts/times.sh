# cpu_seconds: sets CPU_SECONDS to the processor time (user + system, whole seconds) of the
# children of this shell that have ended, from bash's `times`. Sourced by test.sh and the stage
# scripts, whose stage lines give it beside the wall time: on a machine shared with other builds
# the wall times say more about the others than about the stage. Call it in the shell itself,
# never in $(...): a subshell has no children of its own.
lodrin_times_file=$(mktemp /tmp/lodrin-times.XXXXXX)
cpu_seconds() {
  times >"$lodrin_times_file"
  CPU_SECONDS=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
    printf "%.0f", t }' "$lodrin_times_file")
}
