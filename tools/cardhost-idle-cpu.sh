#!/usr/bin/env bash
# Measures what an idle krv5-card costs: starts one on a free loopback port with a
# settings file of its own, lets its rate calibration finish, then reads the CPU time
# the process used over a span of seconds (user + system, from /proc) and prints it as
# a share of one core.
set -euo pipefail

usage() {
  cat <<'USAGE'
usage: tools/cardhost-idle-cpu.sh [--seconds S] [--card-host PATH] [-- KRV5-CARD OPTIONS...]
  --seconds S        how long to measure (default 20)
  --card-host PATH   the krv5-card to measure (default build/host/bin/krv5-card)
Prints the idle card host's CPU use as a percentage of one core.
USAGE
}

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=20
card=$top/build/host/bin/krv5-card
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=${2:?--seconds needs a value}; shift 2 ;;
    --card-host) card=${2:?--card-host needs a path}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    *) echo "cardhost-idle-cpu: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "cardhost-idle-cpu: --seconds takes a whole number above 0" >&2; exit 2; }
[ -x "$card" ] || { echo "cardhost-idle-cpu: no krv5-card at $card (build the host preset first)" >&2; exit 2; }

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$card" --listen "127.0.0.1:$port" --settings "$work/settings.reg" "$@" >"$work/log" 2>&1 &
pid=$!

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
echo "cardhost-idle-cpu: waiting 5 s for the card's rate calibration" >&2
sleep 5
kill -0 "$pid" 2>/dev/null || { echo "cardhost-idle-cpu: krv5-card stopped:" >&2; cat "$work/log" >&2; exit 1; }
hz=$(getconf CLK_TCK)
before=$(ticks)
echo "cardhost-idle-cpu: measuring for $seconds s" >&2
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle krv5-card: %.2f %% of one core (%d ticks of 1/%d s in %d s)\n", 100 * t / hz / s, t, hz, s }'
