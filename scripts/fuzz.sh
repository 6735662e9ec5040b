#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, replays every crashing input kept under
# tests/fuzz/regressions/<target>/, then fuzzes each target for SECONDS (default 20) from its
# seeds in tests/fuzz/corpus/<target>/. Fails when any input crashes; a new crashing input is
# kept under tests/fuzz/regressions/<target>/ so that the replay finds it again.
#   scripts/fuzz.sh [SECONDS]      SECONDS 0 replays the kept inputs only
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-20}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS]" >&2; exit 2; }

build="$TC_ROOT/build-fuzz"
fuzz="$TC_ROOT/tests/fuzz"
tc_require_packages "${TC_PACKAGES[@]}" clang

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "clang cannot link libFuzzer: install the clang runtime (libclang-rt-NN-dev)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$TC_ROOT" -B "$build" -G Ninja -DTUMBLECREST_FUZZ=ON \
  -DTUMBLECREST_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzers

# The scratch files of the targets go to memory when it can hold them.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# The longest input worth trying, by target.
max_len() {
  case "$1" in
    drop_file) echo 4096 ;;
    config_file | line_input | chat) echo 2048 ;;
    port_file) echo 256 ;;
    *) echo 1024 ;;
  esac
}

failed=()
cd "$build"
for binary in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$binary" ] && [ -f "$binary" ] || continue
  name=${binary##*/fuzz_}
  kept="$fuzz/regressions/$name"
  log="$build/logs/$name.log"
  mkdir -p "$build/logs"

  if compgen -G "$kept/*" >/dev/null; then
    echo "== $name: replaying $(ls "$kept" | wc -l) kept input(s)"
    if ! "$binary" "$kept"/* >"$log" 2>&1; then
      failed+=("$name (a kept input still crashes)")
      grep -E 'ERROR|SUMMARY|fuzz check failed|Running:' "$log" | head -n 20 || true
    fi
  fi
  [ "$seconds" -gt 0 ] || continue

  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  seeds=()
  [ -d "$fuzz/corpus/$name" ] && seeds=("$fuzz/corpus/$name")
  echo "== $name: fuzzing for ${seconds}s"
  if "$binary" -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 \
       -rss_limit_mb=2048 -artifact_prefix="$artifacts" -print_final_stats=1 \
       "$work" "${seeds[@]}" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | tail -n 1 || true
  else
    failed+=("$name")
    grep -E 'ERROR|SUMMARY|fuzz check failed|#[0-9]+ 0x' "$log" | head -n 20 || true
    mkdir -p "$kept"
    for input in "$artifacts"*; do
      [ -f "$input" ] || continue
      cp "$input" "$kept/" && echo "kept $input as tests/fuzz/regressions/$name/${input##*/}"
      rm -f "$input"
    done
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Crashes in: ${failed[*]} (logs in $build/logs)" >&2
  exit 1
fi
echo "No crashes."
