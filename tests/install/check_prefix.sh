#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: exactly the files of the three
# components there, and the C host built against that tree with pkg-config
# and with find_package, run on the shipped example.
#   bash tests/install/check_prefix.sh BUILD_DIR SCRATCH VERSION
# BUILD_DIR is a configured and built build; SCRATCH an empty folder of the
# caller's, where the prefix and the hosts go.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
where="cmake --install"
# shellcheck source=tests/install/lib.sh
source "$here/lib.sh"
[ $# -eq 3 ] || fail "usage: check_prefix.sh BUILD_DIR SCRATCH VERSION"
build=$1 scratch=$2 version=$3
libdir_rel=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
[ -n "$libdir_rel" ] || fail "$build/CMakeCache.txt names no CMAKE_INSTALL_LIBDIR"

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { show "$scratch/install.log"; fail "cmake --install $build --prefix $prefix failed"; }
for component in runtime development command; do
  component_files "$component" "$libdir_rel"
done | LC_ALL=C sort >"$scratch/expected"
tree_files "$prefix" >"$scratch/found"
same_files "cmake --install --prefix $prefix" "$scratch/expected" "$scratch/found"
pass "cmake --install puts the library, its links, the header, the CMake package, vqrvfy.pc, the command and vqrvfy.1.gz in place"
[ "$(sed -n 's/^prefix=//p' "$prefix/$libdir_rel/pkgconfig/vqrvfy.pc")" = "$prefix" ] ||
  fail "vqrvfy.pc does not name the prefix it was installed to, $prefix"
pass "vqrvfy.pc names the prefix it was installed to"

# The installed command starts from any folder with no LD_LIBRARY_PATH: its
# RUNPATH leads from bin/ to the library installed beside it, also under
# /usr/local where no ldconfig has run (installed below a DESTDIR here, so
# that this machine's /usr/local stays as it is).
runpath=$(readelf -d "$prefix/bin/vqrvfy" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
[ "$runpath" = "\$ORIGIN/../$libdir_rel:\$ORIGIN" ] ||
  fail "bin/vqrvfy's RUNPATH is '$(printf '%s' "$runpath" | cat -v)', not \$ORIGIN/../$libdir_rel:\$ORIGIN"
pass "bin/vqrvfy's RUNPATH is \$ORIGIN/../$libdir_rel:\$ORIGIN"
DESTDIR=$scratch/dest cmake --install "$build" --prefix /usr/local >"$scratch/install-local.log" 2>&1 ||
  { show "$scratch/install-local.log"; fail "cmake --install $build --prefix /usr/local (DESTDIR) failed"; }
for command in "$prefix/bin/vqrvfy" "$scratch/dest/usr/local/bin/vqrvfy"; do
  lib_dir=$(dirname "$(dirname "$command")")/$libdir_rel
  resolved=$(cd / && env -u LD_LIBRARY_PATH ldd "$command" | awk '$1 == "libvqrvfy.so.1" {print $3}')
  [ -n "$resolved" ] && [ "$(realpath "$resolved")" = "$(realpath "$lib_dir/libvqrvfy.so.1")" ] ||
    fail "$command loads libvqrvfy.so.1 from '$(printf '%s' "$resolved" | cat -v)', not $lib_dir"
  d=$(example_copy "$repo/examples" "$scratch")
  (cd "$d" && env -u LD_LIBRARY_PATH VQRVFY_PAUSE_MS=0 VQRVFY_DISPLAY=log "$command" verify \
     --json SUBMISSION.TRN) </dev/null >"$d.out" 2>&1 ||
    { show "$d.out"; fail "$command verify ended with a failure in $d"; }
  grep -q '"result":"U"' "$d.out" || { show "$d.out"; fail "$command verify did not end 'U'"; }
  pass "$command starts from $d with no LD_LIBRARY_PATH, loads the library beside it and ends 'U'"
done

build_hosts "$repo" "$scratch/hosts" "$version" "$prefix"
run_host "host (pkg-config)" "$scratch/hosts/pkg-config/version_host" "$repo/examples" "$scratch" "$version"
run_host "host (find_package)" "$scratch/hosts/cmake/version_host" "$repo/examples" "$scratch" "$version"
