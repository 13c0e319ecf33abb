#!/usr/bin/env bash
# Benchmark of submit's send against `curl -T` of the same file to the same
# server: pure-ftpd on 127.0.0.1 (plain FTP, serving a folder in /dev/shm, so
# that the disk's write-back does not set the pace), a file of MB
# megabytes (default 250) read once into the page cache, each sent REPEATS
# times (default 5). Prints both medians and their ratio; the send includes
# what curl -T does not: the hash of every byte sent, the temporary name,
# the size proof and the rename. Needs root (pure-ftpd's user) and a
# Release build in build/.
#   bash bench/send.sh [MB] [REPEATS]
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
mb=${1:-250}
repeats=${2:-5}
cmake --build build -j2 --target vqrvfy_send_bench >/dev/null

work=$(mktemp -d /tmp/vqrvfy-send-bench.XXXXXX)
served=""
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work" "$served"
}
trap cleanup EXIT
chmod 755 "$work"
served=$(mktemp -d /dev/shm/vqrvfy-send-bench.XXXXXX)
chmod 755 "$served"
id vqftp >/dev/null 2>&1 || useradd -M -d /nonexistent -s /usr/sbin/nologin vqftp
chown vqftp "$served"
password=bench-$RANDOM$RANDOM
printf '%s\n%s\n' "$password" "$password" |
  pure-pw useradd bench -u vqftp -d "$served" -f "$work/passwd" >/dev/null
pure-pw mkdb "$work/pure.pdb" -f "$work/passwd"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pure-ftpd -S "127.0.0.1,$port" -l "puredb:$work/pure.pdb" -E -A >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

file=$work/data.bin
head -c "$((mb * 1000 * 1000))" /dev/urandom >"$file"
cat "$file" >/dev/null
printf 'machine 127.0.0.1 login bench password %s\n' "$password" >"$work/netrc"
chmod 600 "$work/netrc"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

curl_runs=()
for i in $(seq "$repeats"); do
  start=$EPOCHREALTIME
  curl -sS --netrc-file "$work/netrc" -T "$file" "ftp://127.0.0.1:$port/curl-$i.bin"
  curl_runs+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')")
  rm -f "$served/curl-$i.bin"
done
curl_median=$(printf '%s\n' "${curl_runs[@]}" | median)

out=$(VQRVFY_FTP_PASSWORD=$password build/send_bench "$file" \
        "ftp://bench@127.0.0.1:$port/ZELKIFTP.TRN" "$repeats")
send_median=$(awk '/^median/ { print $2 }' <<<"$out")
cmp -s "$file" "$served/ZELKIFTP.TRN" || { echo "bench: the server's file differs" >&2; exit 1; }

awk -v mb="$mb" -v c="$curl_median" -v s="$send_median" -v n="$repeats" 'BEGIN {
  printf "file               %d MB over loopback to pure-ftpd\n", mb
  printf "curl -T            %.3f s, %.0f MB/s (median of %d)\n", c, mb / c, n
  printf "vqrvfy send        %.3f s, %.0f MB/s (median of %d)\n", s, mb / s, n
  printf "ratio              %.2f (target at most 1.20): %s\n", s / c, s / c <= 1.2 ? "met" : "NOT MET"
}'
