#!/usr/bin/env bash
# Applies .clang-format to every C++ source and header in git (tests, tools and benchmarks included).
#   bash scripts/format.sh           rewrites the files in place
#   bash scripts/format.sh --check   changes nothing; names the files that are not formatted, exits 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "format: clang-format is missing (bash scripts/setup.sh installs it)" >&2; exit 2; }

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
case "${1:-}" in
  "") clang-format -i --style=file "${files[@]}" ;;
  --check)
    unformatted=0
    for f in "${files[@]}"; do
      if ! clang-format --dry-run -Werror --style=file "$f" >/dev/null 2>&1; then
        echo "$f"
        unformatted=$((unformatted + 1))
      fi
    done
    [ $unformatted -eq 0 ] || { echo "format: $unformatted file(s) not formatted" >&2; exit 1; }
    ;;
  *) echo "usage: bash scripts/format.sh [--check]" >&2; exit 2 ;;
esac
