#!/usr/bin/env bash
# Builds the Debian packages libvqrvfy1 (the library), libvqrvfy-dev (what
# building a host needs) and vqrvfy (the command and its manual page) from a
# Release build for the prefix /usr in build-deb/, without the tests.
#   bash scripts/package.sh     prints the folder of the .deb files last,
#                               alone on standard output (build-deb/packages)
# The build's own output goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-deb"
bash scripts/install_packages.sh .ci/packages-build.txt >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVQRVFY_TESTS=OFF -DVQRVFY_DEBIAN_PACKAGES=ON >&2
cmake --build "$build" -j2 >&2

out=$PWD/$build/packages
staging=$PWD/$build/cpack
rm -rf "$out" "$staging"
if ! (cd "$build" && cpack -G DEB -B "$staging" >cpack.log 2>&1); then
  echo "package: cpack failed; its output ($build/cpack.log) ends:" >&2
  tail -n 30 "$build/cpack.log" >&2
  exit 1
fi
mkdir "$out"
shopt -s nullglob
debs=("$staging"/*.deb)
if [ ${#debs[@]} -ne 3 ]; then
  echo "package: cpack made ${#debs[@]} .deb files in $staging, not 3" >&2
  exit 1
fi
mv "${debs[@]}" "$out/"
rm -rf "$staging"

# libvqrvfy1's ldconfig runs from its trigger: the postinst and postrm CPack
# adds, which only call ldconfig, go (Debian's lintian warns of them).
lib_deb=$(echo "$out"/libvqrvfy1_*.deb)
unpacked=$PWD/$build/libvqrvfy1.unpacked
rm -rf "$unpacked"
dpkg-deb -R "$lib_deb" "$unpacked"
for script in postinst postrm; do
  if [ -f "$unpacked/DEBIAN/$script" ] &&
     ! grep -Evq '^(#.*|set -e|[[:space:]]*ldconfig|if \[ "\$1" = "[a-z]+" \]; then|fi|)$' \
       "$unpacked/DEBIAN/$script"; then
    rm "$unpacked/DEBIAN/$script"
  fi
done
dpkg-deb --root-owner-group -b "$unpacked" "$lib_deb" >&2
rm -rf "$unpacked"
ls -l "$out" >&2
echo "$out"
