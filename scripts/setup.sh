#!/usr/bin/env bash
# Installs the Debian packages the project needs (when missing) and builds
# the default Release build into build/.
#   bash scripts/setup.sh           what building and running needs
#   bash scripts/setup.sh --tests   also what the tests need
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(.ci/packages-build.txt)
[ "${1:-}" = "--tests" ] && lists+=(.ci/packages.txt)
# A list that cannot be read stops here rather than leaving its packages out.
text=$(cat "${lists[@]}") || { echo "setup: cannot read ${lists[*]}" >&2; exit 1; }
mapfile -t wanted < <(printf '%s\n' "$text" | grep -v '^\s*#' | grep -v '^\s*$' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release ${VQRVFY_CMAKE_FLAGS:-} >/dev/null
cmake --build build -j2
