# Shared by the install checks, outside the Debian root and in it: a line per
# check, failures that say what and where, the files each install component
# holds, and the C host (examples/host_example.c, in version_host.c) built
# and run against an installed vqrvfy.
# shellcheck shell=bash

# Where the checks run, at the start of each line, and the library folder
# below the prefix (lib/x86_64-linux-gnu): set by each script.
where=${where:-here}
libdir_rel=${libdir_rel:-}

pass() { printf 'PASS [%s] %s\n' "$where" "$*"; }
fail() {
  printf 'FAIL [%s] %s\n' "$where" "$*" >&2
  exit 1
}
# What a failed step printed, indented, its control characters as ^X.
show() { head -n 60 "$1" | cat -v | sed 's/^/    | /' >&2; }

# The files a component installs below the prefix, one a line ("PATH" or
# "PATH -> TARGET" for a link), sorted.
component_files() { # COMPONENT LIBDIR
  local lib=$2
  case $1 in
    runtime) printf '%s\n' "$lib/libvqrvfy.so.1 -> libvqrvfy.so.1.0.0" "$lib/libvqrvfy.so.1.0.0" ;;
    development)
      printf '%s\n' include/vqrvfy.h "$lib/libvqrvfy.so -> libvqrvfy.so.1" \
        "$lib/pkgconfig/vqrvfy.pc" "$lib/cmake/vqrvfy/vqrvfyConfig.cmake" \
        "$lib/cmake/vqrvfy/vqrvfyConfigVersion.cmake" "$lib/cmake/vqrvfy/vqrvfyTargets.cmake" \
        "$lib/cmake/vqrvfy/vqrvfyTargets-release.cmake" ;;
    command) printf '%s\n' bin/vqrvfy share/man/man1/vqrvfy.1.gz ;;
    *) fail "no install component '$1'" ;;
  esac | LC_ALL=C sort
}

# The files and links below DIR in that form.
tree_files() { # DIR
  (cd "$1" && find . -type f -printf '%P\n' -o -type l -printf '%P -> %l\n' \
     -o ! -type d -printf '%P (not a file)\n') | LC_ALL=C sort
}

# Says which files differ from those expected; fails with WHAT.
same_files() { # WHAT EXPECTED_FILE ACTUAL_FILE
  if ! diff -u "$2" "$3" >"$3.diff"; then
    show "$3.diff"
    fail "$1: other files than expected (- expected, + found)"
  fi
}

# A fresh copy of the shipped example below PARENT; prints its folder.
example_copy() { # EXAMPLE_DIR PARENT
  local d
  d=$(mktemp -d "$2/example.XXXXXX")
  cp -R "$1/FTPQDA.CFG" "$1/SUBMISSION.TRN" "$1/FEIN" "$d/" ||
    fail "cannot copy the example from $1 to $d"
  printf '%s\n' "$d"
}

# Runs a build of version_host.c on a copy of the example, the FEIN table
# from its FEIN/ folder (file://); it must report VERSION and 'U'.
run_host() { # WHAT HOST EXAMPLE_DIR PARENT VERSION
  local d status=0
  d=$(example_copy "$3" "$4")
  (cd "$d" && VQRVFY_PAUSE_MS=0 VQRVFY_DISPLAY=log "$2" SUBMISSION.TRN "file://$d/FEIN/") \
    </dev/null >"$d.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { show "$d.out"; fail "$1: $2 ended with status $status in $d"; }
  grep -qxF "libvqrvfy $5" "$d.out" ||
    { show "$d.out"; fail "$1: VqrvfyVersion() is not $5 ($2)"; }
  grep -qxF "ResultCode 'U'" "$d.out" ||
    { show "$d.out"; fail "$1: VQRVFY did not end in 'U' ($2 in $d)"; }
  [ -s "$d/UPLOAD/ZELKIFTP.TRN" ] || fail "$1: no upload file $d/UPLOAD/ZELKIFTP.TRN"
  pass "$1: VqrvfyVersion() is $5, VQRVFY ended in 'U' with the upload file"
}

# Builds the C host (version_host.c) against the installed vqrvfy as a
# host's developer would, with pkg-config (OUT/pkg-config/version_host) and
# with find_package in a CMake project of its own (OUT/cmake/version_host).
# With a PREFIX (not the system's), both look there and the pkg-config
# build runs the library from the .pc file's libdir.
build_hosts() { # SOURCE_ROOT OUT VERSION [PREFIX]
  local src=$1 out=$2 version=$3 prefix=${4:-} flags libdir
  mkdir -p "$out/pkg-config"
  [ -z "$prefix" ] || export PKG_CONFIG_PATH=$prefix/$libdir_rel/pkgconfig
  [ "$(pkg-config --modversion vqrvfy 2>&1)" = "$version" ] ||
    fail "pkg-config --modversion vqrvfy is not $version: $(pkg-config --modversion vqrvfy 2>&1 | cat -v)"
  flags=$(pkg-config --cflags --libs vqrvfy) || fail "pkg-config --cflags --libs vqrvfy failed"
  libdir=$(pkg-config --variable=libdir vqrvfy) || fail "pkg-config names no libdir"
  [ "$libdir" = "${prefix:-/usr}/$libdir_rel" ] ||
    fail "vqrvfy.pc names the libdir $(printf '%s' "$libdir" | cat -v), not ${prefix:-/usr}/$libdir_rel"
  [ -z "$prefix" ] || flags+=" -Wl,-rpath,$libdir"
  # shellcheck disable=SC2086 # the flags are words, as pkg-config means them
  cc -Wall -o "$out/pkg-config/version_host" "$src/tests/install/version_host.c" $flags \
    >"$out/pkg-config.log" 2>&1 ||
    { show "$out/pkg-config.log"; fail "the C host does not build with pkg-config ($flags)"; }
  pass "the C host builds with pkg-config: cc version_host.c $flags"
  build_cmake_host "$src" "$out" "$version" "$prefix"
}

build_cmake_host() { # SOURCE_ROOT OUT VERSION [PREFIX]
  local found args=(-S "$1/tests/install/consumer" -B "$2/cmake" -DCMAKE_BUILD_TYPE=Release
                    "-DVQRVFY_HOST_SOURCE=$1/tests/install/version_host.c"
                    "-DVQRVFY_EXPECTED_VERSION=$3")
  [ -z "$4" ] || args+=("-DCMAKE_PREFIX_PATH=$4")
  { cmake "${args[@]}" && cmake --build "$2/cmake"; } >"$2/cmake.log" 2>&1 ||
    { show "$2/cmake.log"; fail "the C host does not build with find_package(vqrvfy) ($2/cmake)"; }
  found=$(sed -n 's/^vqrvfy_DIR:PATH=//p' "$2/cmake/CMakeCache.txt")
  case $found in
    "${4:-/usr}/$libdir_rel/cmake/vqrvfy") ;;
    *) fail "find_package(vqrvfy) found $(printf '%s' "$found" | cat -v), not ${4:-/usr}/$libdir_rel/cmake/vqrvfy" ;;
  esac
  pass "the C host builds with find_package(vqrvfy) from $found, linked to vqrvfy::vqrvfy"
}
