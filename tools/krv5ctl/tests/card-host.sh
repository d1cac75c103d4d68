# Sourced by the tests: start and stop a krv5-card with bounded waits.
#
# start_card_host KRV5CARD LOG [krv5-card options...]
#   Starts it in the background with its output in LOG and waits until it listens.
#   Sets CARD_HOST_PID and CARD_HOST_ADDRESS (HOST:PORT as it reported it).
# start_card_host_anywhere KRV5CARD LOG [krv5-card options...]
#   The same on a loopback port the kernel chooses.
# stop_card_host
#   SIGTERM (the card host saves its settings then), waits for the end, and kills
#   it if it does not come. Fails when it had to be killed.

CARD_HOST_PID=
CARD_HOST_ADDRESS=
card_host_poll_steps=200 # of 0.05 s: 10 s in all

start_card_host() {
  local program=$1 log=$2
  shift 2
  if [ ! -x "$program" ]; then
    echo "krv5-card not found at $program: build the host preset first" \
      "(cmake --preset host && cmake --build --preset host)" >&2
    return 1
  fi
  "$program" "$@" </dev/null >"$log" 2>&1 &
  CARD_HOST_PID=$!
  CARD_HOST_ADDRESS=
  local _
  for _ in $(seq "$card_host_poll_steps"); do
    CARD_HOST_ADDRESS=$(sed -n 's/^krv5-card: listening on \([^ ]*\).*/\1/p' "$log")
    [ -n "$CARD_HOST_ADDRESS" ] && return 0
    kill -0 "$CARD_HOST_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "krv5-card did not come up; its output:" >&2
  cat "$log" >&2
  stop_card_host
  return 1
}

# On a port the kernel chooses: krv5-card reports the one it got.
start_card_host_anywhere() {
  local program=$1 log=$2
  shift 2
  start_card_host "$program" "$log" --listen 127.0.0.1:0 "$@"
}

# The process need not be a child of this shell (a ctest fixture stops what
# another test started), so wait by polling.
stop_card_host() {
  local pid=$CARD_HOST_PID _
  CARD_HOST_PID=
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq "$card_host_poll_steps"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  echo "krv5-card ($pid) did not stop on SIGTERM; killing it" >&2
  kill -KILL "$pid" 2>/dev/null
  return 1
}
