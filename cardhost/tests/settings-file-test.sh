#!/usr/bin/env bash
# krv5-card and its settings file as a user meets them: a place it cannot write is
# refused before any card starts; a damaged or empty file is kept aside under a
# name of its own and the cards start with default settings.
#   settings-file-test.sh KRV5CARD
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../tools/krv5ctl/tests/card-host.sh"

[ $# -eq 1 ] || { echo "usage: $0 KRV5CARD" >&2; exit 2; }
card_program=$1
work=$(mktemp -d) || exit 1
trap 'stop_card_host; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# A file under a plain file: no folder can be made there.
touch "$work/plain"
"$card_program" --listen 127.0.0.1:0 --settings "$work/plain/settings.reg" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "an unwritable settings file: exit status $status, expected 2"
grep -q "cannot write the settings file $work/plain/settings.reg" "$work/err" ||
  fail "an unwritable settings file is named: $(cat "$work/err")"
grep -q 'started' "$work/out" && fail "no card starts with an unwritable settings file"

"$card_program" --listen 127.0.0.1:0 --settings "$work" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] && grep -q "is a directory" "$work/err" || fail "a directory as settings file: $status $(cat "$work/err")"

# starts_aside CONTENT EXPECTED-COPY: the card host keeps a file of that content as
# EXPECTED-COPY, says so and runs.
starts_aside() {
  local content=$1 copy=$2
  printf '%s' "$content" >"$work/settings.reg"
  if ! start_card_host "$card_program" "$work/log" --settings "$work/settings.reg"  --listen 127.0.0.1:0; then
    fail "krv5-card does not start over a damaged file ('$content')"
    return
  fi
  stop_card_host || fail "krv5-card did not stop"
  [ "$(cat "$copy" 2>/dev/null)" = "$content" ] || fail "the damaged file ('$content') is not kept as $copy"
  grep -q "damaged.*kept it as $copy" "$work/log" || fail "the card host does not say where the damaged file went"
  grep -q '^krv5-registry' "$work/settings.reg" || fail "a fresh settings file replaces the damaged one"
}
starts_aside "not settings at all" "$work/settings.reg.damaged"
starts_aside "" "$work/settings.reg.damaged-2"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all settings-file checks passed"
