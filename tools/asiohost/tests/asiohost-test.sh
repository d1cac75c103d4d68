#!/usr/bin/env bash
# asiohost.exe and asio_minimal_host.exe under Wine against a krv5-card of the host
# build (a ctest fixture; $KRV5_CARD names it) with the package registered in the
# Wine prefix (another fixture).
#   asiohost-test.sh CASE [ARGS...]
# with ASIOHOST, MINIMAL_HOST, KRV5CTL and WINE_RUN in the environment. Cases:
#   verify BLOCK [OPTIONS...]  a short stream checked against the card's DAC and ADC
#   minimal [SCENARIO]         the C host, plainly or with one scenario's option
#   reset                      a new ASIO latency while streaming: reset request, restart
#   kill                       the host killed mid-stream: card host serves, ASIO reopens
#   cli                        --help and the errors a user meets
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
background=
cleanup() {
  [ -n "$background" ] && kill -KILL "$background" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# One JSON field (a Python expression over the object `r`) of a file.
json() {
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$1" "$2"
}

# Runs a Windows program in the background straight through wine, so that the
# Linux process is the program itself and its output can be watched as it comes.
start_windows() {
  local out=$1 err=$2
  shift 2
  WINEDEBUG=-all wine "$@" </dev/null >"$out" 2>"$err" &
  background=$!
}

# Polls (0.05 s steps, up to 20 s) until the file holds the text.
wait_for_text() {
  local file=$1 text=$2 _
  for _ in $(seq 400); do
    grep -q "$text" "$file" 2>/dev/null && return 0
    kill -0 "$background" 2>/dev/null || break
    sleep 0.05
  done
  return 1
}

latency() { "$KRV5CTL" get asio-latency | awk '{print $NF}'; }

case_verify() {
  local block=$1
  shift
  "$WINE_RUN" "$ASIOHOST" --verify --json --seconds 2 --block "$block" "$@" >"$work/r.json" 2>"$work/err"
  local rc=$?
  cat "$work/err" >&2
  cat "$work/r.json"
  [ $rc -eq 0 ] || fail "asiohost --verify --block $block ended with $rc"
  [ "$(json "$work/r.json" 'r["loss"]')" = False ] || fail "loss reported"
  [ "$(json "$work/r.json" 'len(r["runs"]) == 1 and r["runs"][0]["block"]')" = "$block" ] || fail "not one run at $block"
  # Two seconds of the card's time, one switch per block.
  [ "$(json "$work/r.json" 'r["switches"] * '"$block"' >= 2 * r["rate"]')" = True ] || fail "too few switches"
  [ "$(json "$work/r.json" 'r["input_samples_checked"] > 0 and r["runs"][0]["tone_frames"] > 0')" = True ] ||
    fail "nothing was checked"
}

case_minimal() {
  "$WINE_RUN" "$MINIMAL_HOST" "$@" >"$work/out" 2>&1
  local rc=$?
  cat "$work/out"
  [ $rc -eq 0 ] || fail "asio_minimal_host $* ended with $rc"
  grep -q '^10 buffer switches\|^1[0-9] buffer switches' "$work/out" || fail "no ten buffer switches"
}

case_reset() {
  local before
  before=$(latency) || fail "krv5ctl cannot read asio-latency"
  "$KRV5CTL" set asio-latency 256 || fail "krv5ctl set asio-latency 256"
  start_windows "$work/r.json" "$work/err" "$ASIOHOST" --verify --json --seconds 3 --block 256
  wait_for_text "$work/err" "streaming, block 256" || { cat "$work/err" >&2; fail "asiohost did not start streaming"; }
  local set_ms
  set_ms=$(date +%s%3N)
  "$KRV5CTL" set asio-latency 192 || fail "krv5ctl set asio-latency 192"
  wait "$background"
  local rc=$?
  background=
  "$KRV5CTL" set asio-latency "$before"
  cat "$work/err" >&2
  cat "$work/r.json"
  [ $rc -eq 0 ] || fail "asiohost ended with $rc"
  [ "$(json "$work/r.json" 'r["reset_requests"]')" = 1 ] || fail "not one reset request"
  [ "$(json "$work/r.json" '[run["block"] for run in r["runs"]]')" = "[256, 192]" ] || fail "no restart at 192"
  # The driver looks at the setting every half second of the card's time (the DLL's
  # unit tests count the notifications); the card's time runs slower than the wall
  # clock on a loaded machine (--lockstep), so the bound here is a loose one.
  local delay
  delay=$(json "$work/r.json" 'r["reset_request_times_ms"][0] - '"$set_ms")
  echo "reset request ${delay} ms after the new setting"
  [ "$delay" -ge 0 ] && [ "$delay" -le 5000 ] || fail "the reset request came $delay ms after the new setting"
}

case_kill() {
  start_windows "$work/out" "$work/err" "$ASIOHOST" --seconds 60
  wait_for_text "$work/err" "streaming" || { cat "$work/err" >&2; fail "asiohost did not start streaming"; }
  kill -KILL "$background"
  wait "$background" 2>/dev/null
  background=
  "$KRV5CTL" get asio-latency >/dev/null || fail "the card host stopped serving after the host was killed"
  # The card host learns of the death when the host's connection closes; then the
  # service closes with the handle that opened it and the engines stop.
  local tries=0
  while "$KRV5CTL" board | grep -q "multichannel playback: running"; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || fail "the ASIO service's engines still ran 10 s after its host was killed"
    sleep 0.1
  done
  case_minimal
}

case_cli() {
  "$WINE_RUN" "$ASIOHOST" --help | grep -q "usage: asiohost" || fail "--help"
  "$WINE_RUN" "$MINIMAL_HOST" --help | grep -q "usage: asio_minimal_host" || fail "minimal --help"
  local args expect
  while IFS='|' read -r expect args; do
    # shellcheck disable=SC2086
    "$WINE_RUN" "$ASIOHOST" $args >"$work/out" 2>"$work/err"
    local rc=$?
    [ $rc -eq "${expect%% *}" ] || { cat "$work/err" >&2; fail "asiohost $args ended with $rc, not ${expect%% *}"; }
    grep -qF -- "${expect#* }" "$work/err" || { cat "$work/err" >&2; fail "asiohost $args did not say '${expect#* }'"; }
  done <<'CASES'
2 --seconds takes|--seconds 0
2 --seconds takes|--seconds x
2 --rate takes|--rate 44100.5
2 --block takes|--block 0
2 --reset-limit takes|--reset-limit -1
2 unknown argument|--frobnicate
2 outside the driver's sizes|--block 8
3 no ASIO driver called 'nosuch'|--driver nosuch
3 cannot run at|--rate 12345
CASES
  KRV5_CARD=127.0.0.1:1 "$WINE_RUN" "$ASIOHOST" >"$work/out" 2>"$work/err"
  [ $? -eq 3 ] && grep -q "no card host answers at 127.0.0.1:1" "$work/err" ||
    { cat "$work/err" >&2; fail "no card host is not named"; }
}

[ $# -ge 1 ] || fail "usage: $0 verify|minimal|reset|kill|cli [ARGS...]"
name=$1
shift
"case_$name" "$@"
echo "ok: $name $*"
