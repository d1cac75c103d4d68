#!/usr/bin/env bash
# krv5ctl against a real krv5-card of its own: cards, a setting that survives a
# restart of the card host, a 5.1 board, the documented errors and exit codes.
#   krv5ctl-test.sh KRV5CARD KRV5CTL [RUNNER...]
# RUNNER runs the program, e.g. tools/wine/wine-run.sh for krv5ctl.exe.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/card-host.sh"
. "$here/cli-checks.sh"

if [ $# -lt 2 ]; then
  echo "usage: $0 KRV5CARD KRV5CTL [RUNNER...]" >&2
  exit 2
fi
card_program=$1 ctl_program=$2
shift 2
runner=("$@")

work=$(mktemp -d) || exit 1
trap 'stop_card_host; rm -rf "$work"' EXIT
settings=$work/settings.reg
krv5ctl() { run_tool "$ctl_program" "$@"; }

start() {
  start_card_host_anywhere "$card_program" "$work/krv5-card.log" --settings "$settings" "$@" || exit 1
  export KRV5_CARD=$CARD_HOST_ADDRESS
}

stop() {
  stop_card_host || fail "krv5-card did not stop on SIGTERM"
}

start
krv5ctl list
expect 0 '^card 0: id 0x[0-9A-F]*, board id 0x1145, Vantrel 7.1 Harbor$' "list"
[ "$(grep -c '^card ' <<<"$out")" -eq 1 ] || fail "list shows more than one card"
krv5ctl --json list
expect 0 '"boardId":4421' "list --json"

krv5ctl set rate 96000
expect 0 '' "set rate 96000"
krv5ctl get rate
expect 0 '^96000$' "get rate after set"
stop
start
krv5ctl get rate
expect 0 '^96000$' "get rate after the card host restarted"

krv5ctl set CLOCK SPDIF
expect 0 '' "set with a setting and a value in capitals"
krv5ctl get Clock
expect 0 '^spdif$' "get of a setting in mixed case"
krv5ctl set clock internal
krv5ctl set rate 12345
expect 1 "the driver refused 12345 for rate" "set rate 12345"
krv5ctl get no-such-setting
expect 1 "unknown setting 'no-such-setting'" "get of an unknown setting"
krv5ctl --card 3 get rate
expect 1 "there is no card 3" "a card index out of range"
krv5ctl get
expect 2 "usage: krv5ctl get" "get without a name"
krv5ctl frobnicate
expect 2 "unknown command 'frobnicate'" "an unknown command"
krv5ctl board
expect 0 '^DAC/ADC codec:' "board"
stop

start --board 5.1
krv5ctl list
expect 0 '^card 0: id 0x[0-9A-F]*, board id 0x1147, Vantrel 5.1 Tundra$' "list of a 5.1 board"
gone=$CARD_HOST_ADDRESS
stop

krv5ctl get rate
expect 1 "no card host answers at $gone.*krv5-card --listen $gone" "no card host"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all krv5ctl checks passed"
