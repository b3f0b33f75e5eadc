#!/usr/bin/env bash
# Every compile command of the build folders given (those that exist) compiles with -ffp-contract=off and no fast-math
# option (-ffast-math, -Ofast, -funsafe-math-optimizations, -ffinite-math-only,
# -fassociative-math, -freciprocal-math): the game's arithmetic is the same on every build.
set -euo pipefail
[ -f "$1/compile_commands.json" ] || { echo "no $1/compile_commands.json"; exit 1; }
files=()
for folder in "$@"; do
  if [ -f "$folder/compile_commands.json" ]; then files+=("$folder/compile_commands.json")
  else echo "skipped: $folder has no compile_commands.json"; fi
done
python3 - "${files[@]}" <<'PY'
import json, sys
entries = [e for path in sys.argv[1:] for e in json.load(open(path))]
fast = ("-ffast-math", "-Ofast", "-funsafe-math-optimizations", "-ffinite-math-only",
        "-fassociative-math", "-freciprocal-math")
bad = 0
for e in entries:
    args = e.get("command", " ".join(e.get("arguments", []))).split()
    name = e["file"]
    if "-ffp-contract=off" not in args:
        print(f"{name}: compiled without -ffp-contract=off"); bad += 1
    for flag in fast:
        if flag in args:
            print(f"{name}: compiled with {flag}"); bad += 1
print(f"{len(entries)} compile commands checked")
sys.exit(1 if bad or not entries else 0)
PY
