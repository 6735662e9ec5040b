#!/usr/bin/env bash
# The set-up steps of the scripts: the install hint is a line that runs as printed (sudo where
# this user has it, else as root, apt-get update first); the bulletins' directories are made
# before a game; and the demo's start script runs a build's program linked into the door
# directory, from whatever directory the host starts it.
#   check_scripts.sh BUILD_DIR
set -eEuo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
# Any other step that fails says which it was.
trap 'status=$?; fail "line $LINENO: [$BASH_COMMAND] ended with status $status"' ERR
build=$(cd "$1" && pwd)
source "$(dirname "$0")/../../scripts/common.sh"
scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT

# The hint as another user sees it; bash from its full path, PATH as given. The other user
# sources a copy of common.sh in the scratch directory: the clone may be where only its owner
# can read (root's own in /root, mode 0700).
mkdir -m 755 "$scratch/scripts"
install -m 644 "$TC_ROOT/scripts/common.sh" "$scratch/scripts/common.sh"
hint_as() {
  local user=$1 path=$2
  local run=(/bin/bash -c 'source "$0"; tc_install_line a b' "$scratch/scripts/common.sh")
  if [ "$user" = self ]; then env PATH="$path" "${run[@]}"; else
    setpriv --reuid "$user" --regid "$user" --clear-groups env PATH="$path" "${run[@]}"
  fi
}
mkdir "$scratch/with-sudo"
printf '#!/bin/sh\n' >"$scratch/with-sudo/sudo"
chmod 755 "$scratch/with-sudo/sudo"
plain="apt-get update && apt-get install -y a b"
with_sudo="sudo apt-get update && sudo apt-get install -y a b"
if [ "$EUID" -eq 0 ]; then
  cases=("self|$scratch/with-sudo|$plain" "65534|$scratch/with-sudo|$with_sudo"
    "65534|/nonexistent|$plain")
else
  cases=("self|$scratch/with-sudo|$with_sudo" "self|/nonexistent|$plain")
fi
for c in "${cases[@]}"; do
  IFS='|' read -r user path want <<<"$c"
  got=$(hint_as "$user" "$path" 2>"$scratch/hint.err") ||
    fail "the install hint for user $user, PATH $path did not run: $(cat "$scratch/hint.err")"
  [ "$got" = "$want" ] || fail "install hint for user $user, PATH $path: [$got], not [$want]"
  bash -n -c "$got" || fail "install hint [$got] does not parse"
done

# The bulletins' directories of a krobe.cfg: relative and absolute, made; a bare name, nothing.
mkdir "$scratch/game"
printf 'B\r\nS\r\nO\r\nDOOR.SYS\r\nNO\r\n3\r\nbulletins/ansi/winner.ans\r\n%s/mono/winner.asc\r\n' \
  "$scratch" >"$scratch/game/krobe.cfg"
(cd "$scratch/game" && tc_bulletin_dirs krobe.cfg)
[ -d "$scratch/game/bulletins/ansi" ] || fail "the relative bulletin directory was not made"
[ -d "$scratch/mono" ] || fail "the absolute bulletin directory was not made"

# The start script with the build's program linked beside it.
cp -r "$TC_ROOT/demo" "$scratch/door"
ln -s "$build/tumblecrest" "$scratch/door/tumblecrest"
mkdir "$scratch/node1"
status=0
(cd "$scratch/node1" && PATH=/usr/bin:/bin "$scratch/door/tumblecrest.sh" DOOR.SYS \
  </dev/null >/dev/null 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "the start script with a build's program: status $status, not 1"
grep -q 'ERROR' "$scratch/door/krobe.err" 2>/dev/null ||
  fail "the start script did not run the build's program in the door directory"
echo "install hints, bulletin directories and the start script: as they should be"
