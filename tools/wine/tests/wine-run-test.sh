#!/usr/bin/env bash
# wine-run.sh against a stand-in `wine`: a program Wine ended before it wrote
# anything runs once more; one that ran and failed is not retried and keeps its
# status; output and status pass through.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/prefix"
runner=()
source "$here/../../krv5ctl/tests/cli-checks.sh"

# The stand-in reads its behaviour per call from $work/script: line N says what
# call N does ("silent STATUS", "say TEXT STATUS").
cat >"$work/bin/wine" <<'STANDIN'
#!/usr/bin/env bash
calls=$(( $(cat "$WORK/calls" 2>/dev/null || echo 0) + 1 ))
echo "$calls" >"$WORK/calls"
read -r kind a b < <(sed -n "${calls}p" "$WORK/script")
case $kind in
  silent) exit "$a" ;;
  say) echo "$a $*" >&2; exit "$b" ;;
  *) echo "ran $*"; exit 0 ;;
esac
STANDIN
chmod +x "$work/bin/wine"

wine_run() {
  rm -f "$work/calls"
  printf '%s\n' "$@" >"$work/script"
  run_tool env PATH="$work/bin:$PATH" WORK="$work" DISPLAY=:0 WINEPREFIX="$work/prefix" \
    "$here/../wine-run.sh" prog.exe one two
  calls=$(cat "$work/calls")
}

wine_run "ok"
expect 0 "ran prog.exe one two" "a program that runs passes its output on"
[ "$calls" -eq 1 ] || fail "a program that ran was started $calls times"

wine_run "silent 5" "ok"
expect 0 "ran prog.exe one two" "a start that ended silently is tried once more"
grep -q "running it once more" <<<"$err" || fail "the retry is not reported"

wine_run "silent 5" "silent 6"
[ "$status" -eq 6 ] || fail "a second silent failure gives status $status, expected 6"
[ "$calls" -eq 2 ] || fail "a silent failure was tried $calls times, expected 2"

wine_run "say failed 4" "ok"
expect 4 "failed" "a program that failed with a message keeps its status"
[ "$calls" -eq 1 ] || fail "a program that failed with a message was started $calls times"

[ "$failures" -eq 0 ] && echo "wine-run: all checks passed"
exit $((failures > 0))
