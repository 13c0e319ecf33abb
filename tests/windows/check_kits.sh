#!/usr/bin/env bash
# Checks the Windows kits that scripts/windows_kit.sh makes, for each
# architecture (win64, win32):
#   1. the files, and the DLL's version resource (the kit's version, the
#      DLL's names);
#   2. the same entries in the DLL, vqrvfy.def, vqrvfy.lib and
#      libvqrvfy.dll.a; on win32 each stored with its stdcall name (_VQRVFY@12)
#      and vqrvfy.lib importing it by the DLL's plain name;
#   3. tests/windows/kit_host.c, built from the kit's vqrvfy.h alone, links
#      with lld-link against vqrvfy.lib and with MinGW's gcc against
#      libvqrvfy.dll.a; on win32 it calls each entry through its stdcall
#      import, and each executable imports every entry by its plain name;
#   4. both executables run under Wine with the kit's DLL, each in a fresh
#      folder holding copies of examples/SUBMISSION.TRN, FTPQDA.CFG and FEIN/:
#      a file:// session on FEIN/, VQRVFY ends in 'U', UPLOAD\ZELKIFTP.TRN is
#      there, VqrvfyVersion() is the kit's version.
#
#   bash tests/windows/check_kits.sh [KIT]
#
# KIT is a folder vqrvfy-VERSION-windows; without it, the kits are built
# first with scripts/windows_kit.sh into a scratch folder. Ends with the line
# "N passed, N failed" and a non-zero status on any failure.
# Where this machine does not execute 32-bit x86 programs (a probe of 96
# bytes tells: see wine_support.sh, also for VQRVFY_I386_PROBE_RUNNER and
# VQRVFY_BINFMT_MISC_DIR), 4. is left out for win32 alone, and the line
# "win32: kit hosts not run under Wine: WHY" says so.
# Packages: those of scripts/windows_kit.sh, clang, lld, wine64, wine32:i386
# (after dpkg --add-architecture i386).
set -Eeuo pipefail
trap 'echo "check_kits.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" | LC_ALL=C cat -v >&2' ERR
root=$(cd "$(dirname "$0")/../.." && pwd)
# The Wine loaders, the DLL's entries, pass, fail and finish.
source "$root/tests/windows/wine_support.sh"

# Whether 32-bit Wine can run here: sets wine32_runs.
decide_wine32
require_tools clang lld-link llvm-dlltool llvm-readobj llvm-nm exiftool \
  x86_64-w64-mingw32-gcc-win32 i686-w64-mingw32-gcc-win32 "$wine64" "$wineserver64" timeout
[ -z "$wine32_runs" ] || require_tools "$wine32" "$wineserver32"

work=$(mktemp -d /tmp/vqrvfy-kits.XXXXXX)
# The Wine prefixes started, as PREFIX:WINESERVER, to stop with their processes.
prefixes=()
cleanup() {
  local entry
  for entry in ${prefixes[@]+"${prefixes[@]}"}; do
    WINEPREFIX=${entry%%:*} "${entry#*:}" -k 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The kit folder: the one given, or one built now.
kit=${1:-}
if [ -z "$kit" ]; then
  if ! bash "$root/scripts/windows_kit.sh" --dist "$work/dist" >"$work/kit.log" 2>&1; then
    printable <"$work/kit.log"
    fail "scripts/windows_kit.sh could not build the kits"
    finish
  fi
  kit=$(find "$work/dist" -mindepth 1 -maxdepth 1 -name 'vqrvfy-*-windows' -type d)
fi
if [ ! -d "$kit" ] || [[ ! $(basename -- "$kit") =~ ^vqrvfy-([0-9]+\.[0-9]+\.[0-9]+)-windows$ ]]; then
  fail "no kit folder vqrvfy-MAJOR.MINOR.PATCH-windows: '$(printf '%s' "$kit" | printable)'"
  finish
fi
kit=$(cd -- "$kit" && pwd)
version=${BASH_REMATCH[1]}
echo "-- kits $kit (version $version)"

# The architecture's machine, tools and Wine: sets the variables below
# (wine_runs: 1 where its Wine runs on this machine).
arch_settings() {
  case $1 in
    win64) machine=i386:x86-64 link_machine=x64 clang_target=x86_64-pc-windows-msvc
           gcc=x86_64-w64-mingw32-gcc-win32 pe_machine=IMAGE_FILE_MACHINE_AMD64
           wine=$wine64 wineserver=$wineserver64 wine_runs=1 ;;
    win32) machine=i386 link_machine=x86 clang_target=i686-pc-windows-msvc
           gcc=i686-w64-mingw32-gcc-win32 pe_machine=IMAGE_FILE_MACHINE_I386
           wine=$wine32 wineserver=$wineserver32 wine_runs=$wine32_runs ;;
  esac
}

