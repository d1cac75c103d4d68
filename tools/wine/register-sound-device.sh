#!/usr/bin/env bash
# Makes the simulated card the sound device of a Wine prefix, as the package's
# installer makes the card a Windows machine's sound device: Wine's audio driver is
# ALSA, and its device list names the card's ALSA device "Vantrel Wave" (which
# Windows programs see as "Out: Vantrel Wave" and "In: Vantrel Wave"). ALSA finds
# the krv5 plugin through $WINEPREFIX/krv5-alsa.conf, which wine-run.sh puts on
# ALSA_CONFIG_PATH after ALSA's own configuration; in that prefix the card is also
# ALSA's default device. --remove undoes all of it.
set -u

usage() {
  cat <<'USAGE'
usage: register-sound-device.sh ALSA_CONF
       register-sound-device.sh --remove
  ALSA_CONF  the build's ALSA configuration (build/host/alsa/krv5-alsa.conf): the
             krv5 plugin's path and the definition of pcm.krv5
  WINEPREFIX selects the prefix (default: build/wine-prefix of this tree)
Sets HKCU\Software\Wine\Drivers "Audio"="alsa" and ALSAOutputDevices and
ALSAInputDevices under HKCU\Software\Wine\Drivers\winealsa.drv, and writes
$WINEPREFIX/krv5-alsa.conf. Running it twice changes nothing.
USAGE
}

die() { echo "register-sound-device: $*" >&2; exit 1; }

remove=0
conf=
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --remove) remove=1; shift ;;
    -*) echo "register-sound-device: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *)
      [ -z "$conf" ] || { echo "register-sound-device: only one ALSA_CONF, got '$conf' and '$1'" >&2; exit 2; }
      conf=$1; shift ;;
  esac
done
if [ "$remove" -eq 0 ] && [ -z "$conf" ]; then
  usage >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../../build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
device='Vantrel Wave'
prefix_conf=$WINEPREFIX/krv5-alsa.conf

if [ "$remove" -eq 0 ]; then
  [ -f "$conf" ] || die "no ALSA configuration '$conf' (build the host preset first)"
  conf=$(cd "$(dirname "$conf")" && pwd)/$(basename "$conf")
  grep -q '^pcm_type.krv5' "$conf" || die "'$conf' does not name the krv5 plugin"
  if [ ! -d "$WINEPREFIX" ]; then
    "$here/make-prefix.sh" "$WINEPREFIX" >&2 || die "cannot create the Wine prefix $WINEPREFIX"
  fi
elif [ ! -d "$WINEPREFIX" ]; then
  echo "register-sound-device: no prefix $WINEPREFIX, nothing to remove"
  exit 0
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# shellcheck source=wine-quiet.sh
. "$here/wine-quiet.sh"

drivers='HKCU\Software\Wine\Drivers'
reg() {
  wine_quiet wine reg "$@" || { cat "$work/out.txt" "$work/err" >&2; die "wine reg $1 failed in $WINEPREFIX"; }
}
if [ "$remove" -eq 1 ]; then
  # Absent keys and values are no failure here.
  wine_quiet wine reg delete "$drivers" /v Audio /f
  wine_quiet wine reg delete "$drivers\\winealsa.drv" /f
else
  reg add "$drivers" /v Audio /t REG_SZ /d alsa /f
  for value in ALSAOutputDevices ALSAInputDevices; do
    reg add "$drivers\\winealsa.drv" /v "$value" /t REG_MULTI_SZ /d "$device" /f
  done
fi

if [ "$remove" -eq 1 ]; then
  rm -f "$prefix_conf"
  echo "register-sound-device: Wine's audio driver and the card's ALSA device removed from $WINEPREFIX"
  exit 0
fi
cat >"$prefix_conf" <<CONF
# Made by tools/wine/register-sound-device.sh: the simulated card is this prefix's
# sound device. wine-run.sh reads it after ALSA's own configuration.
<$conf>
pcm.!default "krv5"
CONF
echo "register-sound-device: '$device' (the krv5 ALSA device of $conf) is the sound device of $WINEPREFIX"
