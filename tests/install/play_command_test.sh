#!/usr/bin/env bash
# The README's play command on a fresh copy of the tree: it must install and build only what the
# game needs, start the game and exit 0. The command is read from the README, so this tests what
# a new user is told to type; it runs with --headless --frame-ms 10 --frames 30 appended. Then
# `cmake --install` works at once.
set -euo pipefail

source_dir=$(realpath "${1:?usage: play_command_test.sh SOURCE_DIR}")
work=$(mktemp -d /tmp/csg_play_XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/fail.sh"

# The first command of the README that runs scripts/play.sh, without its comment.
command=$(awk '/^```sh/ { block = 1; next } /^```/ { block = 0 } block && /scripts\/play\.sh/ { print; exit }' \
              "$source_dir/README.md" | sed 's/[[:space:]]*#.*$//')
[ -n "$command" ] || fail "the README names no play command"
echo "README's play command: $command"

# What a clone would hold: the tracked files and the new ones not ignored (no build folders).
tree="$work/tree"
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
         while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
         tar --null -T - -cf -) | tar -xf - -C "$tree"
else
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$tree"
fi
[ ! -e "$tree/build" ] || fail "the copy already has a build folder"

cd "$tree"
set +e
bash -c "$command --headless --frame-ms 10 --frames 30" >"$work/output.txt" 2>&1
code=$?
set -e
tail -n 20 "$work/output.txt"
[ "$code" -eq 0 ] || fail "the play command exited with $code"

# The game ran to its orderly end: it wrote its high-score table in the current directory.
[ -s "$tree/HiScores.dat" ] || fail "the game did not write HiScores.dat"
# Playing builds the game only: no test or benchmark is configured or built.
grep -q '^CSG_BUILD_TESTS:BOOL=OFF' build/CMakeCache.txt || fail "the play command configured the tests"
grep -q '^CSG_BUILD_BENCH:BOOL=OFF' build/CMakeCache.txt || fail "the play command configured the benchmarks"
[ ! -e build/tests ] || fail "the play command built the tests"
# Installing right after it needs no other build step.
cmake --install build --prefix "$work/prefix" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "cmake --install right after the play command failed"; }
for f in games/citadelskyguard share/man/man6/citadelskyguard.6.gz share/doc/citadelskyguard/changelog.gz; do
    [ -s "$work/prefix/$f" ] || fail "the install right after the play command lacks $f"
done
echo "PASS"
