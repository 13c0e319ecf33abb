#!/usr/bin/env bash
# The Windows build's checks:
#   1. builds vqrvfy.dll for 64-bit (build-win64/) and 32-bit Windows
#      (build-win32/) with mingw-w64, warnings as errors;
#   2. checks both DLLs' exports (the public header's plain names; on 32-bit
#      each bound to its stdcall function) and that they import system DLLs
#      only;
#   then for each DLL, the 64-bit one under wine64 and the 32-bit one under
#   32-bit Wine (wine32:i386, a win32 prefix of its own), each with the
#   Windows host built for its architecture:
#   3. runs the Windows host's scenarios under Wine, with a pyftpdlib server
#      on 127.0.0.1, and checks what the server was sent;
#   4. shows the progress and the error dialog under Xvfb, checks that the
#      windows exist with their titles, and captures them.
#
#   bash tests/windows/run_wine_tests.sh [--shots-to DIR]
#
# The 64-bit captures go to build-win64/shots/ (or DIR), the 32-bit ones to
# build-win32/shots/. Ends with the line "N passed, N failed" and a non-zero
# status on any failure.
# Where this machine does not execute 32-bit x86 programs (a probe of 96
# bytes tells: see wine_support.sh, also for VQRVFY_I386_PROBE_RUNNER and
# VQRVFY_BINFMT_MISC_DIR), 3. and 4. run for the 64-bit DLL alone, and the
# line "i686: not run under Wine: WHY" says so.
# Packages: g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 wine32:i386 (after
# dpkg --add-architecture i386) python3-pyftpdlib xvfb imagemagick xdotool
# fonts-liberation.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
shots="$root/build-win64/shots"
if [ "${1:-}" = "--shots-to" ] && [ -n "${2:-}" ]; then
  mkdir -p "$2"
  shots=$(cd "$2" && pwd)
fi
# The Wine loaders, the DLL's entries, pass, fail and finish.
source "$root/tests/windows/wine_support.sh"

# Whether 32-bit Wine can run here: sets wine32_runs.
decide_wine32
require_tools x86_64-w64-mingw32-g++-win32 i686-w64-mingw32-g++-win32 "$wine64" \
  "$wineserver64" Xvfb import identify xdotool
[ -z "$wine32_runs" ] || require_tools "$wine32" "$wineserver32"

work=$(mktemp -d /tmp/vqrvfy-wine.XXXXXX)
server_pid=""
xvfb_pid=""
# The wineserver of the prefix in use, to stop it with its Wine processes.
wineserver=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  if [ -n "${WINEPREFIX:-}" ] && [ -n "$wineserver" ]; then
    "$wineserver" -k 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- 1. builds
for build in x86_64:build-win64 i686:build-win32; do
  arch=${build%%:*}
  dir=$root/${build#*:}
  if cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
       -DCMAKE_BUILD_TYPE=Release -DVQRVFY_WERROR=ON >"$work/cmake-$arch.log" 2>&1 &&
     cmake --build "$dir" -j2 >>"$work/cmake-$arch.log" 2>&1; then
    pass "build: $dir/vqrvfy.dll"
  else
    cat "$work/cmake-$arch.log"
    fail "build: $arch"
    finish
  fi
done

# --- 2. exports and imports
expected_exports=$vqrvfy_exports
system_dlls=" comctl32.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll wininet.dll "
for build in x86_64:build-win64 i686:build-win32; do
  arch=${build%%:*}
  dll=$root/${build#*:}/vqrvfy.dll
  "$arch-w64-mingw32-objdump" -p "$dll" >"$work/pe-$arch.txt"
  names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' "$work/pe-$arch.txt" |
          awk '/\[ *[0-9]+\]/ {print $NF}' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$names" = "$expected_exports" ]; then
    pass "$arch exports exactly: $names"
  else
    fail "$arch exports: '$names', want '$expected_exports'"
  fi
  foreign=""
  for imported in $(awk '/DLL Name:/ {print tolower($3)}' "$work/pe-$arch.txt"); do
    case "$system_dlls" in *" $imported "*) ;; *) foreign="$foreign $imported" ;; esac
  done
  if [ -z "$foreign" ]; then
    pass "$arch imports system DLLs only"
  else
    fail "$arch imports DLLs a host does not have:$foreign"
  fi
done

