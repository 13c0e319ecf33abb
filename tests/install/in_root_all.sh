#!/usr/bin/env bash
# In the Debian 12 root after in_root_runtime.sh: all three packages, and
# what a user of each does: the command's version is the package's, its
# manual page is there, `vqrvfy verify` ends in 'U' on the shipped example
# with the FEIN table from a folder (file://) and from the FTP server at
# FTP_URL, and the C host builds against the installed files with
# pkg-config and with find_package and runs.
#   bash in_root_all.sh CHECK_DIR VERSION LIBDIR FTP_URL FTP_USER <<<PASSWORD
# The FTP password comes on standard input, never on a command line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
where="Debian 12 root, all packages"
# shellcheck source=tests/install/lib.sh
source "$here/lib.sh"
[ $# -eq 5 ] || fail "usage: in_root_all.sh CHECK_DIR VERSION LIBDIR FTP_URL FTP_USER <<<PASSWORD"
check=$1 version=$2 libdir_rel=$3 ftp_url=$4 ftp_user=$5
IFS= read -r password || fail "no FTP password on standard input"
scratch=$(mktemp -d)

install_all() {
  (cd "$check/debs" && apt-get install -y -q --no-install-recommends ./*.deb \
     gcc libc6-dev pkg-config cmake make) >"$scratch/apt.log" 2>&1 ||
    { show "$scratch/apt.log"; fail "apt-get install ./*.deb gcc libc6-dev pkg-config cmake make failed"; }
  local package
  for package in libvqrvfy1 libvqrvfy-dev vqrvfy; do
    [ "$(dpkg-query -W -f='${Status} ${Version}' "$package")" = "install ok installed $version" ] ||
      fail "$package $version is not installed"
  done
  pass "apt-get installs libvqrvfy1, libvqrvfy-dev and vqrvfy $version"
}

check_version() {
  local package_version said
  package_version=$(dpkg-query -W -f='${Version}' vqrvfy)
  said=$(vqrvfy --version </dev/null) || fail "vqrvfy --version failed"
  [ "$said" = "vqrvfy $package_version" ] ||
    fail "vqrvfy --version says '$(printf '%s' "$said" | cat -v)'; the package is $package_version"
  said=$(vqrvfy verify --json --version </dev/null) || fail "vqrvfy verify --json --version failed"
  [ "$said" = "{\"schema_version\":1,\"version\":\"$package_version\",\"exit_status\":0}" ] ||
    fail "vqrvfy verify --json --version says '$(printf '%s' "$said" | cat -v)'"
  pass "vqrvfy --version (text and JSON) is the package's version, $package_version"
}

check_man_page() {
  local page=/usr/share/man/man1/vqrvfy.1.gz
  [ -f "$page" ] || fail "no manual page $page"
  zcat "$page" | grep -q "^\.TH VQRVFY \"1\" .* \"vqrvfy $version\"" ||
    fail "$page is not vqrvfy's manual page for $version"
  if command -v man >/dev/null; then
    [ "$(man -w vqrvfy)" = "$page" ] || fail "man -w vqrvfy does not find $page"
  fi
  pass "the manual page $page is vqrvfy($version)"
}

# `vqrvfy verify --json` on a fresh copy of the example; the outcome must be
# 'U' with the command's own check passed. The password, where there is
# one, only in the command's environment.
verify_example() { # WHAT PASSWORD ARGS...
  local what=$1 secret=$2 d status=0
  shift 2
  d=$(example_copy "$check/example" "$scratch")
  (cd "$d" && { [ -z "$secret" ] || export VQRVFY_FTP_PASSWORD=$secret; } &&
     VQRVFY_PAUSE_MS=0 VQRVFY_DISPLAY=log vqrvfy verify --json "$@" SUBMISSION.TRN) \
    </dev/null >"$d.json" 2>"$d.err" || status=$?
  if ! python3 "$here/outcome_ok.py" "$d.json" 2>"$d.why"; then
    show "$d.err"
    fail "$what: vqrvfy verify --json $* (status $status, in $d): $(cat -v "$d.why")"
  fi
  pass "$what: vqrvfy verify --json $* ends in 'U', its own check passed"
}

install_all
check_version
check_man_page
server=$(mktemp -d "$scratch/server.XXXXXX")
cp "$check/example/FEIN/'QDA.PZELKVQR.CLNC'" "$server/"
verify_example "FEIN table from a folder" "" --server "file://$server/"
verify_example "FEIN table over FTP" "$password" --server "$ftp_url" --user "$ftp_user"
build_hosts "$check" "$scratch/hosts" "$version"
run_host "host (pkg-config)" "$scratch/hosts/pkg-config/version_host" "$check/example" "$scratch" "$version"
run_host "host (find_package)" "$scratch/hosts/cmake/version_host" "$check/example" "$scratch" "$version"
