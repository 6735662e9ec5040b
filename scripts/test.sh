#!/usr/bin/env bash
# Builds the door and runs every test.
set -euo pipefail
source "$(dirname "$0")/common.sh"
tc_require_packages "${TC_PACKAGES[@]}" "${TC_TEST_PACKAGES[@]}"
tc_build "$TC_ROOT/build" -DTUMBLECREST_TESTS=ON
cd "$TC_ROOT/build"
ctest --output-on-failure -j "$(nproc)" "$@"
