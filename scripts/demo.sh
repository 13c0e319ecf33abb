#!/usr/bin/env bash
# Sets up, builds and runs the module on the example data in a scratch
# folder, so the shipped files stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cc -o "$scratch/smoke_host" examples/smoke_host.c -ldl
cd "$scratch"
"$scratch/smoke_host" "$OLDPWD/build/libvqrvfy.so"
