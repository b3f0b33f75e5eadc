#!/usr/bin/env bash
# Every CTest name is the same in every build: none carries a dump of a test parameter's bytes or
# a pointer value (what GoogleTest prints for a parameter it has no printer for). Run with the build
# folder; names each offending test.
set -euo pipefail
names=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -z "$names" ]; then
  echo "no tests listed in $1"
  exit 1
fi
bad=$(grep -E -- '-byte object <|GetParam\(\)|0x[0-9a-fA-F]{6,}' <<<"$names" || true)
if [ -n "$bad" ]; then
  echo "test names that change from build to build (register with csg_discover_tests):"
  echo "$bad"
  exit 1
fi
echo "$(wc -l <<<"$names") test names, none with parameter bytes"
