#!/usr/bin/env bash
# In the fresh Debian 12 root: the runtime package alone (libvqrvfy1, with
# what apt brings for it, and python3), found by the loader, nothing of
# libvqrvfy-dev or vqrvfy there, and a Python host that loads
# libvqrvfy.so.1 by its soname and verifies the shipped example.
#   bash in_root_runtime.sh CHECK_DIR VERSION LIBDIR PYTHON_HOST|-
# CHECK_DIR holds debs/, example/ and these scripts; PYTHON_HOST is a path
# below it, or - when there is none to run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
where="Debian 12 root, libvqrvfy1 alone"
# shellcheck source=tests/install/lib.sh
source "$here/lib.sh"
[ $# -eq 4 ] || fail "usage: in_root_runtime.sh CHECK_DIR VERSION LIBDIR PYTHON_HOST|-"
check=$1 version=$2 libdir_rel=$3 python_host=$4
scratch=$(mktemp -d)
log=$scratch/out

(cd "$check/debs" && apt-get install -y -q --no-install-recommends \
   ./libvqrvfy1_"$version"_*.deb python3) >"$log" 2>&1 ||
  { show "$log"; fail "apt-get install ./libvqrvfy1_${version}_*.deb python3 failed"; }
[ "$(dpkg-query -W -f='${Status} ${Version}' libvqrvfy1)" = "install ok installed $version" ] ||
  fail "libvqrvfy1 $version is not installed"
pass "apt-get installs libvqrvfy1 $version and what it depends on"

# With /lib a link to /usr/lib (merged /usr), the cache may name either.
found=$(ldconfig -p | awk '$1 == "libvqrvfy.so.1" { print $NF }')
[ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "/usr/$libdir_rel/libvqrvfy.so.1")" ] ||
  fail "ldconfig -p gives '$(printf '%s' "$found" | cat -v)' for libvqrvfy.so.1, not /usr/$libdir_rel/libvqrvfy.so.1"
pass "the loader's cache has libvqrvfy.so.1 at $found"
said=$(python3 -c 'import ctypes
f = ctypes.CDLL("libvqrvfy.so.1").VqrvfyVersion
f.restype = ctypes.c_char_p
print(ascii(f()))' 2>&1) || fail "the loader cannot load libvqrvfy.so.1: $(printf '%s' "$said" | cat -v)"
[ "$said" = "b'$version'" ] || fail "libvqrvfy.so.1 as loaded says VqrvfyVersion() is $said, not $version"
pass "dlopen(\"libvqrvfy.so.1\") loads it; VqrvfyVersion() is $version"

for package in libvqrvfy-dev vqrvfy; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) || status="unknown"
  [ "$status" != "install ok installed" ] || fail "$package is installed beside the runtime package"
done
component_files development "$libdir_rel" >"$scratch/others"
component_files command "$libdir_rel" >>"$scratch/others"
while read -r file; do
  file=${file%% -> *}
  [ ! -e "/usr/$file" ] && [ ! -L "/usr/$file" ] || fail "/usr/$file is there without libvqrvfy-dev or vqrvfy"
done <"$scratch/others"
pass "no file of libvqrvfy-dev or vqrvfy is there"

if [ "$python_host" = - ]; then
  echo "SKIP [$where] no Python host to run"
  exit 0
fi
python3 "$python_host" --library libvqrvfy.so.1 "$check/example" </dev/null >"$log" 2>&1 ||
  { show "$log"; fail "python3 $python_host --library libvqrvfy.so.1 $check/example failed"; }
pass "python3 $(basename "$python_host") --library libvqrvfy.so.1 verifies the example"
