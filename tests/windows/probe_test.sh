#!/usr/bin/env bash
# Checks the 32-bit x86 probe of wine_support.sh, which decides whether the
# Windows checks run 32-bit Wine: one table of probes (the real one, and ones
# with a byte changed), stand-in runners (VQRVFY_I386_PROBE_RUNNER) and
# binfmt_misc folders (VQRVFY_BINFMT_MISC_DIR), each row with the verdict it
# must give (can, cannot, failed) and a piece of the line that says why.
# The real probe executed directly must give a definite answer (can where
# this machine executes 32-bit x86 programs, cannot where it does not), never
# a failure; every other row gives the same answer on any machine.
#
#   bash tests/windows/probe_test.sh
#
# Ends with the line "N passed, N failed" and a non-zero status on any
# failure. Packages: binutils (readelf).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# The probe, pass, fail and finish.
source "$root/tests/windows/wine_support.sh"

work=$(mktemp -d /tmp/vqrvfy-probe-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/probes" "$work/runners" "$work/binfmt"

# --- probes: the real one, and copies with one byte changed or cut short
write_i386_probe "$work/probes/real"
# Writes a copy of the real probe named NAME with byte OFFSET set to HEX.
changed_probe() {
  cp "$work/probes/real" "$work/probes/$1"
  printf '%b' "\\x$3" | dd of="$work/probes/$1" bs=1 seek="$2" conv=notrunc status=none
}
changed_probe class64 4 02      # ELF64
changed_probe arm 18 28         # machine ARM
changed_probe shared 16 03      # type DYN
head -c 40 "$work/probes/real" >"$work/probes/short"
chmod 700 "$work/probes/short"

# --- stand-in runners: what executing the probe said, and its status
runner() { printf '#!/bin/sh\n%s\n' "$2" >"$work/runners/$1"; chmod 700 "$work/runners/$1"; }
runner exec-format-error 'echo "$1: cannot execute binary file: Exec format error" >&2; exit 126'
runner other-error 'echo "$1: error while loading shared libraries: libc.so.6" >&2; exit 1'
runner exits-0 'exit 0'
runner exits-42 'exit 42'
runner exec-format-error-42 'echo "$1: Exec format error" >&2; exit 42'
runner exec-format-error-0 'echo "$1: Exec format error" >&2; exit 0'

# --- binfmt_misc folders, the entries as the kernel shows them
#   entry FOLDER NAME LINE...
# writes the entry NAME (first line enabled or disabled) into the folder,
# which also holds register and status (enabled unless set otherwise).
entry() {
  local dir=$work/binfmt/$1 name=$2
  shift 2
  mkdir -p "$dir"
  [ -e "$dir/register" ] || : >"$dir/register"
  [ -e "$dir/status" ] || echo enabled >"$dir/status"
  printf '%s\n' "$@" >"$dir/$name"
}
qemu_i386=("interpreter /usr/libexec/qemu-binfmt/i386-binfmt-P" "flags: POCF" "offset 0"
           "magic 7f454c4601010100000000000000000002000300"
           "mask fffffffffffefefcfffffffffffffffffeffffff")
mkdir "$work/binfmt/none"
entry qemu-i386 qemu-i386 enabled "${qemu_i386[@]}"
entry qemu-i386-disabled qemu-i386 disabled "${qemu_i386[@]}"
entry status-disabled qemu-i386 enabled "${qemu_i386[@]}"
echo disabled >"$work/binfmt/status-disabled/status"
entry other-machines qemu-x86_64 enabled "interpreter /usr/libexec/qemu-binfmt/x86_64-binfmt-P" \
  "flags: POCF" "offset 0" "magic 7f454c4602010100000000000000000002003e00" \
  "mask fffffffffffefefcfffffffffffffffffeffffff"
entry other-machines qemu-arm enabled "interpreter /usr/libexec/qemu-binfmt/arm-binfmt-P" \
  "flags: POCF" "offset 0" "magic 7f454c4601010100000000000000000002002800" \
  "mask ffffffffffffff00fffffffffffffffffeffffff"
entry other-machines mono enabled "interpreter /usr/bin/mono" "flags: " "extension .exe"
entry any-elf32 elf32 enabled "interpreter /usr/local/bin/run32" "flags: " "offset 0" \
  "magic 7f454c460101"
entry machine-masked any-elf enabled "interpreter /usr/local/bin/run-elf" "flags: " "offset 0" \
  "magic 7f454c4601010100000000000000000002000000" \
  "mask fffffffffffefefcfffffffffffffffffeff0000"
entry elsewhere shifted enabled "interpreter /usr/local/bin/shifted" "flags: " "offset 4" \
  "magic 7f454c4601010100000000000000000002000300"
entry hidden .qemu-i386 enabled "${qemu_i386[@]}"
entry not-hex broken enabled "interpreter /usr/local/bin/broken" "flags: " "offset 0" \
  "magic 7f454c46010101zz"

# --- the table: name; probe; runner (- for none); binfmt folder (real for
# the machine's own); verdicts allowed; a piece of the line that says why
# (empty: any)
rows="
the real probe, executed directly;real;-;real;can,cannot;
stand-in: Exec format error, status 126;real;exec-format-error;none;cannot;(probe: Exec format error)
stand-in: another error, status 1;real;other-error;none;failed;status 1, said
stand-in: status 0, nothing said;real;exits-0;none;failed;status 0, said ''
stand-in: Exec format error, status 42;real;exec-format-error-42;none;failed;status 42, said
stand-in: Exec format error, status 0;real;exec-format-error-0;none;failed;status 0, said
stand-in: status 42 (a machine that runs it);real;exits-42;none;can;exited 42
ELF class changed to ELF64, executed directly;class64;-;none;failed;Class 'ELF64'
ELF class changed, stand-in Exec format error;class64;exec-format-error;none;failed;Class 'ELF64'
machine changed to ARM;arm;exits-42;none;failed;Machine 'ARM'
type changed to DYN;shared;exits-42;none;failed;Type 'DYN
cut to 40 bytes;short;exec-format-error;none;failed;readelf
the real probe and an enabled qemu-i386 entry;real;-;qemu-i386;cannot;
status 42 and an enabled qemu-i386 entry;real;exits-42;qemu-i386;cannot;(qemu-i386, an emulator)
status 42 and a disabled qemu-i386 entry;real;exits-42;qemu-i386-disabled;can;exited 42
status 42, binfmt_misc disabled, qemu-i386 enabled;real;exits-42;status-disabled;can;binfmt_misc is disabled
status 42, qemu-x86_64, qemu-arm and a .exe entry;real;exits-42;other-machines;can;exited 42
status 42 and an entry for every ELF32 LE program;real;exits-42;any-elf32;cannot;(elf32, an emulator)
status 42 and an entry whose mask leaves out the machine;real;exits-42;machine-masked;cannot;(any-elf, an emulator)
status 42 and an i386 magic at offset 4;real;exits-42;elsewhere;can;exited 42
status 42 and an enabled qemu-i386 entry named .qemu-i386;real;exits-42;hidden;cannot;(.qemu-i386, an emulator)
status 42 and an entry whose magic is not hex;real;exits-42;not-hex;failed;cannot be read
status 42 and a binfmt_misc folder that is not there;real;exits-42;missing;failed;no folder
"
while IFS=';' read -r name probe runner binfmt want why; do
  [ -n "$name" ] || continue
  got=$(unset VQRVFY_I386_PROBE_RUNNER VQRVFY_BINFMT_MISC_DIR
        [ "$runner" = - ] || export VQRVFY_I386_PROBE_RUNNER="$work/runners/$runner"
        [ "$binfmt" = real ] || export VQRVFY_BINFMT_MISC_DIR="$work/binfmt/$binfmt"
        classify_i386_probe "$work/probes/$probe"
        printf '%s\n%s' "$i386_verdict" "$i386_why")
  verdict=${got%%$'\n'*}
  text=${got#*$'\n'}
  if [[ ,$want, != *",$verdict,"* ]]; then
    fail "$name: $verdict ($text), want $want"
  elif [[ $text != *"$why"* ]]; then
    fail "$name: $verdict, but the line says '$text', want it to say '$why'"
  else
    pass "$name: $verdict ($text)"
  fi
done <<<"$rows"
finish
