#!/usr/bin/env bash
# Builds the presets and runs every test suite:
#   host       - natively, with address and undefined-behaviour sanitizers
#   fuzz       - libFuzzer targets (clang) for a bounded time each
#   win64      - under wine64, GUI tests on a private Xvfb display
#   win32      - the deliverables and tools, build only (this machine cannot start
#                32-bit Windows programs; the tests are built and run in win64)
#   kernel-x86, kernel-x64 - krv5.sys as a Windows kernel-mode driver, and the
#                checks of its image (built before win64, whose Wine prefix gets
#                the x64 driver as an installation would)
#   package    - once win32, win64 and both kernel presets are built: the archives
#                dist/krv5-VERSION-x86.zip and -x64.zip, checked as they are made
# Installs missing Debian packages first. Exits non-zero when anything fails.
set -uo pipefail

usage() {
  cat <<'USAGE'
usage: tools/test-all.sh [--only host|fuzz|win64|win32|kernel-x86|kernel-x64]... [-L LABEL]
  --only PRESET   run just this preset (may be repeated)
  -L LABEL        run only tests with this ctest label (a room: common, driver, ...)
USAGE
}

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

presets=()
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --only) presets+=("${2:?--only needs a preset}"); shift 2 ;;
    -L) ctest_args+=(-L "${2:?-L needs a label}"); shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "test-all: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=(host fuzz kernel-x86 kernel-x64 win64 win32)

step() { printf '\n== %s ==\n' "$*"; }

step "packages"
tools/bootstrap/install-packages.sh || exit 1

export WINEPREFIX=$top/build/wine-prefix
xvfb_pid=
cleanup() {
  if [ -d "$WINEPREFIX" ] && command -v wineserver >/dev/null; then wineserver -k 2>/dev/null; fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# One display and one wineserver for the whole Windows run: a cold Wine start costs
# about a second, a warm one less than a tenth.
start_wine_session() {
  tools/wine/make-prefix.sh "$WINEPREFIX" || return 1
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$fdfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  [ -s "$fdfile" ] || { echo "test-all: Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -n1 "$fdfile")
  rm -f "$fdfile"
  WINEDEBUG=-all wineserver -p
}

# The prefix gets what the package's installer would register, so that ASIO hosts
# find the driver and the control panel is found beside the mixer.
register_package() {
  if [ ! -f build/win64/bin/AsioKRV5.dll ]; then
    echo "test-all: no AsioKRV5.dll in build/win64/bin, nothing to register"
    return 0
  fi
  tools/wine/register-package.sh build/win64/bin
}

log=$(mktemp)
failed_steps=()
built=" "
for preset in "${presets[@]}"; do
  start=$SECONDS
  step "$preset: configure and build"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; }; then
    failed_steps+=("$preset build")
    continue
  fi
  built+="$preset "
  if [ "$preset" = win32 ]; then
    echo "$preset: built in $((SECONDS - start)) s (not run: 32-bit Windows programs cannot start here)"
    continue
  fi
  if [ "$preset" = win64 ] && [ -z "$xvfb_pid" ]; then
    start_wine_session || { failed_steps+=("wine session"); continue; }
  fi
  if [ "$preset" = win64 ]; then
    register_package || failed_steps+=("package registration")
  fi
  step "$preset: tests"
  ctest --preset "$preset" "${ctest_args[@]}" 2>&1 | tee -a "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed_steps+=("$preset tests")
  echo "$preset: $((SECONDS - start)) s"
done

# The archives need the four Windows presets of this run; a run of fewer skips them.
step "package"
missing=()
for preset in win32 kernel-x86 win64 kernel-x64; do
  [[ "$built" == *" $preset "* ]] || missing+=("$preset")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package: not made (not built in this run: ${missing[*]})"
elif ! python3 tools/package/make-package.py --list; then
  failed_steps+=("package")
fi

passed=0
failed=0
while read -r _ _ _ nfailed _ _ _ _ total; do
  passed=$((passed + total - nfailed))
  failed=$((failed + nfailed))
done < <(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log")
rm -f "$log"

step "summary"
if [ ${#failed_steps[@]} -gt 0 ]; then
  echo "failed: ${failed_steps[*]}"
fi
echo "$passed passed, $failed failed"
[ ${#failed_steps[@]} -eq 0 ]
