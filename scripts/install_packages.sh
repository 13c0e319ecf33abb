#!/usr/bin/env bash
# Installs the Debian packages named in the given lists (one a line, # for
# comments) that are not installed yet; with sudo when not root.
#   bash scripts/install_packages.sh LIST...
set -euo pipefail
[ $# -gt 0 ] || { echo "install_packages: name at least one package list" >&2; exit 2; }
# A list that cannot be read stops here rather than leaving its packages out.
text=$(cat "$@") || { echo "install_packages: cannot read $*" >&2; exit 1; }
mapfile -t wanted < <(printf '%s\n' "$text" | sed -e 's/#.*//' -e 's/[[:space:]]//g' |
                      grep -v '^$' | sort -u)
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