# On 32-bit, each plain name must lead to its stdcall function, whose
# decorated symbol gives the bytes of arguments it pops.
pe32=$work/pe-i686.txt
base=$(awk '/^ImageBase/ {print $2}' "$pe32")
i686-w64-mingw32-nm "$root/build-win32/vqrvfy.dll" >"$work/nm-i686.txt"
for export in $vqrvfy_stdcall_bytes; do
  name=${export%%:*}
  bytes=${export#*:}
  ordinal=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' "$pe32" |
            sed -n "s/^\s*\[ *\([0-9]*\)\] $name\$/\1/p")
  rva=$(sed -n "s/^\s*\[ *$ordinal\] +base\[ *[0-9]*\] *\([0-9a-f]*\) Export RVA.*/\1/p" "$pe32")
  if [ -z "$ordinal" ] || [ -z "$rva" ] || [ -z "$base" ]; then
    fail "i686 export $name not found in the export tables"
    continue
  fi
  address=$(printf '%08x' $((0x$base + 0x$rva)))
  symbol=$(awk -v a="$address" '$1 == a && $2 == "T" {print $3}' "$work/nm-i686.txt" | head -1)
  if [ "$symbol" = "_${name}@${bytes}" ]; then
    pass "i686 export $name is the stdcall $symbol"
  else
    fail "i686 export $name leads to '$symbol', want _${name}@${bytes}"
  fi
done

# --- 3. and 4., once per architecture
# Every Wine process of the run uses this one X display: Wine's desktop
# process keeps the display of the first program that starts it.
display=""
for n in $(seq 90 99); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
done
if [ -z "$display" ]; then
  fail "no free X display number for Xvfb"
  finish
fi
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
xvfb_up=""
for _ in $(seq 1 100); do
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && { xvfb_up=1; break; }
  sleep 0.1
done
if [ -z "$xvfb_up" ]; then
  cat "$work/xvfb.log"
  fail "Xvfb did not start on $display"
  finish
fi
export DISPLAY=$display
quiet_wine

# Waits for a window with exactly this title; prints its id.
find_window() {
  local id=""
  for _ in $(seq 1 240); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.25
  done
  printf '%s' "$id"
}

# A capture with more than a handful of colours: a window, not a blank.
check_capture() {
  local colours
  colours=$(identify -format '%k' "$1" 2>/dev/null || echo 0)
  [ "$colours" -gt 8 ]
}

