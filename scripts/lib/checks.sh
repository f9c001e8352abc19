# shellcheck shell=bash
# Sourced by the check scripts: one line per check ("ok", "FAIL" or "skip"
# and what was checked), the counts kept, and the closing line
# "N passed, N failed" whose status says whether anything failed.

passed=0
failed=0
skipped=0

# pass NAME; fail NAME [WHY]; skip NAME [WHY]
pass() {
  echo "ok    $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL  $1${2:+: $2}"
  failed=$((failed + 1))
}
skip() {
  echo "skip  $1${2:+: $2}"
  skipped=$((skipped + 1))
}
# check NAME COMMAND...: passes when COMMAND succeeds.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
# summary: the counts; fails when any check failed.
summary() {
  local line="$passed passed, $failed failed"
  [ "$skipped" -eq 0 ] || line+=", $skipped skipped"
  echo "$line"
  [ "$failed" -eq 0 ]
}
