#!/usr/bin/env bash
# Registers in a Wine prefix what the package's installation (krv5.inf) registers on
# Windows, for the Windows binaries in one folder: the INF's registry entries for
# programs (the ASIO driver's COM class, its ASIO driver entry where ASIO hosts find
# it, the mixer's App Paths key where the ASIO control panel is looked up), and the
# built krv5.sys in the system's driver folder, where the mixer's information page
# reads its version. --remove deletes exactly those keys and that file.
set -u

usage() {
  cat <<'USAGE'
usage: register-package.sh [--driver FILE] BIN_DIR
       register-package.sh --remove [BIN_DIR]
  BIN_DIR        folder of the Windows build holding AsioKRV5.dll (and KRV5Mixer.exe)
  --driver FILE  the krv5.sys to install (default: build/kernel-x64/bin/krv5.sys of
                 this tree, when it is built; none is installed otherwise)
  --remove       delete the package's keys and driver file again, whatever folder
                 they name
  WINEPREFIX selects the prefix (default: build/wine-prefix of this tree)
The keys are those krv5.inf writes under HKCR and HKLM\SOFTWARE:
HKCR\CLSID\{42996DF8-0680-4837-AAC3-4724BEA2F159} (InprocServer32 = the DLL),
HKLM\SOFTWARE\ASIO\KRV5 Asio and HKLM\...\App Paths\KRV5Mixer.exe; the driver goes
to windows\system32\drivers\krv5.sys. Running it twice changes nothing.
USAGE
}

die() { echo "register-package: $*" >&2; exit 1; }

remove=0
bin_dir=
driver=
driver_given=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --remove) remove=1; shift ;;
    --driver)
      [ $# -ge 2 ] || { echo "register-package: --driver needs a file" >&2; exit 2; }
      driver=$2; driver_given=1; shift 2 ;;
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

inf=$here/../../package/krv5.inf.in
registry=$here/../package/registry.py
drivers_dir=$WINEPREFIX/drive_c/windows/system32/drivers
[ -n "$driver" ] || driver=$here/../../build/kernel-x64/bin/krv5.sys

if [ "$remove" -eq 0 ]; then
  [ -d "$bin_dir" ] || die "'$bin_dir' is not a folder"
  bin_dir=$(cd "$bin_dir" && pwd)
  [ -f "$bin_dir/AsioKRV5.dll" ] || die "no AsioKRV5.dll in $bin_dir (build the win64 preset first)"
  if [ "$driver_given" -eq 1 ] && [ ! -f "$driver" ]; then
    die "no driver file '$driver' (build the kernel-x64 preset first)"
  fi
  if [ ! -d "$WINEPREFIX" ]; then
    "$here/make-prefix.sh" "$WINEPREFIX" >&2 || die "cannot create the Wine prefix $WINEPREFIX"
  fi
elif [ ! -d "$WINEPREFIX" ]; then
  echo "register-package: no prefix $WINEPREFIX, nothing to remove"
  exit 0
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# shellcheck source=wine-quiet.sh
. "$here/wine-quiet.sh"

reg_file=$work/package.reg
if [ "$remove" -eq 1 ]; then
  python3 "$registry" --inf "$inf" --remove >"$reg_file" || die "cannot read the program registrations of $inf"
else
  wine_quiet winepath -w "$bin_dir" || { cat "$work/err" >&2; die "winepath cannot name $bin_dir"; }
  win_dir=$(head -n1 "$work/out.txt")
  [ -n "$win_dir" ] || die "winepath gave no Windows path for $bin_dir"
  python3 "$registry" --inf "$inf" --folder "$win_dir" >"$reg_file" ||
    die "cannot read the program registrations of $inf"
fi

wine_quiet winepath -w "$reg_file" || { cat "$work/err" >&2; die "winepath cannot name $reg_file"; }
win_reg_file=$(head -n1 "$work/out.txt")
if ! wine_quiet wine reg import "$win_reg_file"; then
  cat "$work/out.txt" "$work/err" >&2
  die "wine reg import failed in $WINEPREFIX"
fi

# The driver file, where an installation puts it.
if [ "$remove" -eq 1 ]; then
  rm -f "$drivers_dir/krv5.sys"
  echo "register-package: removed KRV5 Asio, the KRV5Mixer.exe App Paths key and krv5.sys from $WINEPREFIX"
  exit 0
fi
driver_note="no krv5.sys (kernel-x64 preset not built)"
if [ -f "$driver" ]; then
  mkdir -p "$drivers_dir" && cp -f "$driver" "$drivers_dir/krv5.sys" || die "cannot copy $driver to $drivers_dir"
  driver_note="krv5.sys in system32\\drivers"
fi
echo "register-package: registered KRV5 Asio ($win_dir\\AsioKRV5.dll), KRV5Mixer.exe's App Paths and $driver_note in $WINEPREFIX"
