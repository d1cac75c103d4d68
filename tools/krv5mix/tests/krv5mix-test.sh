#!/usr/bin/env bash
# krv5mix against a real krv5-card of its own: the playback lines in the order the
# mixer pages' line map expects (7.1 and 5.1 boards, 3D sound off and on), the
# Front volume and the record selector reaching the simulated converters (read
# back with krv5ctl board), the software mixer's lines kept across programs and a
# card host restart, a second program told of a change, and the errors.
#   krv5mix-test.sh KRV5CARD KRV5MIX KRV5CTL [RUNNER...]
# RUNNER runs krv5mix, e.g. tools/wine/wine-run.sh for krv5mix.exe.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../krv5ctl/tests/card-host.sh"
. "$here/../../krv5ctl/tests/cli-checks.sh"

if [ $# -lt 3 ]; then
  echo "usage: $0 KRV5CARD KRV5MIX KRV5CTL [RUNNER...]" >&2
  exit 2
fi
card_program=$1 mix_program=$2 ctl_program=$3
shift 3
runner=("$@")

work=$(mktemp -d) || exit 1
watcher=
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; stop_card_host; rm -rf "$work"' EXIT
krv5mix() { run_tool "$mix_program" "$@"; }

# The converter register as the card host decodes it, e.g. dac_register 0x1B.
dac_register() {
  "$ctl_program" board | sed -n "s/.*[[:space:]]$1=\(0x[0-9A-F]*\).*/\1/p" | head -n 1
}

start() {
  start_card_host_anywhere "$card_program" "$work/krv5-card.log" --settings "$work/settings.reg" "$@" || exit 1
  export KRV5_CARD=$CARD_HOST_ADDRESS
}

# The id of control INDEX of source SOURCE of destination 0 (-1: the destination), as
# the 7.1 board's first listing (3D sound off) shows it.
control_id() {
  awk -v want="$1" -v index_="$2" '
    /^destination / { where = "d" substr($2, 1) ; n = 0; next }
    /^  source /    { where = $2; n = 0; next }
    /^    control / { if (where == want && n == index_) { print $2; exit } n++ }' <<<"$listing"
}

# ---- Help and usage ------------------------------------------------------------------
krv5mix --help
expect 0 "usage: krv5mix" "--help"
krv5mix frobnicate
expect 2 "unknown command" "an unknown command"
krv5mix get
expect 2 "usage: krv5mix get ID" "get without an id"

# ---- No card host --------------------------------------------------------------------
KRV5_CARD=127.0.0.1:1 krv5mix list
expect 1 "cannot reach the mixer devices: cannot connect to the card host at 127.0.0.1:1" "no card host"

# ---- 7.1 board, 3D sound off -----------------------------------------------------------
start
krv5mix list
listing=$out # the ids stay the same until 3D sound is switched on
expect 0 '"Vantrel Wave", 2 destinations, 3D sound off' "list names the device"
expect 0 'destination 0 .* speakers, 1 channel, 11 sources' "7.1: eleven playback sources"
# Wave 0, synth 1, front 2, rear 3, LFE 4 and center 5 (single channels), back
# surround 6, mic 7, aux 8, line 9, CD 10.
for line in '0\.0 "Wave"' '0\.1 .*(Synth)' '0\.2 .*2 channels' '0\.3 .*2 channels' \
  '0\.4 .*1 channel$' '0\.5 .*1 channel$' '0\.6 .*2 channels' '0\.7 .*(Mic)' '0\.8 .*(Aux)' \
  '0\.9 .*(Line)' '0\.10 .*(CD)'; do
  expect 0 "^  source $line" "7.1 line map: source $line"
done
expect 0 'destination 1 .* wave-in, .*6 sources' "the recording destination"
expect 0 'control [0-9]* mux "Recording Source"' "the record selector"

krv5mix --json list
expect 0 '"device":"Vantrel Wave"' "--json list"

# The Front volume: level 32768 is -64 dB, DAC attenuation step 64 (word 0x1C0).
front=$(control_id 0.2 0)
krv5mix set "$front" 32768
expect 0 "channels 2: 32768 32768" "set Front volume"
[ "$(dac_register 0x00)" = "0x1C0" ] || fail "Front left DAC word $(dac_register 0x00), expected 0x1C0"
[ "$(dac_register 0x01)" = "0x1C0" ] || fail "Front right DAC word $(dac_register 0x01), expected 0x1C0"
krv5mix set "$front" 65535 16384
[ "$(dac_register 0x01)" = "0x1A0" ] || fail "Front right DAC word $(dac_register 0x01), expected 0x1A0"
krv5mix get "$front"
expect 0 "channels 2: 65535 16384" "get returns the levels set"

# The software mixer's lines are one for every program, and the card host keeps them.
wave=$(control_id 0.0 0)
synth_mute=$(control_id 0.1 1)
krv5mix set "$wave" 1000 2000
expect 0 "channels 2: 1000 2000" "set Wave volume"
krv5mix set "$synth_mute" on
krv5mix get "$wave"
expect 0 "channels 2: 1000 2000" "the next program reads the Wave volume set"
stop_card_host || fail "krv5-card did not stop"
start
krv5mix get "$wave"
expect 0 "channels 2: 1000 2000" "the Wave volume outlives the card host"
krv5mix get "$synth_mute"
expect 0 "channels 1: 1" "the Synth mute outlives the card host"

# A value the card would not keep is refused, not ignored.
spdif_mute=$(awk '/mute "SPDIF Mute"/ { print $2; exit }' <<<"$listing")
krv5mix set "$spdif_mute" 1
expect 1 "setting control $spdif_mute: the card does not keep this value" "muting the S/PDIF record input"
krv5mix get "$spdif_mute"
expect 0 "channels 1: 0" "the S/PDIF record input stays unmuted"

# The record selector: Line (item 4) and CD (item 5) as the ADC selector decodes them.
selector=$(awk '/mux "Recording Source"/ { print $2; exit }' <<<"$listing")
for pair in "4 0x022" "5 0x000" "0 0x044"; do
  set -- $pair
  krv5mix set "$selector" "$1"
  [ "$status" -eq 0 ] || fail "select item $1"
  [ "$(dac_register 0x1B)" = "$2" ] || fail "item $1: ADC selector $(dac_register 0x1B), expected $2"
done

# A second program hears of a change made by another. A runner (wine-run.sh) hands the
# watcher's output over only once it has ended, so its "watching" cannot be waited for
# there: the change is made again, at most once a second, until the watcher has seen
# one (for at most 20 s).
"${runner[@]}" "$mix_program" watch 1 >"$work/watch" 2>&1 &
watcher=$!
if [ ${#runner[@]} -eq 0 ]; then
  for _ in $(seq 200); do
    grep -q "^watching" "$work/watch" && break
    sleep 0.05
  done
fi
level=1000
deadline=$((SECONDS + 20))
while kill -0 "$watcher" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  krv5mix set "$front" "$level"
  level=$((3000 - level)) # 1000, 2000, 1000, ...: every set is a change
  for _ in $(seq 20); do
    kill -0 "$watcher" 2>/dev/null || break
    sleep 0.05
  done
done
if kill -0 "$watcher" 2>/dev/null; then
  fail "the watching program was not told of the Front change"
  kill "$watcher"
elif ! grep -q "^changed control $front volume" "$work/watch"; then
  out=$(cat "$work/watch") err=
  fail "the watching program reported something else"
fi
watcher=

# Refusals.
krv5mix set "$front" 70000
expect 1 "a volume takes 0..65535" "a level above 65535"
krv5mix set "$front" 1 2 3
expect 1 "takes one level or 2" "three levels for a stereo volume"
krv5mix set "$selector" 9
expect 1 "item takes 0..5" "a selector item that does not exist"
krv5mix get 9999
expect 1 "no such control" "an unknown control id"
krv5mix --card 1 list
expect 1 "no mixer device 1" "a card that is not there"

# ---- Settings files ------------------------------------------------------------------
# The converter words the board decoded (DAC/ADC, S/PDIF receiver, AC'97), and the
# card settings the files carry.
converter_words() {
  "$ctl_program" board | awk '/^DAC\/ADC codec:/ { on = 1 } /^DMA engines/ { on = 0 } on'
  for name in frontjack spdif-config spdif-source digin-source out0-source rate; do
    echo "$name $("$ctl_program" get "$name")"
  done
}
# Changes every saved control: volumes to 1000 per channel, mutes flipped, selectors
# to their last item (the S/PDIF record mute, which the card keeps at 0, aside).
change_everything() {
  local id count values
  while IFS=$'\t' read -r id count values _; do
    case "$id" in Begin*|End*|SpeakerMode*|Front12Mode*|SPDIF*|DigIn*|Out0*|DefSample*) continue ;; esac
    [ "$id" = "$(printf '%X' "$spdif_mute")" ] && continue
    local set=()
    if [ "$count" -gt 2 ]; then
      for ((i = 1; i < count; i++)); do set+=(0); done; set+=(1)
    elif [ "$values" = " 0" ] || [ "$values" = " 1" ]; then
      set=($((1 - ${values# })))
    else
      for ((i = 0; i < count; i++)); do set+=(1000); done
    fi
    krv5mix set "$((16#$id))" "${set[@]}" >/dev/null || fail "changing control 0x$id: $out"
  done <"$1"
  "$ctl_program" set frontjack 1 >/dev/null && "$ctl_program" set spdif-config 0x10004 >/dev/null &&
    "$ctl_program" set spdif-source 1 >/dev/null && "$ctl_program" set digin-source 1 >/dev/null &&
    "$ctl_program" set out0-source 1 >/dev/null && "$ctl_program" set rate 96000 >/dev/null ||
    fail "changing the card settings"
}
krv5mix save "$work/saved.ams"
expect 0 "saved the mixer settings of \"Vantrel Wave\"" "save"
grep -q "^Begin settings: Vantrel Wave" "$work/saved.ams" || fail "the saved file has no generic section"
tr -d '\r' <"$work/saved.ams" | grep -q "^SpeakerMode 0$" || fail "SpeakerMode is written as 0"
before=$(converter_words)
change_everything "$work/saved.ams"
[ "$(converter_words)" != "$before" ] || fail "changing everything changed no converter word"
krv5mix load "$work/saved.ams"
expect 0 "loaded the mixer settings" "load"
after=$(converter_words)
[ "$after" = "$before" ] || fail "load did not restore the converter words: $(diff <(echo "$before") <(echo "$after"))"
krv5mix save "$work/again.ams"
cmp -s "$work/saved.ams" "$work/again.ams" || fail "a second save differs: $(diff "$work/saved.ams" "$work/again.ams")"
# A file of the other platform's krv5mix loads, and one of ours loads there.
if [ -n "${KRV5MIX_PEER:-}" ]; then
  change_everything "$work/saved.ams"
  "$KRV5MIX_PEER" save "$work/peer.ams" >/dev/null || fail "the other krv5mix could not save"
  "$KRV5MIX_PEER" load "$work/saved.ams" >/dev/null || fail "the other krv5mix could not load ours"
  [ "$(converter_words)" = "$before" ] || fail "our file loaded by the other krv5mix differs"
  krv5mix load "$work/peer.ams"
  expect 0 "loaded the mixer settings" "loading the other krv5mix's file"
  [ "$(converter_words)" != "$before" ] || fail "the other krv5mix's file restored nothing"
  krv5mix load "$work/saved.ams"
fi
# The example file, with this card's ids: Front volume 6, Front mute 7, record source 0x18.
printf 'Begin NonWSS Settings: Vantrel Wave\t1280\t1 104\r\nSpeakerMode 6\r\nFront12Mode 0\r\nSPDIFConfig 4\r\nSPDIFSource 0\r\nDigInSource 0\r\nOut0Source 0\r\nDefSampleRate 48000\r\nBegin settings: Vantrel Wave\t1280\t1 104\r\n6\t2\t 6000 4000\t(Volume)\r\n7\t1\t 1\t(Mute)\r\n18\t6\t 0 1 0 0 0 0\t(Recording Source)\r\nEnd settings: Vantrel Wave\t1280\t1 104\r\n' >"$work/example.ams"
krv5mix load "$work/example.ams"
expect 0 "loaded the mixer settings" "the example file"
krv5mix get 6
expect 0 "channels 2: 6000 4000" "the example's Front volume"
krv5mix get 24
expect 0 "Stereo Mix=0 SPDIF In=1 Microphone=0" "the example's record source"
[ "$("$ctl_program" get rate)" = "48000" ] || fail "the example's sample rate"
# Refusals leave the card and the files as they were.
printf 'SpeakerMode 6\nFront12Mode 1\n' >"$work/nokeys.ams"
krv5mix load "$work/nokeys.ams"
expect 1 'no "Begin settings" line' "a file without a generic section"
sed 's/Vantrel Wave/Other Wave/' "$work/saved.ams" >"$work/other.ams"
krv5mix load "$work/other.ams"
expect 1 'mixer device "Other Wave", not of "Vantrel Wave"' "a file of another device"
[ "$("$ctl_program" get frontjack)" = "0" ] || fail "a refused file changed the front jack"
krv5mix load "$work/missing.ams"
expect 1 "cannot read" "a file that is not there"
cp "$work/saved.ams" "$work/keep.ams"
krv5mix save "$work/no-such-folder/x.ams"
expect 1 "cannot write" "saving into a folder that is not there"
krv5mix load
expect 2 "usage: krv5mix load FILE.ams" "load without a file"

# 3D sound on: two lines ahead of the channel lines (front at 4 ... CD at 12).
"$ctl_program" set sensaura 1 >/dev/null || fail "krv5ctl set sensaura 1"
krv5mix list
expect 0 "3D sound on" "3D sound reported"
expect 0 'destination 0 .* 13 sources' "3D on: thirteen playback sources"
expect 0 '^  source 0\.2 "3D ' "the first 3D line"
expect 0 '^  source 0\.3 "3D ' "the second 3D line"
expect 0 '^  source 0\.12 .*(CD)' "3D on: CD at 12"
stop_card_host || fail "krv5-card did not stop"

# ---- 5.1 board ------------------------------------------------------------------------
rm -f "$work/settings.reg"
start --board 5.1
krv5mix list
expect 0 'destination 0 .* 10 sources' "5.1: ten playback sources"
for line in '0\.0 "Wave"' '0\.1 .*(Synth)' '0\.4 .*1 channel$' '0\.5 .*1 channel$' '0\.6 .*(Mic)' \
  '0\.7 .*(Aux)' '0\.8 .*(Line)' '0\.9 .*(CD)'; do
  expect 0 "^  source $line" "5.1 line map: source $line"
done
stop_card_host || fail "krv5-card did not stop"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "krv5mix: all checks passed"