# The six files, plain files, the header the project's.
check_files() {
  local arch=$1 dir=$2 name missing="" headers
  for name in vqrvfy.dll vqrvfy.h vqrvfy.def vqrvfy.lib libvqrvfy.dll.a README.txt host-guide.md \
              LICENSE.txt; do
    [ -f "$dir/$name" ] && [ ! -L "$dir/$name" ] || missing+=" $name"
  done
  if [ -n "$missing" ]; then
    fail "$arch: the kit lacks$missing"
    return 1
  fi
  pass "$arch: the kit holds vqrvfy.dll, vqrvfy.h, vqrvfy.def, vqrvfy.lib, libvqrvfy.dll.a, README.txt, host-guide.md, LICENSE.txt"
  if cmp -s <(tr -d '\r' <"$dir/LICENSE.txt") "$root/LICENSE"; then
    pass "$arch: LICENSE.txt is the project's LICENSE"
  else
    fail "$arch: LICENSE.txt differs from LICENSE"
  fi
  if cmp -s "$dir/vqrvfy.h" "$root/include/vqrvfy.h"; then
    pass "$arch: vqrvfy.h is include/vqrvfy.h"
  else
    fail "$arch: vqrvfy.h differs from include/vqrvfy.h"
  fi
  headers=$(llvm-readobj --file-headers "$dir/vqrvfy.dll" 2>&1 | printable)
  if [[ $headers == *"Machine: $pe_machine"* ]]; then
    pass "$arch: vqrvfy.dll is for $pe_machine"
  else
    fail "$arch: vqrvfy.dll is not for $pe_machine"
  fi
}

# The version resource, as exiftool reads it ("-Tag=value" lines): the kit's
# version and the DLL's names exactly, the descriptive texts present.
check_version_resource() {
  local arch=$1 dll=$2/vqrvfy.dll resource want tag value
  resource=$(exiftool -args -FileVersionNumber -ProductVersionNumber -FileVersion \
               -ProductVersion -OriginalFileName -ObjectFileType -FileDescription \
               -ProductName -CompanyName -LegalCopyright "$dll" | printable)
  for want in "FileVersionNumber=$version.0" "ProductVersionNumber=$version.0" \
              "FileVersion=$version" "ProductVersion=$version" \
              "OriginalFileName=vqrvfy.dll" "ObjectFileType=Dynamic link library" \
              FileDescription= ProductName= CompanyName= LegalCopyright=; do
    tag=${want%%=*}
    value=$(printf '%s\n' "$resource" | sed -n "s/^-$tag=//p")
    if [ -n "${want#*=}" ]; then
      same "$arch: version resource: $tag ${want#*=}" "$value" "${want#*=}"
    elif [ -n "$value" ]; then
      pass "$arch: version resource: $tag '$value'"
    else
      fail "$arch: version resource has no $tag"
    fi
  done
}

# Each file's entries as it stores them, sorted, one a line: on win32 the
# stdcall name without its leading underscore (VQRVFY@12).
dll_entries() { llvm-readobj --coff-exports "$1" | awk '/^ *Name: / {print $2}'; }
def_entries() { awk 'exports && NF && $1 !~ /^;/ {print $1} /^EXPORTS/ {exports = 1}' "$1"; }
# vqrvfy.lib: "SYMBOL TYPE" per import, TYPE how the import name is made
# from the symbol (name: as it is; undecorate: without _ and @N).
lib_entries() {
  llvm-readobj "$1" | awk '/^Name type: / {type = $3}
                           /^Symbol: __imp_/ {sub(/^__imp_/, "", $2); print $2, type}'
}
dll_a_entries() {
  llvm-nm --defined-only "$1" | awk '$3 ~ /^__imp_/ {sub(/^__imp_/, "", $3); print $3}'
}
sorted() {
  if [ "$arch" = win32 ]; then sed 's/^_//'; else cat; fi | LC_ALL=C sort
}
undecorated() { sed 's/@[0-9]*$//' | LC_ALL=C sort; }
# The entries as the .def and the import libraries must store them.
stored_names() {
  local entry
  if [ "$arch" = win64 ]; then
    printf '%s\n' $vqrvfy_exports | LC_ALL=C sort
  else
    for entry in $vqrvfy_stdcall_bytes; do echo "${entry%%:*}@${entry#*:}"; done | LC_ALL=C sort
  fi
}

# Passes when GOT equals WANT (lines), else fails showing both.
same() {
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    fail "$1: got '$(printf '%s' "$2" | tr '\n' ' ' | printable)', want '$(printf '%s' "$3" | tr '\n' ' ')'"
  fi
}

