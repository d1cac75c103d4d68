# Sourced by the scripts that start Windows programs in a prefix (WINEPREFIX set):
# Wine quiet, without the .NET and HTML engines it would offer to install, and with
# the prefix's sound device (register-sound-device.sh), which ALSA reads after its own
# configuration, so that Wine's ALSA driver finds the simulated card.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -f "$WINEPREFIX/krv5-alsa.conf" ] && [ -z "${ALSA_CONFIG_PATH:-}" ]; then
  export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$WINEPREFIX/krv5-alsa.conf
fi
