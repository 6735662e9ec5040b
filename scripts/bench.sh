#!/usr/bin/env bash
# Measures the door on this machine's own pseudo-terminals and loopback, for a LOCAL visit, a
# serial line with a port file, stdio and telnet, and prints one table: idle CPU and wake-ups at
# a prompt, the system calls and write() calls of one game screen, keystroke echo, exec to the
# first byte and the private memory of a visit; then, on the serial line, the cost of waiting for
# clear-to-send and how soon a carrier lost during that wait ends the visit. Not one of the
# tests: its figures depend on the machine and on what else runs on it.
#
# Also: exec to the first byte beside a minimal C program, the game screen's bytes, and N nodes
# of one door directory entering the game at the same moment (--nodes N, 50 by default;
# --scale-only for that row alone), and the bytes of each screen of a scripted visit and of the
# whole visit with the seconds at 2400 and 9600 bps (--visit-only for that alone; --before DOOR
# measures another build's visit beside, to compare).
#
#   scripts/bench.sh [--seconds N] [--keys N] [--starts N] [--screens N] [--nodes N]
#                    [--scale-only] [--visit-only] [--before DOOR] [DOOR]
#
# Without DOOR it builds the door of this checkout into build-bench/ and measures that; with
# DOOR (the path of a tumblecrest program) it measures that program instead, for comparisons.
set -euo pipefail
source "$(dirname "$0")/common.sh"
tc_require_packages "${TC_PACKAGES[@]}" strace

args=() door=""
while [ $# -gt 0 ]; do
  case $1 in
    --scale-only | --visit-only)
      args+=("$1")
      shift
      ;;
    --seconds | --keys | --starts | --screens | --nodes | --before)
      [ $# -ge 2 ] || { echo "bench.sh: $1 needs a value" >&2; exit 2; }
      args+=("$1" "$2")
      shift 2
      ;;
    -h | --help)
      sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*)
      echo "bench.sh: unknown option $1" >&2
      exit 2
      ;;
    *)
      [ -z "$door" ] || { echo "bench.sh: one DOOR only" >&2; exit 2; }
      door=$1
      shift
      ;;
  esac
done

out="$TC_ROOT/build-bench"
if [ -z "$door" ]; then
  tc_build "$out" -DTUMBLECREST_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  door="$out/tumblecrest"
fi
[ -x "$door" ] || { echo "bench.sh: $door is not a program" >&2; exit 2; }
# The driver is a project of its own: the door's build knows nothing of it.
cmake -S "$TC_ROOT/tests/bench" -B "$out/driver" -G Ninja >/dev/null
cmake --build "$out/driver" >/dev/null
exec "$out/driver/bench_door" --strace "$(command -v strace)" --minimal "$out/driver/first_byte" \
  "${args[@]}" "$door"
