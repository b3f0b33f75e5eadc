#!/usr/bin/env bash
# Builds the browser version (installing what is missing) and serves it on 127.0.0.1; the URL is
# printed. Ctrl+C stops the server. Any static web host serves build-web/site/ just as well.
#   bash scripts/web.sh [PORT]   (default 8080; 0 takes a free one)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh web
exec node tools/serve.mjs build-web/site "${1:-8080}"
