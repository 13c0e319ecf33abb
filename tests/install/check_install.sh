#!/usr/bin/env bash
# The Linux module as users get it: installed with cmake --install, packaged
# as Debian packages, and those packages installed in a fresh Debian 12 root.
#   (a) cmake --install into a fresh prefix; the C host built against it
#       with pkg-config and with find_package runs the shipped example
#       (check_prefix.sh)
#   (b) scripts/package.sh builds the .deb files; their contents and
#       control fields (check_debs.sh)
#   (c) debootstrap makes a Debian 12 root (once, while the packages build)
#   (d) in it, libvqrvfy1 alone, and the Python host on it (in_root_runtime.sh)
#   (e) then all three packages: the command on the example with the FEIN
#       table from a folder and from an FTP server on 127.0.0.1 that runs
#       out here, and the C host built in the root (in_root_all.sh)
# Needs root (debootstrap, chroot, mount) and the network to Debian's
# mirror. VQRVFY_PYTHON_HOST may name a Python host to run in place of
# examples/python/vqrvfy_host.py (same command line).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
where="install check"
# shellcheck source=tests/install/lib.sh
source "$here/lib.sh"
# shellcheck source=tests/install/debian_root.sh
source "$here/debian_root.sh"

in_ci() { [[ ${CI:-} =~ ^([Tt][Rr][Uu][Ee]|1|[Yy][Ee][Ss]|[Oo][Nn])$ ]]; }

if [ "$(id -u)" -ne 0 ]; then
  echo "install check: needs root for debootstrap, chroot and mount; run it as root" >&2
  exit 1
fi
for tool in debootstrap chroot mount findmnt setsid dpkg-deb pkg-config cc cmake; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash .ci/run packages installs it)"
done
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null ||
  fail "pyftpdlib is missing for /usr/bin/python3 (apt-get install python3-pyftpdlib)"

python_host=${VQRVFY_PYTHON_HOST:-$repo/examples/python/vqrvfy_host.py}
if [ ! -f "$python_host" ]; then
  in_ci && fail "no Python host $(printf '%s' "$python_host" | cat -v) for the runtime package (CI=$CI)"
  echo "SKIP [$where] no Python host $(printf '%s' "$python_host" | cat -v): libvqrvfy1 alone is not run from Python"
  python_host=""
fi

work=$(mktemp -d)
[[ $work =~ ^/[A-Za-z0-9._/-]+$ ]] ||
  { rmdir "$work"; fail "the scratch folder $(printf '%s' "$work" | cat -v) has characters mount paths cannot take (TMPDIR)"; }
