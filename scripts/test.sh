#!/usr/bin/env bash
# Set-up (installs everything the tests need, builds everything), then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
ctest --test-dir build --output-on-failure -j "$(nproc)"
