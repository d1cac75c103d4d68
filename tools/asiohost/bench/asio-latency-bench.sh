#!/usr/bin/env bash
# Measures ASIO streaming in real time: for each block size, a krv5-card of its own
# (real time, no --lockstep) and asiohost.exe under Wine streaming with --verify. It
# prints each callback period's lateness (p50, p99, max, as a fraction of the period),
# the periods of the card's own time that passed without a buffer switch, and the CPU
# time per period of the card host and of the host process, also as a fraction of
# the period. With --loaded the same runs again while two busy loops take both cores.
set -euo pipefail

usage() {
  cat <<'USAGE'
usage: tools/asiohost/bench/asio-latency-bench.sh [--seconds S] [--blocks "192 256"] [--rate HZ]
                                                  [--card-host PATH] [--loaded]
  --seconds S        how long each run streams, in the card's time (default 30)
  --blocks LIST      block sizes to measure (default "192 256")
  --rate HZ          sample rate (default 48000)
  --card-host PATH   the krv5-card to run (default build/bench/bin/krv5-card, the optimised
                     build, else build/host/bin/krv5-card)
  --loaded           also measure while two busy loops load both cores
Needs the win64 build (build/win64/bin/asiohost.exe, AsioKRV5.dll); registers the driver
in the project's Wine prefix itself.
USAGE
}

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
seconds=30
blocks="192 256"
rate=48000
card=$top/build/bench/bin/krv5-card
[ -x "$card" ] || card=$top/build/host/bin/krv5-card
loaded=no
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=${2:?--seconds needs a value}; shift 2 ;;
    --blocks) blocks=${2:?--blocks needs a list}; shift 2 ;;
    --rate) rate=${2:?--rate needs a value}; shift 2 ;;
    --card-host) card=${2:?--card-host needs a path}; shift 2 ;;
    --loaded) loaded=yes; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "asio-latency-bench: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "asio-latency-bench: --seconds takes a whole number above 0" >&2; exit 2; }
[ -x "$card" ] || { echo "asio-latency-bench: no krv5-card at $card (build the bench or host preset)" >&2; exit 2; }
bin=$top/build/win64/bin
[ -f "$bin/asiohost.exe" ] && [ -f "$bin/AsioKRV5.dll" ] ||
  { echo "asio-latency-bench: build the win64 preset first (no asiohost.exe or AsioKRV5.dll in $bin)" >&2; exit 2; }
"$top/tools/wine/register-package.sh" "$bin" >/dev/null

work=$(mktemp -d)
pid=
loads=()
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ ${#loads[@]} -gt 0 ] && kill "${loads[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

# One run: prints "block p50 p99 max missed card_cpu host_cpu switches".
measure() {
  local block=$1 port before after
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$card" --listen "127.0.0.1:$port" --settings "$work/settings.reg" >"$work/card.log" 2>&1 &
  pid=$!
  sleep 5  # the card's rate calibration
  kill -0 "$pid" 2>/dev/null || { echo "asio-latency-bench: krv5-card stopped:" >&2; cat "$work/card.log" >&2; exit 1; }
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  KRV5_CARD=127.0.0.1:$port "$top/tools/wine/wine-run.sh" "$bin/asiohost.exe" --seconds "$seconds" \
    --rate "$rate" --block "$block" --verify --json >"$work/run.json" 2>"$work/run.err" || true
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
  python3 - "$work/run.json" "$block" "$rate" "$((after - before))" "$hz" <<'PY' || { cat "$work/run.err" >&2; exit 1; }
import json, sys
path, block, rate, ticks, hz = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
text = open(path).read().strip().splitlines()
report = json.loads(text[-1])
period = block / rate
switches = max(report["switches"], 1)
late = report["lateness"]
card_cpu = ticks / hz / switches / period
print(f'{block:5d}  {late["p50"]:6.3f} {late["p99"]:6.3f} {late["max"]:6.3f}  {report["missed"]:6d}'
      f'  {card_cpu:8.3f}  {report["cpu_fraction_of_period"]:8.3f}  {report["switches"]:8d}')
PY
}

table() {
  echo "$1 (${seconds} s per run at $rate Hz, card host: ${card#$top/})"
  echo "block  lateness / period      missed  card cpu  host cpu  switches"
  echo "        p50    p99    max     periods / period  / period"
  for block in $blocks; do
    echo "asio-latency-bench: block $block, $1" >&2
    measure "$block"
  done
}

table "quiet machine"
if [ "$loaded" = yes ]; then
  for _ in 1 2; do bash -c 'while :; do :; done' & loads+=($!); done
  echo
  table "both cores loaded by two busy loops"
fi
