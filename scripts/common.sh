# Shared by the scripts: the Debian packages the door needs, and the build.
TC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TC_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev)
# What `cpack -G DEB` needs besides: dpkg-shlibdeps and `file` work out the package's
# dependencies (without them cpack stops).
TC_PACKAGE_TOOLS=(dpkg-dev file)
# tzdata: the tests of a change of the clocks run the door in Europe/Berlin (a minimal Debian
# root has no time zones). strace: the tests that --check opens no device it is asked about.
TC_TEST_PACKAGES=(libgtest-dev libgmock-dev libvterm-dev faketime telnet socat "${TC_PACKAGE_TOOLS[@]}"
  groff-base tzdata strace)

tc_missing_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

# The line that installs the named packages, runnable as it is printed: through sudo where
# this user is not root and sudo is there, else as root.
tc_install_line() {
  if [ "$EUID" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
    echo "sudo apt-get update && sudo apt-get install -y $*"
  else
    echo "apt-get update && apt-get install -y $*"
  fi
}

# Installs the Debian packages among the arguments that are missing: directly as root, through
# sudo otherwise; where neither can be done it names them and the line that installs them, and
# stops.
tc_require_packages() {
  local missing as_root=()
  missing=$(tc_missing_packages "$@")
  [ -n "$missing" ] || return 0
  if [ "$EUID" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      as_root=(sudo)
    else
      echo "Missing Debian packages: $missing" >&2
      echo "Install them as root with:  $(tc_install_line $missing)" >&2
      exit 1
    fi
  fi
  echo "Installing the missing Debian packages: $missing" >&2
  # shellcheck disable=SC2086
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
    ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing; then
    echo "Could not install: $missing" >&2
    echo "Install them with:  $(tc_install_line $missing)" >&2
    exit 1
  fi
}

# tc_bulletin_dirs CONFIG: creates the directories of the two winner bulletins that CONFIG
# (lines 7 and 8 of a krobe.cfg) names, so a win can write them.
tc_bulletin_dirs() {
  local line dir
  sed -n '7p;8p' "$1" | tr -d '\r' | while IFS= read -r line; do
    case $line in */*) dir=${line%/*} ;; *) continue ;; esac
    mkdir -p "${dir:-/}"
  done
}

# tc_build DIR [cmake options...]
tc_build() {
  local dir=$1
  shift
  cmake -S "$TC_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}
