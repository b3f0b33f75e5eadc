#!/usr/bin/env bash
# The game's window carries the program's icon: in a virtual X server with a window manager, the
# window's _NET_WM_ICON holds exactly the 64-pixel icon the build put together. Exit 77 (skipped)
# without Xvfb or openbox.
set -u

game=$(realpath "${1:?usage: window_icon_xvfb_test.sh GAME_EXECUTABLE WINDOW_ICON_INC}")
icon_words=$(realpath "${2:?usage: window_icon_xvfb_test.sh GAME_EXECUTABLE WINDOW_ICON_INC}")
source "$(dirname "$0")/../support/xvfb.sh"
x_require openbox

work=$(mktemp -d /tmp/csg_icon_XXXXXX)
game_pid=""
trap '[ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid"; x_stop; rm -rf "$work"' EXIT
command -v xprop >/dev/null 2>&1 || fail "xprop is not installed"

x_start 800x600 || fail "Xvfb did not start"
x_start_wm || fail "openbox did not start"

cd "$work" || exit 1
SDL_AUDIODRIVER=dummy "$game" --window --scale 1 >output.txt 2>&1 &
game_pid=$!
wid=$(game_window_id)
[ -n "$wid" ] || fail "no game window"

# The property as 32-bit numbers: width, height, then the 0xAARRGGBB words row by row.
actual=$(xprop -id "$wid" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr -d ' ' | tr ',' '\n')
expected=$(printf '64\n64\n'; grep -o '0x[0-9A-F]\{8\}' "$icon_words" | while read -r w; do echo $((w)); done)
[ "$(wc -l <<<"$actual")" -eq $((2 + 64 * 64)) ] || fail "the window's icon: $(head -c 200 <<<"$actual")"
[ "$actual" = "$expected" ] || fail "the window's icon is not the program's"
echo "PASS"