# Runs the scenarios and both dialogs for one architecture:
#   under_wine ARCH BUILD_DIR WINE WINESERVER WINEARCH SHOTS
# Each architecture has its own prefix, FTP server and files; the checks'
# names start with the architecture.
under_wine() {
  local arch=$1 build=$2 wine=$3 winearch=$5 shots=$6
  wineserver=$4
  local w="$work/$arch" host="$build/vqrvfy_windows_host.exe" started=$SECONDS
  echo "-- $arch: $host and $build/vqrvfy.dll under $wine"
  mkdir -p "$w"

  export WINEPREFIX="$build/wine-prefix"
  export WINEARCH=$winearch
  "$wineserver" -k 2>/dev/null || true  # one left from an earlier run
  if [ ! -f "$WINEPREFIX/.vqrvfy-ready" ]; then
    # Wine draws the title bars itself: the screenshots have no window
    # manager to draw them.
    if ! "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ \
         /d N /f >"$w/prefix.log" 2>&1; then
      cat "$w/prefix.log"
      fail "$arch: wine prefix $WINEPREFIX"
      return
    fi
    touch "$WINEPREFIX/.vqrvfy-ready"
  fi

  # --- 3. scenarios
  mkdir -p "$w/served" "$w/run"
  local password tls_password port="" status
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  tls_password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  /usr/bin/python3 "$root/tests/ftp_test_server.py" --dir "$w/served" --user prov \
    --password "$password" --commands "$w/commands.log" >"$w/server.out" 2>"$w/server.err" &
  server_pid=$!
  for _ in $(seq 1 100); do
    port=$(awk '/^PORT / {print $2}' "$w/server.out")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    cat "$w/server.err"
    fail "$arch: the FTP server did not come up"
    return
  fi

  # For the scenario "links planted at the names written": Unix links at
  # every name the module writes, all leading to run/victim, which the host
  # then checks is unchanged.
  mkdir -p "$w/run/planted-links/UPLOAD"
  printf '%s' "not the runner's to change" >"$w/run/victim"
  ln -s ../../victim "$w/run/planted-links/UPLOAD/ZELKIFTP.TRN"
  for name in FEINTBL.FLE FEINTBL.FLE.part FTPQDA.CFG.tmp; do
    ln -s ../victim "$w/run/planted-links/$name"
  done

  set +e
  (cd "$w/run" && VQRVFY_DISPLAY=log VQRVFY_PAUSE_MS=0 VQRVFY_TEST_FTP_PASSWORD="$password" \
     VQRVFY_TEST_TLS_PASSWORD="$tls_password" timeout 600 "$wine" "$host" scenarios \
     "$(windows_path "$w/served")" "ftp://127.0.0.1:$port/" prov) >"$w/host.out" 2>&1
  status=$?
  set -e
  # Windows programs end their lines in CR LF.
  tr -d '\r' <"$w/host.out" >"$w/host.txt" && mv "$w/host.txt" "$w/host.out"
  sed -n "s/^\(ok \|FAIL\|     \)/$arch: &/p" "$w/host.out"
  local host_passed host_failed
  host_passed=$(awk '/^[0-9]+ passed, [0-9]+ failed$/ {print $1}' "$w/host.out")
  host_failed=$(awk '/^[0-9]+ passed, [0-9]+ failed$/ {print $3}' "$w/host.out")
  if [ -n "$host_passed" ] && [ "$status" -eq 0 ] && [ "$host_failed" -eq 0 ]; then
    passed=$((passed + host_passed))
    echo "$arch: the Windows host's scenarios: $host_passed passed, 0 failed"
  else
    # What the lines above left out: the host's summary, or why it stopped.
    sed '/^ok \|^FAIL\|^     /d' "$w/host.out"
    passed=$((passed + ${host_passed:-0}))
    failed=$((failed + ${host_failed:-0}))
    fail "$arch: Windows host exited with status $status"
  fi

  # The log display: the error dialog as lines on stderr, nothing waits.
  mkdir -p "$w/log"
  if (cd "$w/log" && VQRVFY_DISPLAY=log VQRVFY_PAUSE_MS=0 timeout 300 "$wine" "$host" error-shot \
        2>"$w/log.err" >"$w/log.out") &&
     [ "$(tr -d '\r' <"$w/log.err")" = "$(printf 'Error!\nVERIFICATION ERROR: EOF upon reading VQR Transfer file!\n\nReturn Code: 10')" ]; then
    pass "$arch: log display writes the error dialog to stderr"
  else
    fail "$arch: log display wrote: $(od -c "$w/log.err" | head -5)"
  fi

  # What the server was sent: an ASCII transfer over a passive data
  # connection of the name exactly as given, and never a password that went
  # with a session needing TLS.
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  local commands=$w/commands.log
  if grep -qx 'TYPE A' "$commands" && grep -qx 'PASV\|EPSV' "$commands" &&
     ! grep -q '^PORT\|^EPRT' "$commands" &&
     grep -qx "RETR 'QDA.PZELKVQR.CLNC'" "$commands"; then
    pass "$arch: server saw TYPE A, a passive data connection and RETR 'QDA.PZELKVQR.CLNC'"
  else
    fail "$arch: server commands: $(tr '\n' '|' <"$commands" | sed "s/$password/<password>/g")"
  fi
  if grep -q "$tls_password" "$commands"; then
    fail "$arch: a session that needs TLS sent its password in the clear"
  else
    pass "$arch: sessions that need TLS sent nothing"
  fi

  # --- 4. the dialogs under Xvfb
  local id progress_pid error_pid
  mkdir -p "$shots" "$w/shots"
  (cd "$w/shots" && VQRVFY_DISPLAY=gui VQRVFY_PAUSE_MS=6000 \
     timeout 300 "$wine" "$host" progress-shot) >"$w/progress.out" 2>&1 &
  progress_pid=$!
  id=$(find_window "File Verification")
  if [ -n "$id" ]; then
    sleep 1  # the window system finishes drawing
    if import -window "$id" "$shots/progress_dialog.png" 2>"$w/import.err" &&
       check_capture "$shots/progress_dialog.png"; then
      pass "$arch: progress dialog 'File Verification' shown and captured"
    else
      cat "$w/import.err"
      fail "$arch: progress dialog capture is blank or failed"
    fi
  else
    fail "$arch: no window titled 'File Verification'"
  fi
  if wait "$progress_pid"; then
    pass "$arch: progress run ends with U"
  else
    cat "$w/progress.out"
    fail "$arch: progress run"
  fi

  (cd "$w/shots" && VQRVFY_DISPLAY=gui VQRVFY_PAUSE_MS=0 \
     timeout 300 "$wine" "$host" error-shot) >"$w/error.out" 2>&1 &
  error_pid=$!
  id=$(find_window "Error!")
  if [ -n "$id" ]; then
    sleep 1
    if import -window "$id" "$shots/error_dialog.png" 2>"$w/import.err" &&
       check_capture "$shots/error_dialog.png"; then
      pass "$arch: error dialog 'Error!' shown and captured"
    else
      cat "$w/import.err"
      fail "$arch: error dialog capture is blank or failed"
    fi
    # Enter presses the default button.
    xdotool key --window "$id" Return 2>/dev/null || true  # else the wait below fails
  else
    fail "$arch: no window titled 'Error!'"
  fi
  if wait "$error_pid"; then
    pass "$arch: error dialog closed with its default button, run ends with E"
  else
    cat "$w/error.out"
    fail "$arch: error run"
  fi
  echo "$arch captures: $shots"

  # The next architecture finds no window of this one.
  "$wineserver" -k 2>/dev/null || true
  echo "-- $arch under Wine took $((SECONDS - started)) s"
}

under_wine x86_64 "$root/build-win64" "$wine64" "$wineserver64" win64 "$shots"
if [ -n "$wine32_runs" ]; then
  under_wine i686 "$root/build-win32" "$wine32" "$wineserver32" win32 "$root/build-win32/shots"
else
  echo "i686: not run under Wine: $i386_why"
fi
finish
