#!/usr/bin/env bash
# Set-up (installs everything the tests need, builds everything), then runs every test: CTest's
# suites, then the browser version's tests in headless Chromium; a Release build that must not warn;
# the suite again in a sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
ctest --test-dir build --output-on-failure -j "$(nproc)"
node tests/web/web_test.mjs build-web/site build/citadelskyguard
# The page playing for a real board (citadelskyguard-board serve --site); its screenshot for review
# in build-web/board-page.png.
node tests/web/board_test.mjs build-web/site build

# A Release tree in build-rel, built only (its code is the suite's above, optimised harder), with any
# warning an error: no build type warns.
warnings="-Wall -Wextra -Wpedantic -Werror"
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$warnings" -DCMAKE_C_FLAGS="$warnings" >/dev/null
cmake --build build-rel

# The same suite once more, built with clang, AddressSanitizer and UBSan, in build-asan (without the
# benchmarks; without the fortified functions, which would hide calls from ASan), with the fuzz
# targets fuzzing beside the other tests.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCSG_SANITIZE=ON -DCSG_HARDEN=OFF -DCSG_BUILD_TESTS=ON -DCSG_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
