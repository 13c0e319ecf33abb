# Helpers for bench/run.sh (sourced): timed runs, medians, and the lines of
# the report.

# median: the median of the numbers on standard input.
median() {
  sort -g | awk '{a[NR] = $1} END {
    if (NR == 0) exit 1
    printf "%.6f\n", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# add NAME PREP CMD...: a process timed in every round through timed_run,
# PREP (a shell function that removes what it writes) run before and after
# it, untimed: a removed file's pages are never written back, so no run
# pays for the writing of the one before. add_fn NAME FN: in every round,
# the seconds that the shell function FN prints.
names=()
add() {
  local name=$1
  add_fn "$name" ""
  printf -v "prep_$name" '%s' "$2"
  shift 2
  local -n cmd="cmd_$name"
  cmd=("$@")
}
add_fn() {
  names+=("$1")
  printf -v "fn_$1" '%s' "$2"
  printf -v "times_$1" '%s' ""
  printf -v "$1_kib" '%s' 0
}

# rounds: each measurement once a round, $repeats rounds, so that whatever
# the machine does over the run falls on all of them alike. Sets NAME_s to
# the median seconds and NAME_kib to the greatest peak resident set. Any
# failed run ends the benchmark: a figure of a run that did not do its work
# means nothing.
rounds() {
  local i name out
  for ((i = 0; i < repeats; i++)); do
    for name in "${names[@]}"; do
      local -n fn="fn_$name" prep="prep_$name" cmd="cmd_$name" times="times_$name" \
        peak="${name}_kib"
      if [ -n "$fn" ]; then
        out=$("$fn") || { echo "bench: $fn failed" >&2; exit 1; }
        out="seconds $out peak_kib 0"
      else
        "$prep"
        out=$("$timer" "${cmd[@]}") || { echo "bench: ${cmd[*]} failed" >&2; exit 1; }
        "$prep"
      fi
      set -- $out
      times+="$2"$'\n'
      peak=$(awk -v p="$peak" -v o="$4" 'BEGIN {print (o > p) ? o : p}')
    done
  done
  for name in "${names[@]}"; do
    local -n times="times_$name"
    printf -v "${name}_s" '%s' "$(printf '%s' "$times" | median)"
  done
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
