#!/usr/bin/env bash
# A krv5-card for a ctest fixture: "start" leaves it running at a fixed address for
# the tests that require the fixture, "stop" ends it.
#   card-host-fixture.sh start STATEDIR KRV5CARD HOST:PORT [krv5-card options...]
#   card-host-fixture.sh stop STATEDIR
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/card-host.sh"

usage() {
  echo "usage: $0 start STATEDIR KRV5CARD HOST:PORT [OPTIONS...] | stop STATEDIR" >&2
  exit 2
}

stop_recorded() {
  local state=$1
  [ -f "$state/pid" ] || return 0
  CARD_HOST_PID=$(cat "$state/pid")
  rm -f "$state/pid"
  stop_card_host
}

[ $# -ge 2 ] || usage
action=$1 state=$2
shift 2
case "$action" in
  start)
    [ $# -ge 2 ] || usage
    program=$1 address=$2
    shift 2
    mkdir -p "$state" || exit 1
    stop_recorded "$state" # left over from an interrupted run
    rm -f "$state/settings.reg"
    if ! start_card_host "$program" "$state/krv5-card.log" --listen "$address" \
      --settings "$state/settings.reg" "$@"; then
      [ -x "$program" ] && echo "(another program may hold $address: set KRV5_WINE_CARD_PORT to a free port)" >&2
      exit 1
    fi
    echo "$CARD_HOST_PID" >"$state/pid"
    echo "krv5-card $* listening on $CARD_HOST_ADDRESS (pid $CARD_HOST_PID)"
    ;;
  stop)
    stop_recorded "$state"
    ;;
  *) usage ;;
esac
