# What the Windows checks share (run_wine_tests.sh, check_kits.sh): the Wine
# loaders, vqrvfy.dll's entries, the pass/fail count. Sourced, not run.

# The loaders and servers of both Wines: plain `wine` is the 32-bit one once
# wine32:i386 is installed.
wine64=/usr/lib/wine/wine64
wineserver64=/usr/lib/wine/wineserver64
wine32=/usr/lib/wine/wine
wineserver32=/usr/lib/wine/wineserver32

# vqrvfy.dll's exports, in the export table's order: every entry of
# include/vqrvfy.h.
vqrvfy_exports="FtpCloseSession FtpOpenSession GS GSWINAPI VQRVFY VqrvfyDiscardTemporaries VqrvfyHoldFolder VqrvfyReleaseFolder VqrvfyRestoreTerminal VqrvfySetDialogHandler VqrvfyShowDialog VqrvfyVersion"
# Each entry with the bytes of arguments that its 32-bit stdcall function
# pops: the N of its decorated name _NAME@N.
vqrvfy_stdcall_bytes="VQRVFY:12 GS:16 GSWINAPI:28 FtpOpenSession:16 FtpCloseSession:4 VqrvfyDiscardTemporaries:0 VqrvfyHoldFolder:0 VqrvfyReleaseFolder:0 VqrvfyRestoreTerminal:0 VqrvfySetDialogHandler:8 VqrvfyShowDialog:4 VqrvfyVersion:0"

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
