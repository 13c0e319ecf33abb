#!/usr/bin/env bash
# Benchmark: verifies a transfer file of 1,000,000 records (header and
# trailer included) and compares the time with cp of the same file.
#   bash bench/run.sh [RECORDS] [REPEATS]
# Prints medians of REPEATS runs: cp, VQRVFY inside one host process after
# dlopen, the whole `vqrvfy verify` process, process start-up alone, and the
# peak memory of the host process.
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-1000000}
repeats=${2:-5}
[ -f build/libvqrvfy.so ] || bash scripts/setup.sh >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -Iinclude -o "$work/bench_host" bench/bench_host.cc -ldl
python3 bench/make_data.py "$work/data" --records "$records" --kind transfer >/dev/null
python3 bench/make_data.py "$work/small" --records $((records / 10)) --kind transfer >/dev/null
lib=$PWD/build/libvqrvfy.so
cli=$PWD/build/vqrvfy
export VQRVFY_PAUSE_MS=0 VQRVFY_DISPLAY=log

median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.4f", m}'; }
timeit() {  # seconds of one run of "$@"
  local t0 t1
  t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

sync
cp_times=$(for _ in $(seq "$repeats"); do
  rm -f "$work/copy.dat"; timeit cp "$work/data/transfer.dat" "$work/copy.dat"; done | median)
rm -f "$work/copy.dat"

host_out=$("$work/bench_host" "$lib" "$work/data" transfer.dat 1 "$repeats")
grep -q "result 'U'" <<<"$host_out" || { echo "bench: the run did not end in 'U':"; echo "$host_out"; exit 1; }
in_process=$(grep '^run' <<<"$host_out" | awk '{print $2}' | median)
peak=$(awk '/^peak_kib/ {print $2}' <<<"$host_out")
# Memory must not grow with the file: the same host on a tenth of it.
small_peak=$("$work/bench_host" "$lib" "$work/small" transfer.dat 1 1 | awk '/^peak_kib/ {print $2}')

# The whole process: the command-line host when it can verify, else the
# benchmark host as a process of its own.
if "$cli" verify --help >/dev/null 2>&1; then
  whole_cmd=("$cli" verify -C "$work/data" --server "file://$work/data/FEIN/" "$work/data/transfer.dat")
  startup_cmd=("$cli" --help)
  whole_name="vqrvfy verify"
else
  whole_cmd=("$work/bench_host" "$lib" "$work/data" transfer.dat 1 1)
  startup_cmd=("$work/bench_host" "$lib" "$work/data" missing.dat 2 1)
  whole_name="bench_host process"
fi
whole=$(for _ in $(seq "$repeats"); do
  rm -f "$work/data/UPLOAD/ZELKIFTP.TRN"; timeit "${whole_cmd[@]}"; done | median)
startup=$(for _ in $(seq "$repeats"); do timeit "${startup_cmd[@]}"; done | median)

size=$(stat -c %s "$work/data/transfer.dat")
printf 'records            %d (%d bytes)\n' "$records" "$size"
printf 'cp                 %s s\n' "$cp_times"
printf 'in one process     %s s   ratio to cp %.2f\n' "$in_process" "$(echo "$in_process / $cp_times" | bc -l)"
printf '%-18s %s s   ratio to cp %.2f\n' "$whole_name" "$whole" "$(echo "$whole / $cp_times" | bc -l)"
printf 'start-up alone     %s s\n' "$startup"
printf 'peak memory        %d KiB (host process; %d KiB for a tenth of the records)\n' "$peak" "$small_peak"
