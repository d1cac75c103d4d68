#!/usr/bin/env bash
# register-package.sh in a real Wine prefix (WINEPREFIX), reading the keys back with
# `wine reg query`: the values an ASIO host and the ASIO control panel look up, a
# second run that changes nothing, a removal that leaves the neighbouring keys, and
# refusals that touch nothing. The keys are left removed.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script=$here/../register-package.sh
: "${WINEPREFIX:?register-package-test needs WINEPREFIX}"
export WINEDEBUG=-all
work=$(mktemp -d) || exit 1
runner=()
source "$here/../../krv5ctl/tests/cli-checks.sh"

clsid='{42996DF8-0680-4837-AAC3-4724BEA2F159}'
class_key="HKCR\\CLSID\\$clsid"
asio_key='HKLM\SOFTWARE\ASIO\KRV5 Asio'
app_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\KRV5Mixer.exe'
other_asio='HKLM\SOFTWARE\ASIO\Other Asio'
other_app='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\OtherMixer.exe'

reg() {
  wine reg "$@" </dev/null >"$work/reg.out" 2>"$work/reg.err"
  local rc=$?
  tr -d '\r' <"$work/reg.out" >"$work/reg.txt"
  return $rc
}

# value KEY NAME: the data of one value ("" for the default), or "<missing>".
value() {
  local name_args=(/ve)
  [ -n "$2" ] && name_args=(/v "$2")
  if ! reg query "$1" "${name_args[@]}"; then
    echo "<missing>"
    return
  fi
  sed -n 's/^    .*    REG_SZ    //p' "$work/reg.txt"
}

check_value() { # KEY NAME EXPECTED
  local got
  got=$(value "$1" "$2")
  [ "$got" = "$3" ] || fail "$1 [${2:-default}] is '$got', expected '$3'"
}

dump() {
  : >"$work/dump"
  for key in "$class_key" "$asio_key" "$app_key"; do
    reg query "$key" /s && cat "$work/reg.txt" >>"$work/dump"
  done
  cat "$work/dump"
}

# A folder with a space in its name, as Windows installs have.
bin="$work/Program Files/KRV5"
mkdir -p "$bin"
: >"$bin/AsioKRV5.dll"
# A driver file of its own, so that the test does not depend on a kernel build.
driver=$work/krv5.sys
echo "planted driver $$" >"$driver"
installed_driver=$WINEPREFIX/drive_c/windows/system32/drivers/krv5.sys
wine winepath -w "$bin" </dev/null >"$work/win" 2>/dev/null
win_bin=$(tr -d '\r' <"$work/win" | head -n1)
[ -n "$win_bin" ] || { echo "winepath named nothing for $bin" >&2; exit 1; }

# Planted neighbours go again however the test ends: ASIO hosts would list them.
cleanup() {
  reg delete "$other_asio" /f
  reg delete "$other_app" /f
  rm -rf "$work"
}
trap cleanup EXIT
reg add "$other_asio" /v Description /d Other /f || fail "cannot plant $other_asio"
reg add "$other_app" /v Path /d 'C:\other' /f || fail "cannot plant $other_app"

run_tool "$script" --driver "$driver" "$bin"
expect 0 "registered KRV5 Asio" "registering a folder"
cmp -s "$driver" "$installed_driver" || fail "the driver file is not in system32\\drivers"
check_value "$class_key" "" "KRV5 Asio"
check_value "$class_key\\InprocServer32" "" "$win_bin\\AsioKRV5.dll"
check_value "$class_key\\InprocServer32" ThreadingModel Apartment
check_value "$asio_key" CLSID "$clsid"
check_value "$asio_key" Description "KRV5 Asio"
check_value "$app_key" "" "$win_bin\\KRV5Mixer.exe"
check_value "$app_key" Path "$win_bin"

first=$(dump)
run_tool "$script" --driver "$driver" "$bin"
expect 0 "registered KRV5 Asio" "registering the folder again"
cmp -s "$driver" "$installed_driver" || fail "a second registration changed the driver file"
[ "$(dump)" = "$first" ] || fail "a second registration changed the keys: $(diff <(echo "$first") "$work/dump")"

# Refusals leave the registration as it was.
run_tool "$script" "$work/nowhere"
expect 1 "is not a folder" "a missing folder"
mkdir -p "$work/empty"
run_tool "$script" "$work/empty"
expect 1 "no AsioKRV5.dll in" "a folder without the DLL"
run_tool "$script"
expect 2 "usage:" "no folder"
run_tool "$script" --bogus "$bin"
expect 2 "unknown option '--bogus'" "an unknown option"
run_tool "$script" "$bin" "$bin"
expect 2 "only one BIN_DIR" "two folders"
run_tool "$script" --driver "$work/no-such.sys" "$bin"
expect 1 "no driver file" "a missing driver file"
run_tool "$script" --help
expect 0 "usage:" "--help"
[ "$(dump)" = "$first" ] || fail "a refused run changed the keys"

run_tool "$script" --remove
expect 0 "removed KRV5 Asio" "--remove"
[ -e "$installed_driver" ] && fail "krv5.sys is still in system32\\drivers after --remove"
for key in "$class_key" "$asio_key" "$app_key"; do
  reg query "$key" && fail "$key is still there after --remove"
done
check_value "$other_asio" Description Other
check_value "$other_app" Path 'C:\other'

run_tool "$script" --remove "$bin"
expect 0 "removed KRV5 Asio" "--remove with nothing registered"

[ "$failures" -eq 0 ] && echo "register-package: all checks passed"
exit $((failures > 0))
