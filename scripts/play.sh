#!/usr/bin/env bash
# Set-up (installs what is missing, builds), then starts the game. Options are passed on, e.g. --window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec ./build/citadelskyguard "$@"