root=$work/root
ftp_pid=""
cleanup() {
  local status=$?
  if [ -n "$ftp_pid" ]; then kill "$ftp_pid" 2>/dev/null || true; wait "$ftp_pid" 2>/dev/null || true; fi
  if root_release "$root"; then
    rm -rf --one-file-system "$work"
  else
    echo "install check: $work is left in place: something below it is still mounted" >&2
    status=1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=$SECONDS
took() { echo "install check: $1 took $((SECONDS - step_started)) s"; step_started=$SECONDS; }
step_started=$SECONDS

# What the checks in the root need, below its /root/check.
copy_in() { # DEB_DIR
  local check=$root/root/check
  mkdir -p "$check/debs" "$check/example" "$check/examples" "$check/tests/install" "$check/python"
  cp "$1"/*.deb "$check/debs/"
  cp -R "$repo/examples/FTPQDA.CFG" "$repo/examples/SUBMISSION.TRN" "$repo/examples/FEIN" \
    "$check/example/"
  cp "$repo/examples/host_example.c" "$check/examples/"
  cp -R "$here/lib.sh" "$here/in_root_runtime.sh" "$here/in_root_all.sh" "$here/outcome_ok.py" \
    "$here/version_host.c" "$here/consumer" "$check/tests/install/"
  if [ -z "$python_host" ]; then
    in_root_python=-
  elif [ -z "${VQRVFY_PYTHON_HOST:-}" ]; then
    cp -R "$repo/examples/python/." "$check/python/"
    in_root_python=/root/check/python/vqrvfy_host.py
  else
    cp "$python_host" "$check/python/"
    in_root_python=/root/check/python/$(basename "$python_host")
  fi
}

# The FTP server for (e), out here (the root shares the network), with the
# example's FEIN table; the password reaches it in its environment. It says
# "PORT n" once it listens.
start_ftp() {
  local served=$work/ftp-served port=""
  mkdir "$served"
  cp "$repo/examples/FEIN/'QDA.PZELKVQR.CLNC'" "$served/"
  VQRVFY_FTP_PASSWORD=$ftp_password /usr/bin/python3 "$repo/tests/ftp_test_server.py" \
    --dir "$served" --user "$ftp_user" --password-env VQRVFY_FTP_PASSWORD \
    --commands "$work/ftp-commands.log" </dev/null >"$work/ftp.out" 2>"$work/ftp.err" &
  ftp_pid=$!
  for _ in $(seq 100); do
    port=$(sed -n 's/^PORT \([0-9]\{1,5\}\)$/\1/p' "$work/ftp.out")
    [ -z "$port" ] || break
    kill -0 "$ftp_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] || { show "$work/ftp.err"; fail "the FTP server (tests/ftp_test_server.py) did not start"; }
  ftp_url="ftp://127.0.0.1:$port/"
  pass "FTP server for the root at $ftp_url (pyftpdlib, user $ftp_user)"
}

# The server saw the command log in and fetch the table.
check_ftp_log() {
  grep -qxF "USER $ftp_user" "$work/ftp-commands.log" &&
    grep -qxF "RETR 'QDA.PZELKVQR.CLNC'" "$work/ftp-commands.log" ||
    fail "the FTP server at $ftp_url never saw USER $ftp_user and RETR 'QDA.PZELKVQR.CLNC'"
  pass "the FTP server saw the command log in as $ftp_user and fetch 'QDA.PZELKVQR.CLNC'"
}

echo "== (c) a Debian 12 root: debootstrap in $root, in the background"
root_start "$root" "$work/debootstrap.log"

echo "== (b) the Debian packages: scripts/package.sh"
debs=$(bash "$repo/scripts/package.sh" 2>"$work/package.log") ||
  { show "$work/package.log"; fail "scripts/package.sh failed (the end of its output above)"; }
[ -d "$debs" ] || fail "scripts/package.sh named no folder: $(printf '%s' "$debs" | cat -v)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$repo/build-deb/CMakeCache.txt")
libdir_rel=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$repo/build-deb/CMakeCache.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "build-deb/CMakeCache.txt names no project version"
[[ $libdir_rel =~ ^lib/[a-z0-9_-]+$ ]] ||
  fail "build-deb is configured with CMAKE_INSTALL_LIBDIR '$(printf '%s' "$libdir_rel" | cat -v)', not lib/MULTIARCH"
pass "scripts/package.sh built vqrvfy $version into $debs"
took "building the packages"

echo "== (a) cmake --install into a fresh prefix, and into /usr/local below a DESTDIR"
# The default build (the tests' build/), as a user who builds and installs
# has it: build-deb is configured for the packages.
if [ ! -f "$repo/build/CMakeCache.txt" ]; then
  { cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$repo/build" -j2; } >"$work/build.log" 2>&1 ||
    { show "$work/build.log"; fail "the default build in $repo/build failed"; }
fi
cmake --build "$repo/build" -j2 >"$work/build.log" 2>&1 ||
  { show "$work/build.log"; fail "the default build in $repo/build failed"; }
mkdir "$work/prefix-check"
bash "$here/check_prefix.sh" "$repo/build" "$work/prefix-check" "$version"
took "(a)"
mkdir "$work/debs-check"
bash "$here/check_debs.sh" "$debs" "$work/debs-check" "$version" "$libdir_rel"
took "(b)"

root_wait "$root" "$work/debootstrap.log"
pass "debootstrap made a Debian 12 root (minbase) in $root"
root_mount "$root"
copy_in "$debs"
took "(c) waiting for the root"

echo "== (d) libvqrvfy1 alone in the root"
in_root "$root" /bin/bash /root/check/tests/install/in_root_runtime.sh /root/check \
  "$version" "$libdir_rel" "$in_root_python" </dev/null
took "(d)"

echo "== (e) all three packages in the root"
ftp_user=prov
ftp_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
start_ftp
printf '%s\n' "$ftp_password" |
  in_root "$root" /bin/bash /root/check/tests/install/in_root_all.sh /root/check \
    "$version" "$libdir_rel" "$ftp_url" "$ftp_user"
check_ftp_log
took "(e)"
echo "install check: all passed in $((SECONDS - started)) s"
