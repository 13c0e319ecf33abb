#!/usr/bin/env bash
# Benchmark of `vqrvfy inspect`'s engine: a transfer file of RECORDS records
# (default 4,300,000, about 1.07 GB) in /tmp, read once into the page cache,
# then inspected REPEATS times in one process.
#   bash bench/inspect.sh [RECORDS] [REPEATS]
# Prints the median time and MB/s, and the peak memory for the whole file
# and for a tenth of it: the engine streams, so the two should be alike.
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-4300000}
repeats=${2:-5}
[ -x build/inspect_bench ] || cmake --build build -j2 --target vqrvfy_inspect_bench >/dev/null

work=$(mktemp -d /tmp/vqrvfy-inspect-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 bench/make_data.py "$work/data" --records "$records" --kind transfer >/dev/null
python3 bench/make_data.py "$work/small" --records $((records / 10)) --kind transfer >/dev/null

out=$(build/inspect_bench "$work/data/transfer.dat" "$repeats")
grep -q "result 'U'" <<<"$out" || { echo "bench: the prediction is not 'U':"; echo "$out"; exit 1; }
small_peak=$(build/inspect_bench "$work/small/transfer.dat" 1 | awk '/^peak_kib/ {print $2}')

awk '/^bytes/ {printf "file               %s bytes, %s lines\n", $2, $4}' <<<"$out"
awk '/^median/ {printf "inspect            %s s, %s MB/s (median of '"$repeats"')\n", $2, $4}' <<<"$out"
awk -v small="$small_peak" '/^peak_kib/ {printf "peak memory        %d KiB (%d KiB for a tenth of the records)\n", $2, small}' <<<"$out"
