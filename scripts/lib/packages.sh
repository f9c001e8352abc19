# Sourced by the scripts: installs the Debian packages of a list that are
# missing, with apt-get (through sudo unless running as root). Where there
# is no dpkg the list is left to the user.

# The packages that building the program itself needs.
QUIPLET_BUILD_PACKAGES=(cmake make g++ libncurses-dev)

# install_missing_packages PACKAGE...
install_missing_packages() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  local package missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "== installing ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
}
