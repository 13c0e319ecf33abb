#!/usr/bin/env bash
# Sets up, builds and runs every test of the default build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
cd build
# --no-tests=error: a build without its tests must not pass for a tested one.
VQRVFY_PAUSE_MS=0 ctest --output-on-failure --no-tests=error -j2
