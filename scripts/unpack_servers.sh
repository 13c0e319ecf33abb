#!/usr/bin/env bash
# Unpacks the FTP servers of .ci/packages-unpacked.txt into a folder of
# their own (default /opt/vqrvfy-ftp-servers, or $VQRVFY_FTP_SERVERS_DIR),
# without installing them: Debian installs one ftp-server at a time, and
# pure-ftpd is installed already. The tests look for usr/sbin/vsftpd and
# usr/sbin/proftpd there. Does nothing when both are there.
#   bash scripts/unpack_servers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dest=${VQRVFY_FTP_SERVERS_DIR:-/opt/vqrvfy-ftp-servers}
if [ -x "$dest/usr/sbin/vsftpd" ] && [ -x "$dest/usr/sbin/proftpd" ]; then exit 0; fi
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' .ci/packages-unpacked.txt |
                      grep -v '^$')
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt downloads as _apt where it can
echo "setup: unpacking ${wanted[*]} into $dest"
if ! (cd "$work" && apt-get download "${wanted[@]}" >/dev/null 2>&1); then
  $SUDO apt-get update -qq
  (cd "$work" && apt-get download "${wanted[@]}" >/dev/null 2>&1) ||
    { echo "setup: cannot download ${wanted[*]}" >&2; exit 1; }
fi
$SUDO mkdir -p "$dest"
for deb in "$work"/*.deb; do $SUDO dpkg-deb -x "$deb" "$dest"; done