# The DLL's exports are the header's entries; the .def and both import
# libraries hold the same names, on win32 each as its stdcall NAME@N, and
# vqrvfy.lib imports each by the DLL's plain name.
check_entries() {
  local arch=$1 dir=$2 exports stored lib type want_type=name entry form="its plain name"
  exports=$(dll_entries "$dir/vqrvfy.dll" | sorted)
  same "$arch: vqrvfy.dll exports the entries of vqrvfy.h" "$exports" \
    "$(printf '%s\n' $vqrvfy_exports | LC_ALL=C sort)"
  stored=$(stored_names)
  if [ "$arch" = win32 ]; then
    want_type=undecorate
    form="its stdcall name ($(echo "$stored" | grep '^VQRVFY@'), ...)"
  fi
  lib=$(lib_entries "$dir/vqrvfy.lib")
  for entry in "vqrvfy.def:$(def_entries "$dir/vqrvfy.def" | sorted)" \
               "vqrvfy.lib:$(printf '%s\n' "$lib" | awk '{print $1}' | sorted)" \
               "libvqrvfy.dll.a:$(dll_a_entries "$dir/libvqrvfy.dll.a" | sorted)"; do
    same "$arch: ${entry%%:*} names the DLL's exports" \
      "$(printf '%s\n' "${entry#*:}" | undecorated)" "$exports"
    same "$arch: ${entry%%:*} holds each as $form" "${entry#*:}" "$stored"
  done
  type=$(printf '%s\n' "$lib" | awk '{print $2}' | sort -u)
  same "$arch: vqrvfy.lib imports each by name type '$want_type' (the DLL's plain name)" \
    "$type" "$want_type"
}

# kit_host.exe twice, neither with a C runtime: compiled by clang for the
# MSVC ABI and linked by lld-link against vqrvfy.lib (with a kernel32.lib
# made by llvm-dlltool from kit_host_kernel32.def), and compiled and linked
# by MinGW's gcc against libvqrvfy.dll.a. Of this project's files, the
# compilers see only the kit's.
build_hosts() {
  local arch=$1 dir=$2 w=$3 kill_at=() source=$root/tests/windows/kit_host.c
  local flags=(-ffreestanding -O2 -Wall -Wextra -Wpedantic -Werror -I "$dir")
  mkdir -p "$w/msvc" "$w/mingw"
  if [ "$arch" = win32 ]; then
    kill_at=(-k)
    cp "$root/tests/windows/kit_host_kernel32.def" "$w/kernel32.def"
  else
    sed 's/@[0-9]*$//' "$root/tests/windows/kit_host_kernel32.def" >"$w/kernel32.def"
  fi
  if (cd "$w" && llvm-dlltool -m "$machine" "${kill_at[@]}" -d kernel32.def -l kernel32.lib &&
      clang --target="$clang_target" -nostdlibinc "${flags[@]}" -c "$source" -o msvc/kit_host.obj &&
      lld-link /nologo /subsystem:console /nodefaultlib /machine:"$link_machine" \
        /out:msvc/kit_host.exe msvc/kit_host.obj "$dir/vqrvfy.lib" kernel32.lib) >"$w/msvc.log" 2>&1; then
    pass "$arch msvc: kit_host.c compiled by clang for the MSVC ABI, linked by lld-link with vqrvfy.lib"
  else
    printable <"$w/msvc.log"
    fail "$arch msvc: kit_host.c did not build with clang and lld-link"
  fi
  # Turning loops into memset calls needs a C runtime.
  if (cd "$w" && "$gcc" "${flags[@]}" -fno-tree-loop-distribute-patterns -c "$source" \
        -o mingw/kit_host.o &&
      "$gcc" -nostdlib -Wl,--fatal-warnings -o mingw/kit_host.exe mingw/kit_host.o \
        "$dir/libvqrvfy.dll.a" -lkernel32) >"$w/mingw.log" 2>&1; then
    pass "$arch mingw: kit_host.c compiled and linked by MinGW gcc with libvqrvfy.dll.a"
  else
    printable <"$w/mingw.log"
    fail "$arch mingw: kit_host.c did not build with MinGW gcc"
  fi
}

# The entries of vqrvfy.h that an object calls through imports, stored as
# stored_names has them.
object_calls() {
  llvm-nm -u "$1" | awk '{print $NF}' | sed -n 's/^__imp_//p' | sorted |
    awk -v names=" $vqrvfy_exports " '{n = $0; sub(/@[0-9]+$/, "", n)} index(names, " " n " ")'
}
# An executable's imports: "DLL SYMBOL" lines, DLL in lower case.
exe_imports() {
  llvm-readobj --coff-imports "$1" |
    awk '/^ *Name: / {dll = tolower($2)} /^ *Symbol: / {print dll, $2}'
}

# The host calls every entry through its import (on win32 _VQRVFY@12 and so
# on: the stdcall name), and the linker turned each into an import of the
# DLL's plain name; nothing else but kernel32 is imported.
check_imports() {
  local arch=$1 label=$2 object=$3 exe=$4 imports
  local form="its plain name"
  [ "$arch" = win64 ] || form="its stdcall name ($(stored_names | grep '^VQRVFY@'), ...)"
  same "$arch $label: kit_host calls each entry through the import of $form" \
    "$(object_calls "$object")" "$(stored_names)"
  imports=$(exe_imports "$exe")
  same "$arch $label: kit_host.exe imports each entry from vqrvfy.dll by its plain name" \
    "$(printf '%s\n' "$imports" | awk '$1 == "vqrvfy.dll" {print $2}' | LC_ALL=C sort)" \
    "$(printf '%s\n' $vqrvfy_exports | LC_ALL=C sort)"
  same "$arch $label: kit_host.exe imports from vqrvfy.dll and kernel32.dll only" \
    "$(printf '%s\n' "$imports" | awk '{print $1}' | sort -u | tr '\n' ' ')" \
    "kernel32.dll vqrvfy.dll "
}

# Runs one kit_host.exe under Wine, the kit's vqrvfy.dll beside it, in a
# fresh folder holding copies of the examples; passes on what it checked.
run_host() {
  local arch=$1 label=$2 exe=$3 dir=$4 w=$5/run-$2 status host_passed host_failed
  mkdir -p "$w/bin" "$w/work"
  cp "$exe" "$dir/vqrvfy.dll" "$w/bin/"
  cp -R "$root/examples/SUBMISSION.TRN" "$root/examples/FTPQDA.CFG" "$root/examples/FEIN" \
    "$w/work/"
  status=0
  (cd "$w/work" && KIT_HOST_VERSION=$version VQRVFY_DISPLAY=log VQRVFY_PAUSE_MS=0 \
     timeout 300 "$wine" "$w/bin/kit_host.exe") >"$w/out" 2>"$w/err" || status=$?
  # Windows programs may end their lines in CR LF.
  tr -d '\r' <"$w/out" | printable >"$w/out.txt"
  sed -n "s/^\(ok \|FAIL\)/$arch $label: &/p" "$w/out.txt"
  host_passed=$(awk '/^[0-9]+ passed, [0-9]+ failed$/ {print $1}' "$w/out.txt")
  host_failed=$(awk '/^[0-9]+ passed, [0-9]+ failed$/ {print $3}' "$w/out.txt")
  passed=$((passed + ${host_passed:-0}))
  failed=$((failed + ${host_failed:-0}))
  if [ "$status" -ne 0 ] || [ -z "$host_passed" ]; then
    sed '/^ok \|^FAIL\|^[0-9]* passed, [0-9]* failed$/d' "$w/out.txt" | head -n 20
    head -n 20 "$w/err" | printable
    fail "$arch $label: kit_host.exe under $wine exited with status $status"
  elif [ -s "$w/work/UPLOAD/ZELKIFTP.TRN" ]; then
    pass "$arch $label: kit_host.exe under Wine: $(wc -c <"$w/work/UPLOAD/ZELKIFTP.TRN") bytes in UPLOAD/ZELKIFTP.TRN"
  else
    fail "$arch $label: kit_host.exe passed, but UPLOAD/ZELKIFTP.TRN is missing or empty"
  fi
}

# Everything above for one architecture's kit folder.
check_kit() {
  local arch=$1 dir=$kit/$1 w=$work/$1 label
  arch_settings "$arch"
  echo "-- $arch: $dir"
  check_files "$arch" "$dir" || return 0
  check_version_resource "$arch" "$dir"
  check_entries "$arch" "$dir"
  build_hosts "$arch" "$dir" "$w"
  for label in msvc mingw; do
    [ -f "$w/$label/kit_host.exe" ] || continue
    check_imports "$arch" "$label" "$(echo "$w/$label/kit_host.o"*)" "$w/$label/kit_host.exe"
  done
  if [ -z "$wine_runs" ]; then
    echo "$arch: kit hosts not run under Wine: $i386_why"
    return 0
  fi
  # A prefix of its own, made by the first program that runs in it.
  export WINEPREFIX=$work/prefix-$arch WINEARCH=$arch
  prefixes+=("$WINEPREFIX:$wineserver")
  for label in msvc mingw; do
    [ -f "$w/$label/kit_host.exe" ] || continue
    run_host "$arch" "$label" "$w/$label/kit_host.exe" "$dir" "$w"
  done
  "$wineserver" -k 2>/dev/null || true
}

quiet_wine
# The log display opens no window: no X display is needed, and none is used.
unset DISPLAY
for arch in win64 win32; do
  started=$SECONDS
  check_kit "$arch"
  echo "-- $arch took $((SECONDS - started)) s"
done
finish
