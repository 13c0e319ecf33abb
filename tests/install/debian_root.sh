# A fresh Debian 12 root for the install checks (sourced by
# check_install.sh): made with debootstrap in the background while the
# packages build, /proc and /dev mounted while commands run in it, and
# everything below it unmounted before it is removed.
# shellcheck shell=bash

root_pid=""

# debootstrap in a process group of its own (setsid), so that stopping it
# stops its children too.
root_start() { # ROOT LOG
  setsid debootstrap --variant=minbase bookworm "$1" http://deb.debian.org/debian \
    </dev/null >"$2" 2>&1 &
  root_pid=$!
}

root_wait() { # ROOT LOG
  local status=0
  wait "$root_pid" || status=$?
  root_pid=""
  [ "$status" -eq 0 ] || { show "$2"; fail "debootstrap of $1 ended with status $status (log: $2)"; }
  [ -x "$1/usr/bin/apt-get" ] || fail "debootstrap left no apt-get in $1"
}

root_mount() { # ROOT
  mount -t proc proc "$1/proc" || fail "cannot mount /proc in $1"
  mount --bind /dev "$1/dev" || fail "cannot bind /dev into $1"
}

# Everything mounted at or below ROOT, deepest first.
root_mounts() { # ROOT
  findmnt -rn -o TARGET | awk -v r="$1" 'index($0, r "/") == 1' | sort -r
}

# Stops debootstrap if it still runs, and unmounts all below ROOT; says
# what it could not unmount and returns 1 then.
root_release() { # ROOT
  local m left
  if [ -n "$root_pid" ]; then
    kill -TERM -- "-$root_pid" 2>/dev/null || true
    wait "$root_pid" 2>/dev/null || true
    root_pid=""
  fi
  for m in $(root_mounts "$1"); do
    umount "$m" || echo "install check: cannot unmount $m" >&2
  done
  left=$(root_mounts "$1")
  [ -z "$left" ] || { echo "install check: still mounted: $left" >&2; return 1; }
}

# A command in the root, as root, with a clean environment of its own.
in_root() { # ROOT COMMAND...
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
