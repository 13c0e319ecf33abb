#!/usr/bin/env bash
# Builds the Windows kits that integrators unpack, one folder per
# architecture:
#
#   bash scripts/windows_kit.sh [--dist DIR] [win64] [win32]
#
# builds vqrvfy.dll with mingw-w64 (Release, in build-win64/ and build-win32/)
# and writes DIR/vqrvfy-VERSION-windows/win64/ and .../win32/ (DIR: dist/),
# VERSION being the project's version as CMake wrote it beside the DLL. Each
# holds vqrvfy.dll (with its version resource), vqrvfy.h, vqrvfy.def,
# vqrvfy.lib (for Microsoft's linker), libvqrvfy.dll.a (for MinGW) and
# README.txt (docs/windows-kit.txt) with host-guide.md and LICENSE.txt (the MIT
# licence of LICENSE). A kit is put together in a scratch
# folder and then moved into place whole, replacing the one there.
# tests/windows/check_kits.sh checks kits.
# Packages: cmake g++-mingw-w64-x86-64 g++-mingw-w64-i686 llvm
# libimage-exiftool-perl.
set -Eeuo pipefail
trap 'echo "windows_kit: line $LINENO: \"$BASH_COMMAND\" failed with status $?" | LC_ALL=C cat -v >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "windows_kit: $*" >&2; exit 1; }
# Text from outside with its control characters shown as ^X.
shown() { printf '%s' "$1" | LC_ALL=C cat -v; }

dist=$root/dist
arches=()
while [ $# -gt 0 ]; do
  case $1 in
    --dist)
      [ $# -ge 2 ] && [ -n "$2" ] || die "--dist needs a folder"
      dist=$2
      shift 2 ;;
    win64 | win32)
      [[ " ${arches[*]} " == *" $1 "* ]] || arches+=("$1")
      shift ;;
    *) die "unknown argument '$(shown "$1")' (usage: windows_kit.sh [--dist DIR] [win64] [win32])" ;;
  esac
done
[ ${#arches[@]} -gt 0 ] || arches=(win64 win32)

for need in cmake:cmake llvm-dlltool:llvm llvm-readobj:llvm llvm-nm:llvm \
            exiftool:libimage-exiftool-perl \
            x86_64-w64-mingw32-g++-win32:g++-mingw-w64-x86-64 \
            i686-w64-mingw32-g++-win32:g++-mingw-w64-i686; do
  command -v "${need%%:*}" >/dev/null ||
    die "${need%%:*} is missing: apt-get install ${need#*:}"
done

# The architecture's build folder, CMake processor, binutils prefix,
# llvm-dlltool machine and bits.
arch_settings() {
  case $1 in
    win64) build=$root/build-win64 processor=x86_64 triple=x86_64-w64-mingw32
           machine=i386:x86-64 bits=64 ;;
    win32) build=$root/build-win32 processor=i686 triple=i686-w64-mingw32
           machine=i386 bits=32 ;;
  esac
}

build_dll() {
  local log=$work/build-$1.log
  if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$processor.cmake" &&
         cmake --build "$build" -j2 --target vqrvfy_shared; } >"$log" 2>&1; then
    LC_ALL=C cat -v "$log" >&2
    die "$1: building vqrvfy.dll in $build failed (its log is above)"
  fi
}

