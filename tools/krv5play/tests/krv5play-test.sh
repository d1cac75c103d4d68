#!/usr/bin/env bash
# krv5play against a krv5-card of its own: the peak meters read a playing sine's
# level; a 6-channel file comes out of the DAC in
# the board's channel order and its front pair out of the S/PDIF output; recordings
# at 16 and 24 bits and in mono equal the fed ADC input; the S/PDIF input's rate is
# measured; refused formats, bad files and bad command lines give their errors; a
# stop signal finishes the files and gives back the record source; a starved
# player reports its underruns; a stopped card host is given up after the timeout.
#   krv5play-test.sh KRV5CARD KRV5PLAY KRV5CTL WAVECHECK KRV5MIX
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../krv5ctl/tests/card-host.sh"

if [ $# -ne 5 ]; then
  echo "usage: $0 KRV5CARD KRV5PLAY KRV5CTL WAVECHECK KRV5MIX" >&2
  exit 2
fi
card_program=$1 play_program=$2 ctl_program=$3 wavecheck=$4 mix_program=$5

work=$(mktemp -d) || exit 1
trap 'stop_card_host; rm -rf "$work"' EXIT
failures=0
out= err= status=0

fail() {
  echo "FAILED: $*" >&2
  echo "  stderr: $(tail -n 5 <<<"$err")" >&2
  failures=$((failures + 1))
}

# run PROGRAM ARGS: sets out, err and status.
run() {
  "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

krv5play() { run "$play_program" "$@"; }
krv5ctl() { run "$ctl_program" "$@"; }
krv5mix() { run "$mix_program" "$@"; }

# wait_for PATTERN FILE: polls (at most 10 s) until FILE holds a line matching PATTERN.
wait_for() {
  local _
  for _ in $(seq 200); do
    grep -q -e "$1" "$2" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# wait_for_size FILE: polls (at most 10 s) until FILE holds more than 20000 bytes:
# a recording or a --capture file has audio in it.
wait_for_size() {
  local _
  for _ in $(seq 200); do
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt 20000 ] && return 0
    sleep 0.05
  done
  return 1
}

# The RIFF size of a WAV file agrees with its length: its header was completed.
riff_complete() {
  local size riff
  size=$(stat -c %s "$1") || return 1
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  [ "$riff" -eq $((size - 8)) ] && [ "$size" -gt 1000 ]
}

# expect STATUS STDERR-PATTERN DESCRIPTION
expect() {
  if [ "$status" -ne "$1" ]; then
    fail "$3: exit status $status, expected $1"
  elif [ -n "$2" ] && ! grep -q -e "$2" <<<"$err"; then
    fail "$3: stderr does not match '$2'"
  fi
}

check() {  # wavecheck ARGS, described
  local what=$1
  shift
  run "$wavecheck" "$@"
  [ "$status" -eq 0 ] || fail "$what"
}

start_card_host_anywhere "$card_program" "$work/krv5-card.log" --settings "$work/settings.reg" \
  --spdif-in 48000 || exit 1
export KRV5_CARD=$CARD_HOST_ADDRESS

# ---- Peak meters: the S/PDIF input's half-scale tone, then a -3 dBFS sine while it plays ----
krv5ctl meters
expect 0 '' "reading the meters"
grep -q '^meter  0: -144 dB' <<<"$out" || fail "the front-left meter is at -144 dB before anything plays"
grep -q '^meter 18:   -6 dB' <<<"$out" || fail "the S/PDIF input's meter shows its half-scale tone: $out"
# Ten seconds bound the wait for the meters; the player is stopped once they read.
"$wavecheck" sine "$work/sine.wav" 2 48000 480000 -3 || exit 1
"$play_program" play "$work/sine.wav" >"$work/play.log" 2>&1 &
player=$!
seen=
while [ -z "$seen" ] && kill -0 "$player" 2>/dev/null; do
  krv5ctl meters
  if grep -q '^meter  0:   -3 dB' <<<"$out" && grep -q '^meter  1:   -3 dB' <<<"$out"; then seen=1; fi
done
[ -n "$seen" ] || fail "the front meters never read -3 dB while a -3 dBFS sine played; last: $out"
kill -TERM "$player" 2>/dev/null
wait "$player"
status=$?
[ "$status" -eq 143 ] || fail "playing the sine: exit status $status, expected 143 (stopped): $(cat "$work/play.log")"

# ---- Playback: channel order on the DAC, front pair on the S/PDIF output ---------------
"$wavecheck" make "$work/six.wav" 6 16 48000 12000 1 || exit 1
krv5ctl set spdif-config 0x10000
expect 0 '' "switching the S/PDIF output on"
krv5play play "$work/six.wav" --capture "$work/dac.wav" --spdif "$work/spdif.wav"
expect 0 '' "playing a 6-channel 16-bit file"
grep -q underrun <<<"$err" && fail "a player in time reports underruns"
check "the DAC played the file in the board's channel order" dac "$work/six.wav" "$work/dac.wav"
check "the S/PDIF output sent the file's front pair" spdif "$work/six.wav" "$work/spdif.wav"

# ---- Recording: what the ADC hears, at 16 and 24 bits and mixed to mono ------------------
for bits in 16 24; do
  "$wavecheck" make "$work/fed$bits.wav" 2 "$bits" 48000 4800 "$bits" || exit 1
  krv5play feed --adc "$work/fed$bits.wav"
  expect 0 '' "feeding the ADC a $bits-bit file"
  krv5play record "$work/rec$bits.wav" --seconds 0.3 --bits "$bits"
  expect 0 '' "recording at $bits bits"
  check "a $bits-bit recording equals the fed input" record "$work/fed$bits.wav" "$work/rec$bits.wav"
done
krv5play feed --adc "$work/fed16.wav"
krv5play record "$work/mono.wav" --seconds 0.3 --bits 16 --channels 1
expect 0 '' "recording in mono"
check "a mono recording is the mix of the fed pair" record "$work/fed16.wav" "$work/mono.wav" mono

# ---- Refusals ------------------------------------------------------------------------------
"$wavecheck" make "$work/three.wav" 3 16 48000 480 3 || exit 1
"$wavecheck" make "$work/odd-rate.wav" 2 16 12000 480 4 || exit 1
printf 'RIFF\x04\x00\x00\x00WAVEjunk' >"$work/cut.wav"
krv5play play "$work/three.wav"
expect 1 "the card plays 1, 2, 4, 6 or 8 channels, not 3" "a 3-channel file"
krv5play play "$work/odd-rate.wav"
expect 1 "the driver does not offer this format on pin 0 (2 channels/16 bits/12000 Hz)" "a rate pin 0 lacks"
krv5play play "$work/cut.wav"
expect 1 "is not a WAV file this tool reads" "a cut file"
krv5play feed --adc "$work/six.wav"
expect 1 "a board input takes 1 or 2" "feeding the ADC 6 channels"
krv5play play
expect 2 "play needs a WAV file" "play without a file"
krv5play record "$work/x.wav" --seconds 0
expect 2 "--seconds takes" "a recording of no time"
krv5play feed --spdif fast
expect 2 "--spdif takes a rate" "a rate that is no number"
krv5play --card 3 play "$work/six.wav"
expect 1 "there is no card 3" "--card before the command"
krv5play play "$work/six.wav" --card 3
expect 1 "there is no card 3" "a card that is not there"
for rate in 12345 11000 8001; do
  krv5play record "$work/x.wav" --seconds 0.1 --rate "$rate"
  expect 2 "--rate takes a rate the card records at (8000, 9600, 11025, .*not '$rate'" "recording at $rate Hz"
done
[ -e "$work/x.wav" ] && fail "a refused rate leaves a file"
krv5play play "$work/three.wav" --capture "$work/refused.wav"
expect 1 "1, 2, 4, 6 or 8 channels" "a refused play with --capture"
[ -e "$work/refused.wav" ] && fail "a refused play leaves its --capture file"
cp "$work/six.wav" "$work/keep.wav"
krv5play play "$work/keep.wav" --capture "$work/../$(basename "$work")/keep.wav"
expect 2 "--capture would overwrite the file it plays" "--capture naming the input"
cmp -s "$work/six.wav" "$work/keep.wav" || fail "--capture naming the input changed it"
krv5play play "$work"
expect 1 "is a directory" "a directory to play"
krv5play --help
expect 0 '' "--help"
grep -q '^       krv5play play IN.wav' <<<"$out" || fail "--help shows the usage"

# ---- The S/PDIF input's rate as the driver measures it ------------------------------------
krv5ctl set clock spdif
expect 0 '' "taking the clock from the S/PDIF input"
# wait_ext_rate EXPECTED: polls until the driver reports it, for at most 30 s of
# real time however long each poll takes (calibration and a group of four windows
# take ~4 s).
wait_ext_rate() {
  local deadline=$((SECONDS + 30))
  while :; do
    krv5ctl get ext-rate
    [ "$status" -eq 0 ] && [ "$out" = "$1" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.1
  done
  fail "ext-rate stayed '$out' for 30 s, expected $1"
}
wait_ext_rate 48000
for rate in 32000 44100 96000 silence; do
  krv5play feed --spdif "$rate"
  expect 0 '' "feeding the S/PDIF input $rate"
  if [ "$rate" = silence ]; then wait_ext_rate 1; else wait_ext_rate "$rate"; fi
done
krv5ctl set clock internal

# ---- A recording rate the clock cannot take while another stream holds it ----------------
"$wavecheck" make "$work/long44.wav" 2 16 44100 441000 7 || exit 1
"$play_program" play "$work/long44.wav" --capture "$work/long44-dac.wav" 2>"$work/play44.err" &
player=$!
# Once the DAC has played some of it the stream runs, and the clock is its 44100 Hz.
wait_for_size "$work/long44-dac.wav" || fail "the 44100 Hz player did not run"
krv5play record "$work/held.wav" --seconds 0.2 --rate 48000
expect 1 "the card's clock runs at 44100 Hz.*not at the 48000 Hz asked for" "recording at 48000 Hz over a 44100 Hz play"
[ -e "$work/held.wav" ] && fail "a recording refused for its rate leaves a file"
kill -TERM "$player"
wait "$player"

# ---- Stop signals: finished files, the record source given back ---------------------------
selector=$("$mix_program" list | awk '/mux "Recording Source"/ { print $2; exit }')
krv5mix get "$selector"
source_before=$out
"$play_program" record "$work/stopped.wav" --seconds 60 --from spdif 2>"$work/record.err" &
recorder=$!
# Some audio must be in the file before the stop.
wait_for_size "$work/stopped.wav"
kill -INT "$recorder"
wait "$recorder"
status=$?
[ "$status" -eq 130 ] || fail "a recording stopped by SIGINT: exit status $status, expected 130"
riff_complete "$work/stopped.wav" || fail "a recording stopped by SIGINT has an unfinished header"
krv5mix get "$selector"
[ "$out" = "$source_before" ] || fail "SIGINT left the record source at '$out', was '$source_before'"

"$wavecheck" make "$work/long.wav" 2 16 48000 480000 5 || exit 1
"$play_program" play "$work/long.wav" --capture "$work/long-dac.wav" 2>"$work/play.err" &
player=$!
wait_for '^playing' "$work/play.err" || fail "the player did not start"
wait_for_size "$work/long-dac.wav"
kill -TERM "$player"
wait "$player"
status=$?
[ "$status" -eq 143 ] || fail "a play stopped by SIGTERM: exit status $status, expected 143"
riff_complete "$work/long-dac.wav" || fail "the --capture file of a stopped play has an unfinished header"

# ---- A player held up by a busy machine: its queue covers a short stop, not a long one ----
# play_held_up SECONDS FILE ERRFILE DACFILE ARGS...: plays FILE with --strict, --capture
# DACFILE and ARGS, stops the player for SECONDS once the card is playing; sets status
# and err.
play_held_up() {
  local seconds=$1 file=$2 errfile=$3 dacfile=$4
  shift 4
  "$play_program" play "$file" --strict --capture "$dacfile" "$@" 2>"$errfile" &
  local player=$!
  # Some audio played already, so that the stop falls in the middle of the run.
  wait_for_size "$dacfile" || fail "the held-up player did not start playing"
  kill -STOP "$player"
  sleep "$seconds" # the stall itself: the card plays on in real time
  kill -CONT "$player"
  wait "$player"
  status=$?
  err=$(cat "$errfile")
}
# Three seconds: stopped a moment after the start, with the default queue of 2 s ahead,
# the player still has the file's last part to send after the stop.
"$wavecheck" make "$work/six-s.wav" 2 16 48000 144000 6 || exit 1
play_held_up 1 "$work/six-s.wav" "$work/held.err" "$work/held-dac.wav"
[ "$status" -eq 0 ] || fail "a player held up for less than its queue: exit status $status, expected 0"
check "a held-up player's audio reached the DAC whole" dac "$work/six-s.wav" "$work/held-dac.wav"
play_held_up 1 "$work/six-s.wav" "$work/starved.err" "$work/starved-dac.wav" --queue 0.2
[ "$status" -eq 1 ] || fail "a player held up for longer than its queue: exit status $status, expected 1"
grep -q "1 underrun(s).* [0-9.]* s of silence" <<<"$err" || fail "the underrun is not reported"

# ---- A card host that does not answer: every tool gives up after the timeout ------------
kill -STOP "$CARD_HOST_PID"
run timeout 30 "$ctl_program" --timeout 0.5 get rate
expect 1 "within 0.5 s" "krv5ctl against a stopped card host"
KRV5_CARD_TIMEOUT=0.5 run timeout 30 "$mix_program" get 0
expect 1 "no answer within the timeout" "krv5mix against a stopped card host"
run timeout 30 "$play_program" record "$work/frozen.wav" --seconds 1 --timeout 0.5
expect 1 "no answer within the timeout" "krv5play against a stopped card host"
kill -CONT "$CARD_HOST_PID"

stop_card_host || fail "krv5-card did not stop on SIGTERM"
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all krv5play checks passed"
