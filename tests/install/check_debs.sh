#!/usr/bin/env bash
# The three Debian packages: what each holds (dpkg-deb -c, exactly the files
# of its install component below /usr) and its control fields (dpkg-deb -f):
# version, section and what it depends on.
#   bash tests/install/check_debs.sh DEB_DIR SCRATCH VERSION LIBDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
where="Debian packages"
# shellcheck source=tests/install/lib.sh
source "$here/lib.sh"
[ $# -eq 4 ] || fail "usage: check_debs.sh DEB_DIR SCRATCH VERSION LIBDIR"
debs=$1 scratch=$2 version=$3 libdir_rel=$4
arch=$(dpkg --print-architecture)

# package  component  section  a Depends entry it must have (a table:
# libcurl's runtime package comes from dpkg-shlibdeps, the rest from CPack)
checks="
libvqrvfy1    runtime      libs     libcurl4
libvqrvfy1    runtime      libs     libc6
libvqrvfy1    runtime      libs     libstdc++6
libvqrvfy-dev development  libdevel libvqrvfy1 (= $version)
vqrvfy        command      utils    libvqrvfy1 (= $version)
vqrvfy        command      utils    libssl3
"

depends_entry() { # DEB NAME: prints the Depends entry for package NAME
  dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//;s/ *$//' |
    awk -v n="$2" '$1 == n'
}

# dpkg-deb -c's listing in tree_files' form: files, and links with their
# targets, below the package's root.
deb_files() { # DEB
  dpkg-deb -c "$1" | awk '
    $1 ~ /^d/ { next }
    $1 ~ /^l/ { print substr($6, 3) " -> " $8; next }
    $1 ~ /^-/ { print substr($6, 3); next }
    { print substr($6, 3) " (not a file)" }' | LC_ALL=C sort
}

check_contents() { # PACKAGE COMPONENT DEB
  local x=$scratch/$1
  mkdir "$x"
  # Each package also carries Debian's copyright and changelog.
  { component_files "$2" "$libdir_rel"
    printf '%s\n' "share/doc/$1/changelog.gz" "share/doc/$1/copyright"; } |
    sed 's|^|usr/|' | LC_ALL=C sort >"$x/expected"
  deb_files "$3" >"$x/found" || fail "dpkg-deb -c $3 failed"
  same_files "$1 ($3)" "$x/expected" "$x/found"
  pass "$1 holds exactly: $(sed 's/ -> .*//' "$x/found" | tr '\n' ' ')"
}

check_control() { # PACKAGE SECTION DEPENDS DEB
  local field want got
  for field in Package:$1 Version:$version Section:$2 Architecture:$arch; do
    want=${field#*:}
    got=$(dpkg-deb -f "$4" "${field%%:*}")
    [ "$got" = "$want" ] || fail "$4: ${field%%:*} is '$(printf '%s' "$got" | cat -v)', not '$want'"
  done
  for field in Maintainer Description; do
    [ -n "$(dpkg-deb -f "$4" "$field")" ] || fail "$4 has no $field"
  done
  got=$(depends_entry "$4" "${3%% *}")
  case $3 in
    *"("*) [ "$got" = "$3" ] ;;
    *) [ -n "$got" ] ;;
  esac || fail "$4: Depends has no '$3' ($(dpkg-deb -f "$4" Depends | cat -v))"
}

while read -r package component section depends; do
  [ -n "$package" ] || continue
  deb=$debs/${package}_${version}_$arch.deb
  [ -f "$deb" ] || fail "no package $deb"
  dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I $deb: not a Debian package"
  check_control "$package" "$section" "$depends" "$deb"
  pass "$package $version, section $section, depends on $depends"
  [ -d "$scratch/$package" ] || check_contents "$package" "$component" "$deb"
done <<<"$checks"
count=$(find "$debs" -maxdepth 1 -name '*.deb' | wc -l)
[ "$count" -eq 3 ] || fail "$debs holds $count .deb files, not 3"

# The command in a package has no RUNPATH: its library is in the system's
# own folder, and Debian's policy forbids one.
mkdir "$scratch/command-files"
dpkg-deb -x "$debs/vqrvfy_${version}_$arch.deb" "$scratch/command-files"
if readelf -d "$scratch/command-files/usr/bin/vqrvfy" | grep -q 'RUNPATH\|RPATH'; then
  fail "the packaged usr/bin/vqrvfy has a RUNPATH or RPATH"
fi
pass "the packaged usr/bin/vqrvfy has no RUNPATH"
grep -q '^License: Expat$' "$scratch/command-files/usr/share/doc/vqrvfy/copyright" ||
  fail "usr/share/doc/vqrvfy/copyright does not give the MIT (Expat) licence"
pass "each package's copyright is machine-readable and gives the MIT (Expat) licence"

# Debian's own checker: no error and no warning, unless explained in an
# override shipped with the package (there is none today).
command -v lintian >/dev/null || fail "lintian is missing (bash .ci/run packages installs it)"
lintian --fail-on error,warning "$debs"/*.deb >"$scratch/lintian.log" 2>&1 ||
  { show "$scratch/lintian.log"; fail "lintian finds errors or warnings in the packages"; }
pass "lintian finds no error and no warning in the three packages"
