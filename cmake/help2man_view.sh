#!/usr/bin/env bash
# What help2man runs in place of the command (VQRVFY_BIN): the command's
# own --help and --version, with its usage lines in the form help2man reads
# as a synopsis ("Usage:", then "  or:") and everything else as it is.
set -euo pipefail
: "${VQRVFY_BIN:?VQRVFY_BIN must name the built command}"
"$VQRVFY_BIN" "$@" | sed -e '1s/^usage: /Usage: /' -e '2,/^$/s/^       vqrvfy /  or:  vqrvfy /'
