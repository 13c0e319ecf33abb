#!/usr/bin/env bash
# Bounded fuzzing: builds the libFuzzer targets with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs each from a copy of its
# seed corpus. VQRVFY_FUZZ_SECONDS (default 300) is the budget for all the
# targets together, split evenly among them, so that a CI run stays bounded
# however many targets there are; VQRVFY_FUZZ_JOBS (default 2) of them run
# at a time.
#
#   bash scripts/fuzz.sh [TARGET...]    default: every fuzz/TARGET_fuzz.cc
#
# Prints the fuzzer's summary lines only; the whole output of each run stays
# in build-fuzz/logs/TARGET.log and any failing input in
# build-fuzz/artifacts/TARGET/. A target fails when its fuzzer ends with a
# status other than 0, leaves a crash-, leak-, timeout- or oom- file, or
# never reports that it finished. Ends with "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${VQRVFY_FUZZ_SECONDS:-300}
if ! [[ $budget =~ ^[0-9]+$ ]] || [ "$budget" -eq 0 ]; then
  echo "fuzz: VQRVFY_FUZZ_SECONDS must be a whole number of seconds above 0, not '$budget'" >&2
  exit 2
fi
# VQRVFY_FUZZ_JOBS targets at a time (default 2, the machine's cores): each
# still gets its whole share, in less time on the clock.
jobs_max=${VQRVFY_FUZZ_JOBS:-2}
if ! [[ $jobs_max =~ ^[0-9]+$ ]] || [ "$jobs_max" -eq 0 ]; then
  echo "fuzz: VQRVFY_FUZZ_JOBS must be a whole number above 0, not '$jobs_max'" >&2
  exit 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cc; do
    name=${source#fuzz/}
    targets+=("${name%_fuzz.cc}")
  done
fi
for target in "${targets[@]}"; do
  if [ ! -f "fuzz/${target}_fuzz.cc" ] || [ ! -d "fuzz/corpus/$target" ]; then
    echo "fuzz: no target '$target' (fuzz/${target}_fuzz.cc and fuzz/corpus/$target/)" >&2
    exit 2
  fi
done
# Every target gets at least a second.
seconds=$((budget / ${#targets[@]}))
[ "$seconds" -gt 0 ] || seconds=1
echo "fuzz: ${#targets[@]} targets, ${budget} s in all, ${seconds} s each"

fuzzflags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVQRVFY_FUZZ=ON -DVQRVFY_TESTS=OFF -DCMAKE_C_FLAGS="$fuzzflags" -DCMAKE_CXX_FLAGS="$fuzzflags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/%/_fuzz}"

# Each run adds to a copy of its seed corpus, kept here; the seeds stay as
# committed.
corpora=$(mktemp -d)
trap 'rm -rf "$corpora"' EXIT
mkdir -p build-fuzz/logs

# One target's run; its status goes to build-fuzz/logs/TARGET.status.
run_target() {
  local target=$1 corpus artifacts log status=0
  corpus=$corpora/$target
  mkdir -p "$corpus"
  cp fuzz/corpus/"$target"/* "$corpus/"
  artifacts=build-fuzz/artifacts/$target
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  log=build-fuzz/logs/$target.log
  # The outer timeout only catches a fuzzer that ignores -max_total_time
  # (and fails it: status 124 or 137).
  timeout --kill-after=30 $((seconds + 60)) "./build-fuzz/${target}_fuzz" \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" >"$log" 2>&1 || status=$?
  rm -rf "$corpus"
  echo "$status" >"build-fuzz/logs/$target.status"
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs_max" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzz: $target for ${seconds} s"
  rm -f "build-fuzz/logs/$target.status"
  run_target "$target" &
  running=$((running + 1))
done
wait

passed=0
failed=0
for target in "${targets[@]}"; do
  log=build-fuzz/logs/$target.log
  artifacts=build-fuzz/artifacts/$target
  echo "fuzz: $target"
  grep -E '^(Done|stat::number_of_executed_units)|ERROR|SUMMARY' "$log" || true
  status=$(cat "build-fuzz/logs/$target.status" 2>/dev/null || echo "none")

  problems=()
  [ "$status" = 0 ] || problems+=("the fuzzer ended with status $status")
  found=$(find "$artifacts" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
            -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  [ -z "$found" ] || problems+=("it left failing inputs: $(echo $found)")
  if [ "$status" = 0 ] && ! grep -q '^Done [0-9]* runs' "$log"; then
    problems+=("it never printed its 'Done' line")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    continue
  fi
  failed=$((failed + 1))
  for p in "${problems[@]}"; do echo "FAIL fuzz: $target: $p"; done
  # The report's frames in this project's code, so that a CI log alone
  # shows where.
  sed -n '/ERROR:/,$p' "$log" | grep -E '^ *#[0-9]+ ' | grep -F " $PWD/" |
    sed 's/ (BuildId: [0-9a-f]*)$//' | head -10 || true
  echo "fuzz: whole output in $log; reproduce with ./build-fuzz/${target}_fuzz FILE"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
