# Checks the command-line tools' tests share. Sourced; the test sets `work` (a
# scratch folder) and `runner` (an array, empty for Linux programs, the Wine
# wrapper for Windows ones) first.
failures=0
out= err= status=0

# run_tool PROGRAM ARGS: sets out, err and status. Windows programs end lines with CR LF.
run_tool() {
  "${runner[@]}" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

fail() {
  echo "FAILED: $*" >&2
  echo "  stdout: $out" >&2
  echo "  stderr: $err" >&2
  failures=$((failures + 1))
}

# expect STATUS PATTERN DESCRIPTION: the last program's exit status, and a grep
# pattern its stdout (status 0) or stderr (otherwise) must match.
expect() {
  local text=$out
  [ "$1" -eq 0 ] || text=$err
  if [ "$status" -ne "$1" ]; then
    fail "$3: exit status $status, expected $1"
  elif ! grep -q -e "$2" <<<"$text"; then
    fail "$3: output does not match '$2'"
  fi
}
