# What the Windows checks share (run_wine_tests.sh, check_kits.sh): the Wine
# loaders, vqrvfy.dll's entries, the pass/fail count, and whether this
# machine executes 32-bit x86 programs. Sourced, not run.
#
# 32-bit Wine needs a kernel that executes 32-bit x86 programs, and some do
# not although their config names IA32 emulation: only executing one tells.
# The probe is a static ELF32 i386 program of 96 bytes, written here, that
# exits 42. Where it cannot run (its execution says "Exec format error"), or
# where an enabled i386 entry of binfmt_misc (an emulator such as qemu-i386,
# which cannot carry 32-bit Wine) would run it, the 32-bit builds and every
# check that executes nothing still run, and one line says why 32-bit Wine
# did not. Any other answer of the probe is a failure, never a skip.
#   VQRVFY_I386_PROBE_RUNNER  a command (words split on blanks) that executes
#                             the probe, given its path, in place of the
#                             kernel; default: the probe is executed
#                             directly. A runner that prints
#                             "PATH: cannot execute binary file: Exec format
#                             error" and exits 126 stands in for a machine
#                             that cannot. readelf still checks the probe's
#                             own bytes.
#   VQRVFY_BINFMT_MISC_DIR    the binfmt_misc folder (default
#                             /proc/sys/fs/binfmt_misc).

# The loaders and servers of both Wines: plain `wine` is the 32-bit one once
# wine32:i386 is installed.
wine64=/usr/lib/wine/wine64
wineserver64=/usr/lib/wine/wineserver64
wine32=/usr/lib/wine/wine
wineserver32=/usr/lib/wine/wineserver32

# vqrvfy.dll's exports, in the export table's order: every entry of
# include/vqrvfy.h.
vqrvfy_exports="FtpCloseSession FtpOpenSession FtpSessionLogin GS GSWINAPI VQRVFY VqrvfyDiscardTemporaries VqrvfyHoldFolder VqrvfyLastFailure VqrvfyReleaseFolder VqrvfyRestoreTerminal VqrvfySetDialogHandler VqrvfyShowDialog VqrvfyVersion"
# Each entry with the bytes of arguments that its 32-bit stdcall function
# pops: the N of its decorated name _NAME@N.
vqrvfy_stdcall_bytes="VQRVFY:12 GS:16 GSWINAPI:28 FtpOpenSession:16 FtpCloseSession:4 FtpSessionLogin:4 VqrvfyDiscardTemporaries:0 VqrvfyHoldFolder:0 VqrvfyLastFailure:4 VqrvfyReleaseFolder:0 VqrvfyRestoreTerminal:0 VqrvfySetDialogHandler:8 VqrvfyShowDialog:4 VqrvfyVersion:0"

passed=0
failed=0
pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
finish() {
  echo "$passed passed, $failed failed"
  exit $((failed == 0 ? 0 : 1))
}

# Stops the run at once when one of the tools named is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      fail "tools: $tool is missing (see the packages above)"
      finish
    fi
  done
}

# Wine without its debug output, and no Mono or Gecko installer in a new
# prefix.
quiet_wine() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# A Unix path as Wine's Z: drive shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Text from outside (tools, programs under test) with its control
# characters shown as ^X, fit for a terminal.
printable() { LC_ALL=C cat -v; }
# The first lines of such text as one printable line.
one_line() { sed -n '1,3p' | tr '\n' ' ' | sed 's/ $//' | printable; }

# --- the 32-bit x86 probe

# Writes the probe to FILE (a name in a folder of the caller's own):
#   ELF header (52 bytes): ELF32, little endian, EXEC, Intel 80386, entry
#     0x08048054, one program header at 52;
#   PT_LOAD (32 bytes): the whole file at 0x08048000, read and execute;
#   code (12 bytes): mov eax,1; mov ebx,42; int 0x80 (exit(42)).
write_i386_probe() {
  printf '%b' \
    '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
    '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00' \
    '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
    '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
    '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' >"$1"
  chmod 700 "$1"
}

