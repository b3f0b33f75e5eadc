#!/usr/bin/env bash
# Include directions: a source file may include only its own folder's headers and those of the
# layers below it, and only the SDL folders include SDL. Run with the source tree's root; names
# every include that points the wrong way.
set -euo pipefail
cd "$1"

# The folder a path belongs to: two levels for the backend and platform folders, else one.
module() {
  case $1 in
    platform/*/*|ddi/*/*) echo "${1%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# What each folder may include: folder names, or single headers. The byte-order reader of the file
# formats is a leaf (it includes nothing of ours), open to the layers that read or write files.
leaf=res/little_endian.h
allowed() {
  case $1 in
    platform) echo "platform" ;;
    platform/*) echo "platform $1" ;;
    ddi/core) echo "ddi/core ddi platform/win32.h $leaf" ;;
    ddi) echo "ddi ddi/core ddi/sdl platform res" ;;
    ddi/*) echo "$1 ddi ddi/core platform platform/${1#ddi/}" ;;
    common) echo "common ddi platform" ;;
    sprite) echo "sprite common ddi platform" ;;
    battle) echo "battle sprite common ddi platform" ;;
    frontend) echo "frontend battle sprite common ddi platform $leaf" ;;
    game) echo "game frontend battle sprite common ddi platform" ;;
    shell) echo "shell game frontend battle sprite common ddi platform platform/sdl res" ;;
    res) echo "res" ;;
    # The board server is a program of its own: none of the game's layers.
    board) echo "board" ;;
    *) return 1 ;;
  esac
}

failures=0
while IFS= read -r file; do
  from=$(module "$file")
  if ! rules=$(allowed "$from"); then
    echo "$file: folder $from has no place in the layers (add it to tests/layering_test.sh)"
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r included; do
    [ -z "$included" ] && continue
    to=$(module "$included")
    ok=0
    for rule in $rules; do
      if [ "$rule" = "$to" ] || [ "$rule" = "$included" ]; then ok=1; break; fi
    done
    if [ $ok -eq 0 ]; then
      echo "$file: includes $included ($from may not use $to)"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  # SDL belongs to the SDL folders alone, included as <SDL.h> (pkg-config gives its folder).
  while IFS= read -r header; do
    [ -z "$header" ] && continue
    case $from in
      platform/sdl|ddi/sdl) ;;
      *) echo "$file: includes <$header> ($from may not use SDL)"; failures=$((failures + 1)); continue ;;
    esac
    case $header in
      SDL2/*) echo "$file: includes <$header> (write <${header#SDL2/}>)"; failures=$((failures + 1)) ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(SDL[^>]*\)>.*/\1/p' "$file")
done < <(find platform ddi common sprite battle frontend game shell res board \
              -name '*.h' -o -name '*.cpp' -o -name '*.S.in' | sort)

if [ $failures -gt 0 ]; then
  echo "$failures include(s) point the wrong way"
  exit 1
fi
echo "every include points down the layers"
