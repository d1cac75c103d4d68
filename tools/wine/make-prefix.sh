#!/usr/bin/env bash
# Creates the project's own 64-bit Wine prefix once, set up for tests under Xvfb.
set -euo pipefail

if [ $# -ne 1 ] || [ "$1" = "--help" ]; then
  echo "usage: make-prefix.sh PREFIX_DIR" >&2
  exit 2
fi

prefix=$1
if [ -f "$prefix/.krv5-ready" ]; then
  exit 0
fi

mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and installing them would ask the network.
export WINEDLLOVERRIDES="mscoree,mshtml="

echo "wine: creating prefix $prefix (once, about a minute)"
wineboot -i >/dev/null 2>&1 </dev/null
# Without a window manager Wine must draw the window frames itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
wineserver -w
touch "$prefix/.krv5-ready"
echo "wine: prefix ready"
