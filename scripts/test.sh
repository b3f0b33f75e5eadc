#!/usr/bin/env bash
# Set-up (installs everything the tests need, builds everything), then runs every test: CTest's
# suites, then the browser version's tests in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
ctest --test-dir build --output-on-failure -j "$(nproc)"
node tests/web/web_test.mjs build-web/site build/citadelskyguard
