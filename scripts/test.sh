#!/usr/bin/env bash
# Set-up (installs everything the tests need, builds everything), then runs every test: CTest's
# suites, then the browser version's tests in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
ctest --test-dir build --output-on-failure -j "$(nproc)"
node tests/web/web_test.mjs build-web/site build/citadelskyguard

# The same suite once more, built with clang, AddressSanitizer and UBSan, in build-asan (without the
# benchmarks; without the fortified functions, which would hide calls from ASan), with the fuzz
# targets fuzzing beside the other tests.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCSG_SANITIZE=ON -DCSG_HARDEN=OFF -DCSG_BUILD_TESTS=ON -DCSG_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
