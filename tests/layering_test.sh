#!/usr/bin/env bash
# Include directions: a source file may include only what tests/layering_rules.txt allows its
# folder (its own headers and those of the layers below it), and only the SDL folders include SDL.
# Run with the source tree's root; names every include that points the wrong way.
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

# What each folder may include: the rules file's line for it, folder names or single headers.
rules_file=tests/layering_rules.txt
allowed() {
  local line
  line=$(grep -E "^$1:" "$rules_file") || return 1
  echo "${line#*:}"
}
sdl_folders=$(allowed SDL)

failures=0
while IFS= read -r file; do
  from=$(module "$file")
  if ! rules=$(allowed "$from"); then
    echo "$file: folder $from has no place in the layers (add it to $rules_file)"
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
    case " $sdl_folders " in
      *" $from "*) ;;
      *) echo "$file: includes <$header> ($from may not use SDL)"; failures=$((failures + 1)); continue ;;
    esac
    case $header in
      SDL2/*) echo "$file: includes <$header> (write <${header#SDL2/}>)"; failures=$((failures + 1)) ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(SDL[^>]*\)>.*/\1/p' "$file")
done < <(find $(sed -n 's|^\([a-z]*\)[a-z/]*:.*|\1|p' "$rules_file" | sort -u) \
              -name '*.h' -o -name '*.cpp' -o -name '*.S.in' | sort)

if [ $failures -gt 0 ]; then
  echo "$failures include(s) point the wrong way"
  exit 1
fi
echo "every include points down the layers"
