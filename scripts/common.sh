# Shared by the scripts: the Debian packages the door needs, and the build.
TC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TC_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libgtest-dev libgmock-dev)
TC_TEST_PACKAGES=(libvterm-dev faketime telnet socat)

tc_missing_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

tc_require_packages() {
  local missing
  missing=$(tc_missing_packages "$@")
  if [ -n "$missing" ]; then
    echo "Missing Debian packages: $missing" >&2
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
