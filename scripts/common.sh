# Shared by the scripts: the Debian packages the door needs, and the build.
TC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TC_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev)
TC_TEST_PACKAGES=(libgtest-dev libgmock-dev libvterm-dev faketime telnet socat dpkg-dev file
  groff-base)

tc_missing_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

# Installs the Debian packages among the arguments that are missing: directly as root, through
# sudo otherwise; where neither can be done it names them and the line that installs them, and
# stops.
tc_require_packages() {
  local missing as_root=()
  missing=$(tc_missing_packages "$@")
  [ -n "$missing" ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      as_root=(sudo)
    else
      echo "Missing Debian packages: $missing" >&2
      echo "Install them with:  sudo apt-get install $missing" >&2
      exit 1
    fi
  fi
  echo "Installing the missing Debian packages: $missing" >&2
  # shellcheck disable=SC2086
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
    ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing; then
    echo "Could not install: $missing" >&2
    echo "Install them with:  sudo apt-get install $missing" >&2
    exit 1
  fi
}

# tc_build DIR [cmake options...]
tc_build() {
  local dir=$1
  shift
  cmake -S "$TC_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}
