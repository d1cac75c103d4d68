# Sourced by the prefix set-up scripts: wine_quiet runs a Wine command with its output
# in files under $work (which the caller makes and removes). Wine's background
# processes keep the caller's stdout and stderr open, so a command substitution or a
# pipe would wait for wineserver. The output, without carriage returns, is left in
# $work/out.txt, its errors in $work/err.
wine_quiet() {
  "$@" </dev/null >"$work/out" 2>"$work/err"
  local rc=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  return $rc
}
