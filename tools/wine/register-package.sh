#!/usr/bin/env bash
# Registers in a Wine prefix what the package's installer registers on Windows, for
# the Windows binaries in one folder: the ASIO driver's COM class, its ASIO driver
# entry (where ASIO hosts find it) and the mixer's App Paths key (where the ASIO
# control panel is looked up). --remove deletes exactly those keys.
set -u

usage() {
  cat <<'USAGE'
usage: register-package.sh BIN_DIR
       register-package.sh --remove [BIN_DIR]
  BIN_DIR   folder of the Windows build holding AsioKRV5.dll (and KRV5Mixer.exe)
  --remove  delete the package's keys again, whatever folder they name
  WINEPREFIX selects the prefix (default: build/wine-prefix of this tree)
Registers HKCR\CLSID\{42996DF8-0680-4837-AAC3-4724BEA2F159} (InprocServer32 = the DLL),
HKLM\SOFTWARE\ASIO\KRV5 Asio and HKLM\...\App Paths\KRV5Mixer.exe. Running it twice
changes nothing.
USAGE
}

die() { echo "register-package: $*" >&2; exit 1; }

remove=0
bin_dir=
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --remove) remove=1; shift ;;
    -*) echo "register-package: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *)
      [ -z "$bin_dir" ] || { echo "register-package: only one BIN_DIR, got '$bin_dir' and '$1'" >&2; exit 2; }
      bin_dir=$1; shift ;;
  esac
done
if [ "$remove" -eq 0 ] && [ -z "$bin_dir" ]; then
  usage >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../../build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

clsid='{42996DF8-0680-4837-AAC3-4724BEA2F159}'
name='KRV5 Asio'
class_key="HKEY_CLASSES_ROOT\\CLSID\\$clsid"
asio_key="HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\$name"
app_key='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\KRV5Mixer.exe'

if [ "$remove" -eq 0 ]; then
  [ -d "$bin_dir" ] || die "'$bin_dir' is not a folder"
  bin_dir=$(cd "$bin_dir" && pwd)
  [ -f "$bin_dir/AsioKRV5.dll" ] || die "no AsioKRV5.dll in $bin_dir (build the win64 preset first)"
  if [ ! -d "$WINEPREFIX" ]; then
    "$here/make-prefix.sh" "$WINEPREFIX" >&2 || die "cannot create the Wine prefix $WINEPREFIX"
  fi
elif [ ! -d "$WINEPREFIX" ]; then
  echo "register-package: no prefix $WINEPREFIX, nothing to remove"
  exit 0
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# Wine's background processes keep the caller's stdout and stderr open, so its
# output goes to files (a command substitution would wait for wineserver).
wine_quiet() {
  "$@" </dev/null >"$work/out" 2>"$work/err"
  local rc=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  return $rc
}

# A .reg file's strings escape backslashes and quotes.
reg_string() {
  local s=${1//\\/\\\\}
  printf '"%s"' "${s//\"/\\\"}"
}

reg_file=$work/package.reg
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  if [ "$remove" -eq 1 ]; then
    printf '[-%s]\r\n\r\n' "$class_key" "$asio_key" "$app_key"
  else
    wine_quiet winepath -w "$bin_dir" || { cat "$work/err" >&2; die "winepath cannot name $bin_dir"; }
    win_dir=$(head -n1 "$work/out.txt")
    [ -n "$win_dir" ] || die "winepath gave no Windows path for $bin_dir"
    printf '[%s]\r\n@=%s\r\n\r\n' "$class_key" "$(reg_string "$name")"
    printf '[%s\\InprocServer32]\r\n@=%s\r\n"ThreadingModel"="Apartment"\r\n\r\n' \
      "$class_key" "$(reg_string "$win_dir\\AsioKRV5.dll")"
    printf '[%s]\r\n"CLSID"=%s\r\n"Description"=%s\r\n\r\n' "$asio_key" "$(reg_string "$clsid")" "$(reg_string "$name")"
    printf '[%s]\r\n@=%s\r\n"Path"=%s\r\n\r\n' "$app_key" "$(reg_string "$win_dir\\KRV5Mixer.exe")" "$(reg_string "$win_dir")"
  fi
} >"$reg_file"

wine_quiet winepath -w "$reg_file" || { cat "$work/err" >&2; die "winepath cannot name $reg_file"; }
win_reg_file=$(head -n1 "$work/out.txt")
if ! wine_quiet wine reg import "$win_reg_file"; then
  cat "$work/out.txt" "$work/err" >&2
  die "wine reg import failed in $WINEPREFIX"
fi

if [ "$remove" -eq 1 ]; then
  echo "register-package: removed $name and the KRV5Mixer.exe App Paths key from $WINEPREFIX"
else
  echo "register-package: registered $name ($win_dir\\AsioKRV5.dll) and KRV5Mixer.exe's App Paths in $WINEPREFIX"
fi