# The version CMake wrote beside the DLL: MAJOR.MINOR.PATCH, nothing else.
project_version() {
  local file=$build/vqrvfy-version.txt line
  [ -f "$file" ] || die "$file is missing: the build did not write the version"
  line=$(head -c 64 "$file")
  line=${line%%$'\n'*}
  [[ $line =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    die "$file holds no version MAJOR.MINOR.PATCH: '$(shown "$line")'"
  printf '%s' "$line"
}

# The DLL's exports as "NAME RVA" lines, in its export table's order.
dll_exports() {
  llvm-readobj --coff-exports "$1" |
    awk '/^ *Name: / {name = $2} /^ *RVA: / {print name, $2}'
}

# The one stdcall function _NAME@N at ADDRESS among the DLL's symbols.
stdcall_symbol() {
  local name=$1 address found
  address=$(printf '%08x' "$2")
  found=$(awk -v a="$address" -v n="$name" '$1 == a && $3 ~ ("^_" n "@[0-9]+$") {print $3}' \
            "$work/symbols.txt" | sort -u)
  [ -n "$found" ] && [ "$(printf '%s\n' "$found" | wc -l)" -eq 1 ] ||
    die "the 32-bit export $name leads to no single stdcall function _$name@N"
  printf '%s' "$found"
}

# vqrvfy.def from the DLL's export table. A 32-bit entry is written with the
# stdcall suffix of the function it leads to (VQRVFY@12), so that an import
# library made with dlltool -k maps the compiler's _VQRVFY@12 to the DLL's
# plain export VQRVFY.
write_def() {
  local dll=$1 def=$2 name rva base=0 entries=()
  dll_exports "$dll" >"$work/exports.txt" || die "cannot read the exports of $dll"
  if [ "$bits" = 32 ]; then
    base=$(llvm-readobj --file-headers "$dll" | awk '/^ *ImageBase: / {print $2}')
    [[ $base =~ ^0x[0-9A-Fa-f]+$ ]] || die "no image base in $dll"
    llvm-nm --defined-only "$dll" >"$work/symbols.txt" || die "cannot read the symbols of $dll"
  fi
  while read -r name rva; do
    [[ $name =~ ^[A-Za-z_][A-Za-z0-9_]*$ && $rva =~ ^0x[0-9A-Fa-f]+$ ]] ||
      die "$dll has an export no C entry can be: '$(shown "$name $rva")'"
    if [ "$bits" = 32 ]; then
      name=$(stdcall_symbol "$name" $((base + rva)))
      name=${name#_}
    fi
    entries+=("$name")
  done <"$work/exports.txt"
  [ ${#entries[@]} -gt 0 ] || die "$dll exports nothing"
  {
    printf '; vqrvfy.dll %s, %s-bit Windows: its exports.\n' "$version" "$bits"
    [ "$bits" = 64 ] ||
      printf '; Each carries its stdcall suffix, which an import library strips\n; to name the plain export (dlltool -k, llvm-dlltool -k).\n'
    printf 'LIBRARY "vqrvfy.dll"\nEXPORTS\n'
    printf '    %s\n' "${entries[@]}"
  } >"$def"
}

# vqrvfy.lib: a short import library (llvm-dlltool), which Microsoft's linker
# takes as it takes its own; libvqrvfy.dll.a: MinGW's (binutils' dlltool).
# Both from vqrvfy.def, and on 32-bit with -k: _VQRVFY@12 imports VQRVFY.
# (The .dll.a that ld writes beside the DLL names the 32-bit functions without
# their suffix, which callers of a stdcall function do not look for.)
make_import_libraries() {
  local kit=$1 kill_at=()
  [ "$bits" = 64 ] || kill_at=(-k)
  # dlltool writes its scratch objects into the current folder.
  (cd "$work" &&
   llvm-dlltool -m "$machine" "${kill_at[@]}" -d "$kit/vqrvfy.def" -l "$kit/vqrvfy.lib" &&
   "$triple-dlltool" "${kill_at[@]}" -D vqrvfy.dll -d "$kit/vqrvfy.def" \
     -l "$kit/libvqrvfy.dll.a") || die "$bits-bit import libraries from $kit/vqrvfy.def"
}

# The DLL's version resource must name this version.
check_version_resource() {
  local dll=$1 found
  found=$(exiftool -s3 -FileVersionNumber -OriginalFileName "$dll" | tr '\n' ' ')
  [ "$found" = "$version.0 vqrvfy.dll " ] ||
    die "the version resource of $dll says '$(shown "$found")', not $version.0 vqrvfy.dll"
}

# One architecture's kit in the folder KIT, from the DLL in $build.
make_kit() {
  local kit=$1
  mkdir "$kit"
  cp "$build/vqrvfy.dll" "$root/include/vqrvfy.h" "$kit/"
  check_version_resource "$kit/vqrvfy.dll"
  write_def "$kit/vqrvfy.dll" "$kit/vqrvfy.def"
  make_import_libraries "$kit"
  # Windows' own editors want CR LF.
  sed -e "s/@VERSION@/$version/g" -e "s/@BITS@/$bits/g" -e 's/$/\r/' \
    "$root/docs/windows-kit.txt" >"$kit/README.txt"
  cp "$root/docs/host-guide.md" "$kit/"
  sed -e 's/$/\r/' "$root/LICENSE" >"$kit/LICENSE.txt"
}

work=$(mktemp -d /tmp/vqrvfy-kit.XXXXXX)
stage=""
trap 'rm -rf "$work" ${stage:+"$stage"}' EXIT
export TMPDIR=$work

version=""
for arch in "${arches[@]}"; do
  arch_settings "$arch"
  echo "windows_kit: building $arch in $build"
  build_dll "$arch"
  found=$(project_version)
  [ -z "$version" ] || [ "$found" = "$version" ] ||
    die "the builds disagree on the version: $version and $found (reconfigure them)"
  version=$found
done

mkdir -p "$dist"
stage=$(mktemp -d "$dist/.vqrvfy-kit.XXXXXX")
target=$dist/vqrvfy-$version-windows
for arch in "${arches[@]}"; do
  arch_settings "$arch"
  make_kit "$stage/$arch"
done
mkdir -p "$target"
for arch in "${arches[@]}"; do
  rm -rf "${target:?}/$arch"
  mv -T "$stage/$arch" "$target/$arch"
  echo "windows_kit: $target/$arch: $(cd "$target/$arch" && echo *)"
done
