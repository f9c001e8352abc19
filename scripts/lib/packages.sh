# shellcheck shell=bash
# Sourced by the scripts: installs the Debian packages of a list that are
# missing, with apt-get (through sudo unless running as root). Where there
# is no dpkg the list is left to the user.

# The packages that building the program itself needs.
# shellcheck disable=SC2034  # read by the scripts that source this file
QUIPLET_BUILD_PACKAGES=(cmake make g++ libncurses-dev)

# missing_packages PACKAGE...: prints those of the list that are not
# installed, one a line; nothing where there is no dpkg.
missing_packages() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$package"
    fi
  done
}

# install_missing_packages PACKAGE...: one line before the install and one
# after it. apt-get and dpkg write hundreds of lines and debconf asks its
# questions on standard error; all of that goes to a log, shown in full only
# when the install fails.
install_missing_packages() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "== installing ${missing[*]} ..."
  local sudo_cmd=() log start=$SECONDS status=0
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  log=$(mktemp)
  # sudo drops the caller's environment, so the setting goes in by env.
  {
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
      "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  } </dev/null >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== installing ${missing[*]}: FAILED; the output of apt-get:" >&2
    cat "$log" >&2
    rm -f "$log"
    return "$status"
  fi
  rm -f "$log"
  echo "== installed ${missing[*]} ($((SECONDS - start)) s)"
}
