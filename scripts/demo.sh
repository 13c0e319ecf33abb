#!/usr/bin/env bash
# Sets up and builds, then verifies the example transfer file with the
# vqrvfy command in a scratch copy of examples/, so the shipped files stay
# as they are. The FEIN table is served from the copy's FEIN/ folder, the
# command's default when no --server is named.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
repo=$(pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R examples/FTPQDA.CFG examples/SUBMISSION.TRN examples/FEIN "$scratch/"
cd "$scratch"
echo
echo "== vqrvfy settings show   (in a scratch copy of examples/: $scratch)"
"$repo/build/vqrvfy" settings show
echo
echo "== vqrvfy verify SUBMISSION.TRN"
"$repo/build/vqrvfy" verify SUBMISSION.TRN