# Whether the binfmt_misc entry FILE would hand an ELF32 little-endian i386
# program to its interpreter: enabled, its magic at offset 0 (also where no
# offset is shown), and its magic under its mask agreeing with such a header
# at bytes 0-5 (\x7fELF, ELF32, little endian) and 18-19 (machine 3, Intel
# 80386); bytes past the magic are not looked at by the kernel. The kernel
# shows an entry as lines
#   enabled / interpreter ... / flags: ... / offset 0 /
#   magic 7f454c4601010100000000000000000002000300 / mask fffffffffffefe...
# Status 0: it would; 1: it would not (or it matches by file name); 2: the
# entry cannot be read or its magic is not hex.
binfmt_entry_takes_i386() {
  local first="" line offset=0 magic="" mask="" i m want
  { IFS= read -r first || true
    while IFS= read -r line || [ -n "$line" ]; do
      case $line in
        "offset "*) offset=${line#offset } ;;
        "magic "*) magic=${line#magic } ;;
        "mask "*) mask=${line#mask } ;;
      esac
    done; } 2>/dev/null <"$1" || return 2
  [ "$first" = enabled ] && [ -n "$magic" ] || return 1
  [[ $magic =~ ^([0-9a-fA-F]{2})+$ ]] && [[ $mask =~ ^([0-9a-fA-F]{2})*$ ]] || return 2
  [ "$offset" = 0 ] || return 1
  for want in 0:7f 1:45 2:4c 3:46 4:01 5:01 18:03 19:00; do
    i=${want%%:*}
    [ $((2 * i)) -lt ${#magic} ] || continue
    m=ff
    [ $((2 * i)) -ge ${#mask} ] || m=${mask:2*i:2}
    [ $((0x${magic:2*i:2} & 0x$m)) -eq $((0x${want#*:} & 0x$m)) ] || return 1
  done
  return 0
}

# Sets i386_verdict and i386_why for the probe FILE, as this machine (or
# VQRVFY_I386_PROBE_RUNNER) executes it:
#   can     it exited 42, and no enabled i386 binfmt_misc entry would take it;
#   cannot  its execution said "Exec format error" (and the status was not 0
#           or 42), or it exited 42 where such an entry would have run it;
#   failed  anything else, and a probe that readelf does not show as an
#           ELF32 Intel 80386 EXEC program: a broken probe must not turn the
#           32-bit runs off on every machine.
# i386_why is one line for the operator.
classify_i386_probe() {
  local probe=$1 header field want said output status=0 runner=() dir entry state
  i386_verdict=failed
  if ! header=$(LC_ALL=C readelf -h "$probe" 2>&1); then
    i386_why="readelf -h cannot read the probe: $(printf '%s' "$header" | one_line)"
    return 0
  fi
  for want in "Class:ELF32" "Machine:Intel 80386" "Type:EXEC (Executable file)"; do
    field=$(printf '%s\n' "$header" | sed -n "s/^ *${want%%:*}: *//p")
    if [ "$field" != "${want#*:}" ]; then
      i386_why="the probe is not what it must be: readelf shows ${want%%:*} '$(printf '%s' "$field" | one_line)', want '${want#*:}'"
      return 0
    fi
  done

  [ -z "${VQRVFY_I386_PROBE_RUNNER:-}" ] || read -r -a runner <<<"$VQRVFY_I386_PROBE_RUNNER"
  said=$(${runner[@]+"${runner[@]}"} "$probe" 2>&1) || status=$?
  output=$(printf '%s' "$said" | one_line)
  if [ "$status" -ne 0 ] && [ "$status" -ne 42 ] && [[ $said == *"Exec format error"* ]]; then
    i386_verdict=cannot
    i386_why="this machine's kernel does not execute 32-bit x86 programs (probe: Exec format error)"
    return 0
  fi
  if [ "$status" -ne 42 ] || [[ $said == *"Exec format error"* ]]; then
    i386_why="the probe${runner[*]:+ under $(printf '%s' "${runner[*]}" | one_line)} did not answer with exit status 42 or Exec format error: status $status, said '$output'"
    return 0
  fi

  # It ran: by the kernel, or by an emulator that binfmt_misc hands it to.
  # No folder: binfmt_misc is not mounted, and no entry applies; but a folder
  # named on purpose must be there.
  dir=${VQRVFY_BINFMT_MISC_DIR:-/proc/sys/fs/binfmt_misc}
  if [ -n "${VQRVFY_BINFMT_MISC_DIR:-}" ] && [ ! -d "$dir" ]; then
    i386_why="VQRVFY_BINFMT_MISC_DIR is no folder: $(printf '%s' "$dir" | one_line)"
    return 0
  fi
  if [ -f "$dir/status" ]; then
    state=$(head -n 1 "$dir/status" 2>/dev/null) || state=""
    if [ "$state" = disabled ]; then
      i386_verdict=can
      i386_why="the probe exited 42 (binfmt_misc is disabled: no emulator ran it)"
      return 0
    fi
  fi
  for entry in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
    [ -f "$entry" ] || continue
    case ${entry##*/} in register | status) continue ;; esac
    status=0
    binfmt_entry_takes_i386 "$entry" || status=$?
    case $status in
      0) i386_verdict=cannot
         i386_why="the probe ran, but an i386 binfmt_misc entry ($(printf '%s' "${entry##*/}" | one_line), an emulator) may have run it, which cannot carry 32-bit Wine"
         return 0 ;;
      1) ;;
      *) i386_why="the binfmt_misc entry $(printf '%s' "$entry" | one_line) cannot be read as one"
         return 0 ;;
    esac
  done
  i386_verdict=can
  i386_why="the probe exited 42"
}

# The probe, written to a folder of its own, executed once: sets
# i386_verdict and i386_why (see classify_i386_probe).
probe_i386() {
  local dir
  dir=$(mktemp -d /tmp/vqrvfy-i386-probe.XXXXXX)
  write_i386_probe "$dir/probe"
  classify_i386_probe "$dir/probe"
  rm -rf "$dir"
}

# What both scripts decide from the probe: wine32_runs is 1 where 32-bit
# Wine is to run, empty where it cannot. A failed probe is a failure of the
# run, and decides nothing: 32-bit Wine runs as it would anyway.
decide_wine32() {
  probe_i386
  case $i386_verdict in
    can) wine32_runs=1 ;;
    cannot) wine32_runs="" ;;
    *) fail "the 32-bit x86 probe: $i386_why"
       wine32_runs=1 ;;
  esac
}
