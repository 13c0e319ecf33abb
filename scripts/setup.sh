#!/usr/bin/env bash
# Installs the Debian packages the project needs (when missing) and builds
# the default Release build into build/.
#   bash scripts/setup.sh           what building and running needs
#   bash scripts/setup.sh --tests   also what the tests need
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(.ci/packages-build.txt)
[ "${1:-}" = "--tests" ] && lists+=(.ci/packages.txt)
bash scripts/install_packages.sh "${lists[@]}"
[ "${1:-}" = "--tests" ] && bash scripts/unpack_servers.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release ${VQRVFY_CMAKE_FLAGS:-} >/dev/null
cmake --build build -j2
