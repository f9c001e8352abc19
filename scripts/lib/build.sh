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

# copy_tree DESTINATION: copies the tree as it stands, edits not yet
# committed included and builds left out (git's own list of its files, or
# everything but build* where there is no git), to DESTINATION, with the
# time of the copy on every file: a second build from the same sources in
# another place and at another time, as the reproducibility checks want.
copy_tree() {
  local destination=$1 tree
  tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  mkdir -p "$destination"
  if git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$tree" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do
        # A file deleted but not yet committed is still on git's list.
        [ ! -e "$file" ] || printf '%s\0' "$file"
      done | tar --null -T - -cf -)
  else
    tar -C "$tree" --exclude='./build*' -cf - .
  fi | tar -C "$destination" -xmf -
}
