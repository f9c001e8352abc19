# shellcheck shell=bash
# Sourced by the scripts that use a build of their own choosing.

# configure_once BUILD [CMAKE_OPTION...]: configures BUILD from the tree as a
# release build with debug information, unless it is configured already (a
# build the user configured keeps its settings). Quiet; cmake's output is
# shown when it fails.
configure_once() {
  local build=$1
  shift
  [ ! -f "$build/CMakeCache.txt" ] || return 0
  local tree log status=0
  tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  log=$(mktemp)
  cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}
