#!/usr/bin/env bash
# The game's window carries the program's icon: in a virtual X server, the window's _NET_WM_ICON
# holds exactly the 64-pixel icon the build put together. Exit 77 (skipped) without Xvfb.
set -u

game=$(realpath "${1:?usage: window_icon_xvfb_test.sh GAME_EXECUTABLE WINDOW_ICON_INC}")
icon_words=$(realpath "${2:?usage: window_icon_xvfb_test.sh GAME_EXECUTABLE WINDOW_ICON_INC}")
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed: skipped"
    exit 77
fi
for tool in xdotool xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d /tmp/csg_icon_XXXXXX)
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/output.txt" 2>/dev/null; exit 1; }

# A free display number; another run may take the same one at the same moment, so a server that
# does not come up makes us try the next.
for n in $(seq 161 230); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.txt" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
done
[ -n "$xvfb_pid" ] || fail "Xvfb did not start"

cd "$work" || exit 1
SDL_AUDIODRIVER=dummy "$game" --window --scale 1 >output.txt 2>&1 &
game_pid=$!
wid=$(timeout 10 xdotool search --sync --name Citadelskyguard | head -1)
[ -n "$wid" ] || fail "no game window"

# The property as 32-bit numbers: width, height, then the 0xAARRGGBB words row by row.
actual=$(xprop -id "$wid" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr -d ' ' | tr ',' '\n')
expected=$(printf '64\n64\n'; grep -o '0x[0-9A-F]\{8\}' "$icon_words" | while read -r w; do echo $((w)); done)
[ "$(wc -l <<<"$actual")" -eq $((2 + 64 * 64)) ] || fail "the window's icon: $(head -c 200 <<<"$actual")"
[ "$actual" = "$expected" ] || fail "the window's icon is not the program's"
echo "PASS"
