#!/usr/bin/env bash
# Installs what the game needs (Debian), builds the game only, then starts it. Options are passed
# on, e.g. --window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh play
exec ./build/citadelskyguard "$@"
