#!/usr/bin/env bash
# The package's main job on this machine: a simulated Vantrel 7.1 Harbor card with
# the krv5 driver running on it, shown through krv5ctl and the mixer program
# KRV5Mixer.exe under Wine. Installs what is missing, builds the card host (bench
# preset, optimised) and the Windows package, and registers the package in the
# project's Wine prefix first.
#
# The mixer opens on the user's display when DISPLAY names one that answers; closing
# it stops the card. Without a display it runs on a private Xvfb, its window is
# written to build/run-card/mixer-BOARD.png and it is closed again.
# With --no-mixer: on a terminal the card runs until Ctrl-C, so that krv5ctl (or
# KRV5Api programs under Wine) can reach it from another terminal; not on a terminal
# (or with --once) the card is shown and stopped again.
set -uo pipefail

usage() {
  cat <<'USAGE'
usage: tools/run-card.sh [--no-mixer] [--once] [--board 7.1|5.1] [--listen HOST:PORT] [--settings FILE] [krv5-card options]
  --no-mixer    show the card through krv5ctl only, without the mixer program
  --once        with --no-mixer: show the card and stop (the default when not on a terminal)
  other options are passed to krv5-card (see build/bench/bin/krv5-card --help)
USAGE
}

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

once=0
[ -t 0 ] || once=1
mixer=1
board=7.1
card_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --once) once=1; shift ;;
    --no-mixer) mixer=0; shift ;;
    --board) board=${2:?--board needs a value}; card_args+=("$1" "$2"); shift 2 ;;
    -h|--help) usage; exit 0 ;;
    # Every option of krv5-card takes a value; krv5-card itself judges both.
    --*) card_args+=("$1" "${2:?$1 needs a value}"); shift 2 ;;
    *) echo "run-card: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done

tools/bootstrap/install-packages.sh || exit 1
# The optimised build: a card that ASIO hosts and players stream through in real
# time (the sanitized host preset is for the tests).
echo "== building krv5-card, krv5ctl and the ALSA plugin (bench preset: optimised, no sanitizers) =="
cmake --preset bench >/dev/null || exit 1
cmake --build --preset bench --target krv5-card krv5ctl krv5_alsa_pcm || exit 1
echo "== building the Windows package (win64 preset) and registering it in Wine =="
cmake --preset win64 >/dev/null || exit 1
cmake --build --preset win64 --target package_binaries || exit 1
if [ -f build/win64/bin/AsioKRV5.dll ]; then
  tools/wine/register-package.sh build/win64/bin || exit 1
else
  echo "run-card: no AsioKRV5.dll in build/win64/bin, nothing to register"
fi
# The card is the prefix's sound device too: DirectSound programs play through it.
tools/wine/register-sound-device.sh build/bench/alsa/krv5-alsa.conf || exit 1

bin=$top/build/bench/bin
log=$(mktemp)
"$bin/krv5-card" "${card_args[@]}" >"$log" 2>&1 &
card_pid=$!
trap 'kill -TERM $card_pid 2>/dev/null; wait $card_pid 2>/dev/null; cat "$log"; rm -f "$log"' EXIT

# krv5-card says where it listens once it serves.
address=
for _ in $(seq 100); do
  address=$(sed -n 's/^krv5-card: listening on \([^ ]*\).*/\1/p' "$log")
  [ -n "$address" ] && break
  kill -0 $card_pid 2>/dev/null || break
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "run-card: krv5-card did not start:" >&2
  exit 1
fi
export KRV5_CARD=$address

echo
echo "== the card, through krv5ctl (KRV5_CARD=$address) =="
"$bin/krv5ctl" list
for setting in rate ext-rate clock rate-lock spdif-config spdif-source digin-source out0-source frontjack asio-latency; do
  printf '%-14s ' "$setting"; "$bin/krv5ctl" get "$setting"
done
printf '%-14s ' "front volume"; "$bin/krv5ctl" get out-volume front left
echo
"$bin/krv5ctl" board

if [ "$mixer" -eq 1 ]; then
  export WINEPREFIX=${WINEPREFIX:-$top/build/wine-prefix}
  # The prefix's sound device among others: the Speaker page's test plays on the card.
  source "$top/tools/wine/wine-env.sh"
  win=$top/build/win64/bin
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo
    echo "== the mixer (KRV5Mixer.exe) on $DISPLAY; closing it stops the card =="
    # From its folder, as the package's shortcut starts it: its test sound lies there.
    (cd "$win" && wine "$win/KRV5Mixer.exe" </dev/null)
    exit 0
  fi
  # No display to show it on: a private one, and the mixer's window as a picture.
  # Wine's processes of the prefix keep the display they started on: the ones still
  # running from before (on a display since gone) end first.
  timeout 60 wineserver -w
  shots=$top/build/run-card
  mkdir -p "$shots" || exit 1
  shot=mixer-${board//./}.png
  case "$board" in 5.1) title="Vantrel 5.1 Tundra" ;; *) title="Vantrel 7.1 Harbor" ;; esac
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  read -r -t 30 display <&3 || { echo "run-card: Xvfb did not start" >&2; exit 1; }
  trap 'kill $xvfb_pid 2>/dev/null; kill -TERM $card_pid 2>/dev/null; wait $card_pid 2>/dev/null; cat "$log"; rm -f "$log"' EXIT
  export DISPLAY=:$display
  echo
  echo "== the mixer (KRV5Mixer.exe) on a private display ($DISPLAY): writing its window =="
  (cd "$win" && exec wine "$win/KRV5Mixer.exe" </dev/null) &
  mixer_pid=$!
  (cd "$shots" && wine "$win/window-probe.exe" shot --close "$title" "$shot" </dev/null)
  shot_rc=$?
  wait $mixer_pid
  timeout 60 wineserver -w
  if [ $shot_rc -ne 0 ]; then
    echo "run-card: the mixer showed no window (see the card host's log below)" >&2
    exit 1
  fi
  echo "The mixer's window: $shots/$shot"
  exit 0
fi

if [ "$once" -eq 0 ]; then
  echo
  echo "The card runs until Ctrl-C. From another terminal, for example:"
  echo "  KRV5_CARD=$address $bin/krv5ctl set rate 96000"
  wait $card_pid
fi
