#!/usr/bin/env bash
# Desktop play in a virtual X server with a window manager (openbox), with real (XTEST) input:
#  - a window on a 1366 x 768 screen lies wholly on it;
#  - "P" pauses and resumes (trace); paused, the pointer is let go and the cursor shown; resumed,
#    taken again; focus moved to another window lets it go too, and the click that brings the
#    focus back takes the pointer without reaching the game;
#  - Alt+Enter switches to full-screen and back without starting a game (no Return for the menu);
#  - a quick click (xdotool click) on "1 PLAYER" starts a game; P pauses it, and the pause stays
#    while the focus goes to another window and comes back;
#  - on a 640 x 480 screen, where no framed window fits, the game fills the screen, with one line;
#  - paused, the game waits for the player's events (a few frames in 2 s), and the waits are in the
#    frames' recorded times;
#  - SIGTERM in play ends the run in order; SIGTERM while a start-up box waits ends the program at once
#    and leaves the stored table alone;
#  - without a window manager, a --scale too large is lowered with one line on stderr, full-screen
#    fills the screen, and a lost display still writes the table.
# Exit 77 (skipped) when Xvfb or openbox is not installed.
set -u

game=$(realpath "${1:?usage: desktop_xvfb_test.sh GAME POINTER_STATE}")
pointer_state=$(realpath "${2:?usage: desktop_xvfb_test.sh GAME POINTER_STATE}")
source "$(dirname "$0")/../support/xvfb.sh"
x_require openbox

