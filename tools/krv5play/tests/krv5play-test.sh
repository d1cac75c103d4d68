#!/usr/bin/env bash
# krv5play against a krv5-card of its own: the peak meters read a playing sine's
# level; a 6-channel file comes out of the DAC in
# the board's channel order and its front pair out of the S/PDIF output; recordings
# at 16 and 24 bits and in mono equal the fed ADC input; the S/PDIF input's rate is
# measured; refused formats, bad files and bad command lines give their errors.
#   krv5play-test.sh KRV5CARD KRV5PLAY KRV5CTL WAVECHECK
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../krv5ctl/tests/card-host.sh"

if [ $# -ne 4 ]; then
  echo "usage: $0 KRV5CARD KRV5PLAY KRV5CTL WAVECHECK" >&2
  exit 2
fi
card_program=$1 play_program=$2 ctl_program=$3 wavecheck=$4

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
"$wavecheck" sine "$work/sine.wav" 2 48000 192000 -3 || exit 1
"$play_program" play "$work/sine.wav" >"$work/play.log" 2>&1 &
player=$!
seen=
while [ -z "$seen" ] && kill -0 "$player" 2>/dev/null; do
  krv5ctl meters
  if grep -q '^meter  0:   -3 dB' <<<"$out" && grep -q '^meter  1:   -3 dB' <<<"$out"; then seen=1; fi
done
wait "$player" || fail "playing the sine: $(cat "$work/play.log")"
[ -n "$seen" ] || fail "the front meters never read -3 dB while a -3 dBFS sine played; last: $out"

# ---- Playback: channel order on the DAC, front pair on the S/PDIF output ---------------
"$wavecheck" make "$work/six.wav" 6 16 48000 12000 1 || exit 1
krv5ctl set spdif-config 0x10000
expect 0 '' "switching the S/PDIF output on"
krv5play play "$work/six.wav" --capture "$work/dac.wav" --spdif "$work/spdif.wav"
expect 0 '' "playing a 6-channel 16-bit file"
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
krv5play --card 9 play "$work/six.wav"
expect 2 "unknown command" "an option before the command"
krv5play play "$work/six.wav" --card 3
expect 1 "there is no card 3" "a card that is not there"
krv5play --help
expect 0 '' "--help"
grep -q '^usage: krv5play play' <<<"$out" || fail "--help shows the usage"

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

stop_card_host || fail "krv5-card did not stop on SIGTERM"
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all krv5play checks passed"
