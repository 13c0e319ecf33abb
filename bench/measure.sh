# Helpers for bench/run.sh (sourced): timed runs, medians, and the lines of
# the report.

# median: the median of the numbers on standard input.
median() {
  sort -g | awk '{a[NR] = $1} END {
    if (NR == 0) exit 1
    printf "%.6f\n", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# measure NAME PREP CMD...: runs PREP (a shell function, untimed) and then
# CMD through timed_run, $repeats times. Sets NAME_s to the median seconds
# and NAME_kib to the greatest peak resident set. Any failed run ends the
# benchmark: a figure of a run that did not do its work means nothing.
measure() {
  local name=$1 prep=$2 i out times="" peak=0
  shift 2
  for ((i = 0; i < repeats; i++)); do
    "$prep"
    out=$("$timer" "$@") || { echo "bench: $* failed" >&2; exit 1; }
    times+="${out#seconds }"$'\n'
    peak=$(awk -v p="$peak" -v o="$out" 'BEGIN {split(o, f, " "); print (f[4] > p) ? f[4] : p}')
  done
  printf -v "${name}_s" '%s' "$(cut -d' ' -f1 <<<"$times" | grep . | median)"
  printf -v "${name}_kib" '%s' "$peak"
}

# Arithmetic on decimals.
calc() { awk "BEGIN {printf \"%.2f\", $1}"; }
# met VALUE OP LIMIT: "met" or "NOT MET".
met() { awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {
  ok = (op == "<=") ? v <= l : v >= l; print ok ? "met" : "NOT MET" }'; }

# row WHAT SECONDS [TARGET]: a timed line, with its ratio to cp.
row() {
  local ratio
  ratio=$(calc "$2 / $cp_s")
  printf '%-40s %8.4f s %6.2fx cp   %s\n' "$1" "$2" "$ratio" "${3:-}"
}

# Megabytes (10^6 bytes) of a KiB count.
mb() { calc "$1 * 1024 / 1000000"; }

# CPU seconds every process has used so far (all cores), and this shell's
# with its children (into the variable named $1; `times` answers for the
# shell it runs in, so never in a subshell): their difference over a run is
# what others took meanwhile.
busy_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '/^cpu / {print ($2 + $3 + $4 + $7 + $8) / hz}' /proc/stat
}
children_seconds() {
  times >"$work/times"
  printf -v "$1" '%s' "$(awk '{
    split($1, u, "m"); split($2, s, "m")
    t += u[1] * 60 + u[2] + s[1] * 60 + s[2] } END {print t}' "$work/times")"
}
