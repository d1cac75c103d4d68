#!/usr/bin/env bash
# The krv5 ALSA device against a krv5-card of its own: aplay of a 6-channel and a
# 24-bit stereo file comes out of the DAC whole and in the board's channel order;
# arecord records what the ADC is fed; a second player finds the pin busy; a
# player stopped for longer than its buffer gets an underrun and plays on; with
# no card host, or when it goes away, aplay fails with the reason.
#   alsa-plugin-test.sh KRV5CARD KRV5PLAY WAVECHECK BOARDTAP ALSA_CONF
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../tools/krv5ctl/tests/card-host.sh"

if [ $# -ne 5 ]; then
  echo "usage: $0 KRV5CARD KRV5PLAY WAVECHECK BOARDTAP ALSA_CONF" >&2
  exit 2
fi
card_program=$1 play_program=$2 wavecheck=$3 boardtap=$4 alsa_conf=$5
export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$alsa_conf

work=$(mktemp -d) || exit 1
trap 'stop_card_host; rm -rf "$work"' EXIT
failures=0
err= status=0

fail() {
  echo "FAILED: $*" >&2
  echo "  stderr: $(tail -n 5 <<<"$err")" >&2
  failures=$((failures + 1))
}

# run PROGRAM ARGS: sets err and status; no run may hang the test.
run() {
  timeout 60 "$@" >"$work/out" 2>"$work/err"
  status=$?
  err=$(cat "$work/err")
}

check() {  # wavecheck ARGS, described
  local what=$1
  shift
  run "$wavecheck" "$@"
  [ "$status" -eq 0 ] || fail "$what"
}

# ---- No card host: a clear error, at once ---------------------------------------------------
start=$SECONDS
"$wavecheck" make "$work/six.wav" 6 16 48000 12000 1 || exit 1
KRV5_CARD=127.0.0.1:1 run aplay -D krv5 "$work/six.wav"
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "aplay without a card host: exit status $status"
grep -q "krv5: cannot connect to the card host at 127.0.0.1:1" <<<"$err" || fail "aplay without a card host says why"
[ $((SECONDS - start)) -lt 10 ] || fail "aplay without a card host took $((SECONDS - start)) s"

start_card_host_anywhere "$card_program" "$work/krv5-card.log" --settings "$work/settings.reg" || exit 1
export KRV5_CARD=$CARD_HOST_ADDRESS

# ---- Playback: the DAC plays every frame, in the board's channel order ------------------------
# The buffer covers a machine busy with other tests for up to 2 s.
"$wavecheck" make "$work/stereo24.wav" 2 24 44100 11025 2 || exit 1
for file in six.wav stereo24.wav; do
  frames=$( [ "$file" = six.wav ] && echo 12000 || echo 11025 )
  rate=$( [ "$file" = six.wav ] && echo 48000 || echo 44100 )
  "$boardtap" drop || exit 1
  run aplay -D krv5 --buffer-time 2000000 "$work/$file"
  [ "$status" -eq 0 ] || fail "aplay -D krv5 $file: exit status $status"
  grep -q underrun <<<"$err" && fail "aplay in time reports an underrun for $file"
  run "$boardtap" take "$work/dac-$file" "$frames" "$rate"
  [ "$status" -eq 0 ] || fail "the DAC did not play $file"
  check "the DAC played $file whole, in the board's channel order" dac "$work/$file" "$work/dac-$file"
done

# ---- Capture: arecord takes what the ADC hears ------------------------------------------------
"$wavecheck" make "$work/fed.wav" 2 16 48000 4800 16 || exit 1
run "$play_program" feed --adc "$work/fed.wav"
[ "$status" -eq 0 ] || fail "feeding the ADC"
run arecord -D krv5 -f S16_LE -c 2 -r 48000 -s 14400 "$work/rec.wav"
[ "$status" -eq 0 ] || fail "arecord -D krv5: exit status $status"
check "arecord recorded the fed input" record "$work/fed.wav" "$work/rec.wav"

# ---- One player at a time; an underrun is reported and the stream goes on ----------------------
"$wavecheck" make "$work/long.wav" 2 16 48000 192000 3 || exit 1
aplay -D krv5 --buffer-time 200000 "$work/long.wav" >"$work/long.out" 2>"$work/long.err" &
player=$!
# Running once the DAC plays its audio.
run "$boardtap" take "$work/long-start.wav" 480 48000
[ "$status" -eq 0 ] || fail "the long player did not start"
run aplay -D krv5 "$work/six.wav"
[ "$status" -ne 0 ] || fail "a second player while one plays: exit status 0"
grep -q "pin 0 is busy" <<<"$err" || fail "a second player is told that the pin is busy"
kill -STOP "$player"
sleep 1 # the stall itself: the card plays on in real time and runs out of audio
kill -CONT "$player"
wait "$player"
status=$?
err=$(cat "$work/long.err")
[ "$status" -eq 0 ] || fail "a player held up past its buffer: exit status $status"
grep -q "underrun" <<<"$err" || fail "a player held up past its buffer is told of the underrun"

# ---- A card host that goes away: the player fails with the reason, no retrying for ever ---------
aplay -D krv5 "$work/long.wav" >"$work/lost.out" 2>"$work/lost.err" &
player=$!
run "$boardtap" take "$work/lost-start.wav" 480 48000
[ "$status" -eq 0 ] || fail "the player before the loss did not start"
kill -KILL "$CARD_HOST_PID"
CARD_HOST_PID=
for _ in $(seq 200); do
  kill -0 "$player" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$player" 2>/dev/null; then
  kill -KILL "$player"
  fail "aplay still runs 10 s after its card host went away"
fi
wait "$player"
status=$?
err=$(cat "$work/lost.err")
[ "$status" -ne 0 ] || fail "aplay whose card host went away: exit status 0"
[ "$(grep -c 'krv5: ' <<<"$err")" -eq 1 ] || fail "the loss of the card host is said once, by the plugin"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all ALSA plugin checks passed"
