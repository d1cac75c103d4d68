#!/usr/bin/env bash
# Runs one Windows program under wine64 and passes its exit code on.
#
# Wine's background processes (wineserver, services) inherit the caller's stdout and
# stderr, so a caller reading a pipe (ctest, `| grep`) would wait for them. The program's
# output therefore goes to files that are printed once it has ended.
# A GUI program needs a display: without DISPLAY it runs under its own Xvfb.
set -u

if [ $# -lt 1 ] || [ "$1" = "--help" ]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2
  echo "  WINEPREFIX selects the prefix (default: build/wine-prefix of this tree)" >&2
  echo "  ALSA_CONFIG_PATH: ALSA's and the prefix's krv5-alsa.conf when it has one" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../../build/wine-prefix}

if [ ! -d "$WINEPREFIX" ]; then
  "$here/make-prefix.sh" "$WINEPREFIX" >&2 || exit 1
fi
source "$here/wine-env.sh"

out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT

run() {
  if [ -n "${DISPLAY:-}" ]; then
    wine "$@" </dev/null >"$out" 2>"$err"
  else
    xvfb-run -a -s '-screen 0 1280x1024x24' wine "$@" </dev/null >"$out" 2>"$err"
  fi
}

run "$@"
rc=$?
# Now and then Wine fails to start a program while others start beside it: it ends
# with an error status before the program wrote anything. Such a run is tried once
# more; a program that ran and failed has written something and is not retried.
if [ $rc -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine-run: $1 ended with status $rc before writing anything; running it once more" >&2
  run "$@"
  rc=$?
fi
cat "$out"
cat "$err" >&2
exit $rc
