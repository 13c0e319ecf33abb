#!/usr/bin/env bash
# Benchmark: every figure the module and the command are held to, in one
# run, beside cp and dd of the same file and an awk script that only stamps.
#   bash bench/run.sh [RECORDS] [REPEATS]
# RECORDS (default 1,000,000, header and trailer included) sizes the
# transfer and the result file; memory is also measured at 10,000 records.
# Prints the medians of REPEATS runs (default 5) from the page cache, each
# with its ratio to cp and whether its target is met. Needs a Release build
# in build/ (bash scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
records=${1:-1000000}
repeats=${2:-5}
small_records=10000
[ -f build/libvqrvfy.so ] && [ -x build/vqrvfy ] || bash scripts/setup.sh >/dev/null
source bench/measure.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
timer=$work/timed_run
cc -O2 -o "$timer" bench/timed_run.c
g++ -O2 -std=c++20 -Iinclude -o "$work/bench_host" bench/bench_host.cc -ldl
python3 bench/make_data.py "$work/data" --records "$records" --kind transfer >/dev/null
python3 bench/make_data.py "$work/small" --records "$small_records" --kind transfer >/dev/null
python3 bench/make_data.py "$work/result" --records "$records" --kind result >/dev/null
data=$work/data/transfer.dat
result=$work/result/result.dat
lib=$PWD/build/libvqrvfy.so
cli=$PWD/build/vqrvfy
export VQRVFY_PAUSE_MS=0 VQRVFY_DISPLAY=log
sync
busy_before=$(busy_seconds)
children_seconds children_before
wall_before=$EPOCHREALTIME

# host WHAT FOLDER FILE MODE REPEATS [TYPE]: bench_host's output, which
# must show every run ending in WHAT.
host() {
  local what=$1 out
  shift
  out=$("$work/bench_host" "$lib" "$@") || { echo "bench: bench_host $* failed" >&2; exit 1; }
  if grep '^run' <<<"$out" | grep -qv "result '$what'"; then
    echo "bench: a run of bench_host $* did not end in '$what':" >&2
    echo "$out" >&2
    exit 1
  fi
  echo "$out"
}
runs() { grep '^run' | awk '{print $2}' | median; }
peak() { awk '/^peak_kib/ {print $2}'; }
# The copies: cp's and dd's target is gone before each run, as the module's
# upload file is.
no_copy() { rm -f "$work/copy.dat"; }
no_upload() { rm -f "$work/data/UPLOAD/ZELKIFTP.TRN"; }
nothing() { :; }
# VQRVFY in one host process: the seconds of its one call, after dlopen.
in_host() {
  host U "$work/data" transfer.dat 1 1 | runs
  no_upload
}
add cp no_copy cp "$data" "$work/copy.dat"
add dd no_copy dd if="$data" of="$work/copy.dat" bs=128K status=none
add awk no_copy awk -v settings="$work/data/FTPQDA.CFG" \
  -v table="$work/data/FEIN/'QDA.PZELKVQR.CLNC'" -v out="$work/copy.dat" \
  -f bench/awk_peer.awk "$data"
add_fn host in_host
add verify no_upload "$cli" verify -C "$work/data" --server "file://$work/data/FEIN/" "$data"
add rcp no_copy cp "$result" "$work/copy.dat"
add rverify nothing "$cli" verify --result -C "$work/result" \
  --server "file://$work/result/FEIN/" "$result"
add inspect nothing "$cli" inspect "$data"
rounds
no_copy

# The awk script must write what the module writes, or it is no peer.
awk -v settings="$work/data/FTPQDA.CFG" -v table="$work/data/FEIN/'QDA.PZELKVQR.CLNC'" \
  -v out="$work/copy.dat" -f bench/awk_peer.awk "$data"
"$cli" verify -C "$work/data" --server "file://$work/data/FEIN/" "$data" >/dev/null
cmp -s "$work/copy.dat" "$work/data/UPLOAD/ZELKIFTP.TRN" ||
  { echo "bench: the awk peer does not write the upload file" >&2; exit 1; }
no_copy

type2_ms=$(host ' ' "$work/data" transfer.dat 1 "$repeats" 2 | runs | awk '{printf "%.3f", $1 * 1000}')
# Memory must not grow with the file: one call on each size.
host_kib=$(host U "$work/data" transfer.dat 1 1 | peak)
small_kib=$(host U "$work/small" transfer.dat 1 1 | peak)
children_seconds children_after
others=$(calc "$(busy_seconds) - $busy_before - ($children_after - $children_before)")
others=$(awk -v o="$others" 'BEGIN {printf "%.2f", (o > 0 ? o : 0)}')  # clock ticks are coarse
wall=$(calc "$EPOCHREALTIME - $wall_before")

size=$(stat -c %s "$data")
rsize=$(stat -c %s "$result")
printf 'machine            %s cores; other processes took %s s of CPU during the %s s of the run (%s%%; above a few %% the figures are noisy)\n' \
  "$(nproc)" "$others" "$wall" "$(calc "100 * $others / $wall / $(nproc)")"
printf 'transfer file      %d records, %d bytes; result file %d bytes; medians of %d\n' \
  "$records" "$size" "$rsize" "$repeats"
row cp "$cp_s"
row "dd bs=128K" "$dd_s"
row "awk peer (stamps only)" "$awk_s"
row "VQRVFY in one host process" "$host_s" "<= 1.30x: $(met "$(calc "$host_s / $cp_s")" '<=' 1.30)"
row "vqrvfy verify (own check and SHA-256)" "$verify_s" \
  "<= 4.50x (aim 3.50x): $(met "$(calc "$verify_s / $cp_s")" '<=' 4.50); $(calc "$verify_s / $awk_s")x the awk peer"
printf '%-40s %8.4f s\n' "cp of the result file" "$rcp_s"
printf '%-40s %8.4f s %6.2fx cp   <= 1.20x: %s\n' "vqrvfy verify --result" "$rverify_s" \
  "$(calc "$rverify_s / $rcp_s")" "$(met "$(calc "$rverify_s / $rcp_s")" '<=' 1.20)"
inspect_mbs=$(calc "$size / $inspect_s / 1000000")
printf '%-40s %8.4f s %6.0f MB/s   >= 1000 MB/s: %s\n' "vqrvfy inspect" "$inspect_s" \
  "$inspect_mbs" "$(met "$inspect_mbs" '>=' 1000)"
printf '%-40s %8.3f ms             <= 5 ms: %s\n' "FileType '2' call, library loaded" \
  "$type2_ms" "$(met "$type2_ms" '<=' 5)"
growth=$((host_kib - small_kib))
most_kib=$((host_kib > small_kib ? host_kib : small_kib))
printf '%-40s %8d KiB (%s MB) at %d records, %d KiB (%s MB) at %d   <= 12 MB: %s; flat (within 512 KiB): %s\n' \
  "peak memory, host" "$small_kib" "$(mb "$small_kib")" "$small_records" "$host_kib" "$(mb "$host_kib")" \
  "$records" "$(met "$(mb "$most_kib")" '<=' 12)" "$(met "$growth" '<=' 512)"
printf '%-40s %8d KiB (%s MB)   <= 16 MB: %s\n' "peak memory, vqrvfy verify" "$verify_kib" \
  "$(mb "$verify_kib")" "$(met "$(mb "$verify_kib")" '<=' 16)"