work=$(mktemp -d /tmp/csg_desktop_XXXXXX)
game_pid="" other_pid=""
stop_x() {
    for pid in "$game_pid" "$other_pid"; do [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; done
    game_pid="" other_pid=""
    x_stop
}
trap 'stop_x; rm -rf "$work"' EXIT

# A virtual screen of that size with openbox (none with "bare").
start_x() {
    x_start "$1" || fail "Xvfb did not start"
    [ "${2:-}" = bare ] || x_start_wm || fail "openbox did not start"
}

# Waits until the pointer state is $1 ("grabbed=G cursor=C"), for at most $2 tenths of a second.
await_pointer() {
    for _ in $(seq "$2"); do
        [ "$("$pointer_state")" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

start_game() {
    cd "$work" || exit 1
    rm -f trace.jsonl
    SDL_AUDIODRIVER=${AUDIO:-dummy} "$game" --trace trace.jsonl "$@" >output.txt 2>&1 &
    game_pid=$!
}
game_window() {
    wid=$(game_window_id)
    [ -n "$wid" ] || fail "no game window"
}
# Client-area geometry of the game window: sets x y w h.
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    x=$X y=$Y w=$WIDTH h=$HEIGHT
}
# Waits at most 3 s for the game window to be $1 pixels wide; sets x y w h either way.
await_width() {
    for _ in $(seq 30); do geometry; [ "$w" -eq "$1" ] && return; sleep 0.1; done
}

# ---- A window on a 1366 x 768 laptop screen lies on it, frame included ------------------------------
start_x 1366x768
start_game --window --seed 3
game_window
await '"state":1,"screen":2' 100 || fail "no logo screen"
for _ in $(seq 30); do
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep '=' | sed 's/.*= //; s/,//g')
    [ -n "$extents" ] && break
    sleep 0.1
done
[ -n "$extents" ] || fail "openbox gave the window no frame"
read -r left right top bottom <<<"$extents"
sleep 1  # the game places the window again once framed
geometry
[ "$w" -eq 640 ] && [ "$h" -eq 480 ] || fail "window ${w}x${h}, not 640x480 on a 1366x768 screen"
[ "$((x - left))" -ge 0 ] && [ "$((y - top))" -ge 0 ] || fail "frame above or left of the screen at $x,$y"
[ "$((x + w + right))" -le 1366 ] && [ "$((y + h + bottom))" -le 768 ] || fail "frame beyond the screen at $x,$y"
[ "$top" -gt 0 ] || fail "openbox gave the window no frame"

# ---- "P" pauses; paused, the pointer is free and the cursor shown -----------------------------------
# On a loaded machine the window may come up without the focus: give it, then click until the logo
# gives way to the menu (a click that only takes the pointer is not the game's).
menu=""
for _ in 1 2 3 4; do
    xdotool windowactivate --sync "$wid" 2>/dev/null
    xdotool mousemove --window "$wid" 320 240 click 1
    await '"state":1,"screen":1' 20 && { menu=1; break; }
done
[ -n "$menu" ] || fail "no menu"
await_pointer "grabbed=1 cursor=0" 30 || fail "playing: the pointer is not held ($("$pointer_state"))"
xdotool key p
await '"ev":"pause","on":1' 30 || fail "P did not pause"
await_pointer "grabbed=0 cursor=1" 30 || fail "paused: the pointer is not free ($("$pointer_state"))"
xdotool key p
await '"ev":"pause","on":0' 30 || fail "P did not resume"
await_pointer "grabbed=1 cursor=0" 30 || fail "resumed: the pointer is not held again ($("$pointer_state"))"

# ---- Focus on another window lets the pointer go; the click back is not the game's ------------------
"$pointer_state" window &
other_pid=$!
other=$(timeout 10 xdotool search --sync --name '^other window$' | head -1)
[ -n "$other" ] || fail "no other window"
xdotool windowactivate --sync "$other" 2>/dev/null
await '"ev":"pause","on":1' 30 1 || fail "focus lost did not pause"
await_pointer "grabbed=0 cursor=1" 30 || xdotool mousemove --window "$wid" 100 100
await_pointer "grabbed=0 cursor=1" 30 || fail "unfocused: the pointer is not free ($("$pointer_state"))"
turns=$(count '"ev":"turn"')
xdotool mousemove --window "$wid" 320 240 click 1
await '"ev":"pause","on":0' 30 1 || fail "the click did not bring the focus back"
await_pointer "grabbed=1 cursor=0" 30 || fail "refocused: the pointer is not held ($("$pointer_state"))"
sleep 0.5
[ "$(count '"ev":"turn"')" -eq "$turns" ] || fail "the click that brought the focus back started a game"
[ "$(count '"state":1,"screen":1')" -ge 1 ] || fail "not in the menu"

# ---- Alt+Enter: full-screen and back to the same place, and no game ---------------------------------
xdotool windowactivate --sync "$wid" 2>/dev/null
geometry
before="$x,$y"
xdotool key alt+Return
await_width 1366
[ "$w" -eq 1366 ] && [ "$h" -eq 768 ] || fail "Alt+Enter: ${w}x${h}, not full-screen"
# Full-screen and unfocused, the cursor shows over the picture.
xdotool windowactivate --sync "$other" 2>/dev/null
await_pointer "grabbed=0 cursor=1" 30 || fail "full-screen, unfocused: the cursor is hidden ($("$pointer_state"))"
xdotool windowactivate --sync "$wid" 2>/dev/null
await_pointer "grabbed=1 cursor=0" 30 || fail "full-screen, refocused: the pointer is not held ($("$pointer_state"))"
xdotool key F11
await_width 640
[ "$w" -eq 640 ] && [ "$h" -eq 480 ] || fail "F11: ${w}x${h}, not back in the window"
sleep 0.3
geometry
[ "$x,$y" = "$before" ] || fail "back from full-screen at $x,$y, not where the window was ($before)"
sleep 0.3
[ "$(count '"ev":"turn"')" -eq "$turns" ] || fail "Alt+Enter started a game"

# ---- A quick click (press and release at once) on "1 PLAYER" starts a game --------------------------
# The cross-hair into the top-left corner, where it stops, then onto the line (y 210 to 226).
for _ in $(seq 10); do
    xdotool mousemove_relative -- -100 -100
    sleep 0.02
done
sleep 0.2
xdotool mousemove_relative -- 320 218
sleep 0.3
xdotool click 1
await '"ev":"turn","player":1,"level":1' 30 "$turns" || fail "a quick click on 1 PLAYER did not start a game"

# After the banner, a shot: the trace names the cross-hair's place.
await '"state":2,' 60 || fail "the banner did not give way to play"
xdotool click 1
await '"ev":"fire"' 30 || fail "the click in play did not fire"
cross=$(grep -m1 '"ev":"fire"' trace.jsonl | sed 's/.*"x":\(-*[0-9]*\),"y":\(-*[0-9]*\).*/\1 \2/')
read -r cross_x cross_y <<<"$cross"

# ---- The player's pause stays when the focus goes and comes back ------------------------------------
pauses=$(count '"ev":"pause","on":1')
resumes=$(count '"ev":"pause","on":0')
xdotool key p
await '"ev":"pause","on":1' 30 "$pauses" || fail "P did not pause the game"
# The freed pointer is on the cross-hair, where the shot went.
await_pointer "grabbed=0 cursor=1" 30 || fail "paused: the pointer is not free ($("$pointer_state"))"
# The picture's top-left corner on the screen (xdotool's geometry counts the frame in under openbox).
x=$(xwininfo -id "$wid" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(xwininfo -id "$wid" | sed -n 's/.*Absolute upper-left Y: *//p')
eval "$(xdotool getmouselocation --shell)"
dx=$((X - x - cross_x)) dy=$((Y - y - cross_y))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] ||
    fail "paused: the cursor at $X,$Y, not on the cross-hair ($((x + cross_x)),$((y + cross_y)))"
xdotool windowactivate --sync "$other" 2>/dev/null
sleep 0.3
xdotool windowactivate --sync "$wid" 2>/dev/null
sleep 0.5
[ "$(count '"ev":"pause","on":0')" -eq "$resumes" ] || fail "the focus coming back ended the player's pause"
xdotool key p
await '"ev":"pause","on":0' 30 "$resumes" || fail "P did not resume"
kill -TERM "$game_pid"
await_game_exit 50 || fail "SIGTERM did not end the game"
[ "$status" -eq 0 ] || fail "SIGTERM in play: exit code $status, not an orderly 0"
[ -s HiScores.dat ] || fail "SIGTERM in play: no HiScores.dat written"
stop_x

# ---- SIGTERM while a start-up box waits --------------------------------------------------------------
start_x 1024x768
printf 'stored table, not ours to rewrite\n' >HiScores.dat
cp HiScores.dat stored.dat
touch -d '2020-01-01' HiScores.dat stored.dat
AUDIO=none start_game --window --scale 1
# The box is the second window of that name (the game's own is already shown).
for _ in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name '^Citadelskyguard$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
done
grep -q "create sound  failed" output.txt || fail "no start-up box without a sound device"
[ "$(xdotool search --onlyvisible --name '^Citadelskyguard$' | wc -l)" -ge 2 ] || fail "no box shown"
sleep 0.3
kill -0 "$game_pid" 2>/dev/null || fail "the game did not wait at the box"
kill -TERM "$game_pid"
await_game_exit 20 || fail "SIGTERM did not end the program waiting at the box"
cmp -s HiScores.dat stored.dat || fail "the stored table was changed"
[ "$(stat -c %Y HiScores.dat)" = "$(stat -c %Y stored.dat)" ] || fail "the stored table was rewritten"
stop_x

# ---- A 640 x 480 screen: no framed window fits, so the game fills the screen and says so -----------
start_x 640x480
start_game --window
# Found mapped or not: it may be between its window and full-screen just then.
wid=$(timeout 10 xdotool search --sync --name '^Citadelskyguard$' | head -1)
[ -n "$wid" ] || fail "no game window on the 640x480 screen"
await_width 640
for _ in $(seq 30); do geometry; [ "$y" -eq 0 ] && break; sleep 0.1; done
[ "$x" -eq 0 ] && [ "$y" -eq 0 ] && [ "$w" -eq 640 ] && [ "$h" -eq 480 ] || fail "640x480 screen: ${w}x${h} at $x,$y, not full-screen"
for _ in $(seq 30); do grep -q "does not fit" output.txt && break; sleep 0.1; done
[ "$(grep -c "does not fit the screen (640 x 480): using full-screen" output.txt)" -eq 1 ] || fail "640x480 screen: no single line on stderr"
kill -TERM "$game_pid"
await_game_exit 50 || fail "SIGTERM did not end the game"
stop_x

# ---- Paused, the game waits for the player: few frames, the wait in their recorded times -----------
start_x 1024x768
start_game --window --scale 1 --record paused.dem
game_window
await '"state":1,"screen":2' 100 || fail "no logo screen"
xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool key p
await '"ev":"pause","on":1' 30 || fail "P did not pause"
sleep 2
xdotool key p
await '"ev":"pause","on":0' 30 || fail "P did not resume"
kill -TERM "$game_pid"
await_game_exit 50 || fail "SIGTERM did not end the game"
on=$(grep -m1 '"ev":"pause","on":1' trace.jsonl | sed 's/{"f":\([0-9]*\).*/\1/')
off=$(grep -m1 '"ev":"pause","on":0' trace.jsonl | sed 's/{"f":\([0-9]*\).*/\1/')
waited=$(awk -v on="$on" -v off="$off" '$2 == "time" && $1 > on && $1 <= off { ms += $3 } END { printf "%d", ms }' paused.dem)
[ "$((off - on))" -le 20 ] || fail "paused for 2 s: $((off - on)) frames, not a few waits"
[ "$waited" -ge 1800 ] || fail "paused for 2 s: the frames' recorded times add up to $waited ms only"
stop_x

# ---- Without a window manager: full-screen fills the screen; a lost display still writes the table -
start_x 1366x768 bare
# A scale too large for the screen is lowered, with one line saying so.
start_game --window --scale 3
game_window
for _ in $(seq 50); do grep -q "does not fit" output.txt && break; sleep 0.1; done
[ "$(grep -c "does not fit the screen (1366 x 768): using --scale 1" output.txt)" -eq 1 ] || fail "--scale 3: no single line on stderr"
geometry
[ "$w" -eq 640 ] && [ "$h" -eq 480 ] || fail "--scale 3 on 1366x768: ${w}x${h}, not 640x480"
kill -TERM "$game_pid"; wait "$game_pid"; game_pid=""
rm -f HiScores.dat
start_game
game_window
await '"state":1,"screen":2' 100 || fail "no logo screen"
await_width 1366
[ "$x" -eq 0 ] && [ "$y" -eq 0 ] && [ "$w" -eq 1366 ] && [ "$h" -eq 768 ] || fail "full-screen without a window manager: ${w}x${h} at $x,$y"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""
await_game_exit 50 || fail "the game went on without its display"
[ "$status" -eq 1 ] || fail "lost display: exit code $status, not 1"
[ -s HiScores.dat ] || fail "lost display: the table was not written"
echo "desktop run passed"
