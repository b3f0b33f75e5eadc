#!/usr/bin/env bash
# A live run in a virtual X server: the game's SDL window on the live clock, driven with synthetic
# mouse and key events. From the logo a click brings the menu, Return starts a game, a click during
# play fires; Esc goes back to the logo, a click to the menu and "QUIT" ends the program. Then a
# scripted controller starts a game, aims and fires.
# Exit 77 (skipped) when Xvfb is not installed.
set -u

game=$(realpath "${1:?usage: live_xvfb_test.sh GAME_EXECUTABLE}")
source "$(dirname "$0")/../support/xvfb.sh"
x_require

work=$(mktemp -d /tmp/csg_live_XXXXXX)
game_pid=""
trap '[ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; x_stop; rm -rf "$work"' EXIT

x_start 1024x768 || fail "Xvfb did not start"

cd "$work" || exit 1
SDL_AUDIODRIVER=dummy "$game" --window --scale 1 --seed 3 --frames 6000 --trace trace.jsonl >output.txt 2>&1 &
game_pid=$!

wid=$(game_window_id)
[ -n "$wid" ] || fail "no game window"
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool mousemove --window "$wid" 320 240
await '"ev":"state","state":1,"screen":2' 100 || fail "no logo screen"

# Any click on the logo brings the main menu.
xdotool click --window "$wid" 1
await '"state":1,"screen":1' 100 || fail "the click did not bring the main menu"

# Up (twice, whatever the pointer highlighted) to "1 PLAYER", then Return: the banner for player 1.
xdotool key --window "$wid" Up
sleep 0.1
xdotool key --window "$wid" Up
sleep 0.1
xdotool key --window "$wid" Return
await '"ev":"turn","player":1,"level":1' 100 || fail "Return did not start a game"

# After the 3 s banner, play; a left click fires from the left base.
await '"state":2,' 100 || fail "the banner did not give way to play"
xdotool mousemove_relative -- 0 -40
sleep 0.1
xdotool click --window "$wid" 1
await '"name":"Launch"' 60 || fail "the click in play did not fire"

# Esc abandons the game for the logo; a click brings the menu; down to "QUIT" and Return.
logos=$(count '"state":1,"screen":2')
menus=$(count '"state":1,"screen":1')
xdotool key --window "$wid" Escape
await '"state":1,"screen":2' 60 "$logos" || fail "Esc did not return to the logo"
xdotool click --window "$wid" 1
await '"state":1,"screen":1' 60 "$menus" || fail "the click did not bring the main menu back"
for _ in 1 2 3; do
    xdotool key --window "$wid" Down
    sleep 0.1
done
xdotool key --window "$wid" Return

await_game_exit 50 || fail "QUIT did not end the program"
[ "$status" -eq 0 ] || fail "exit code $status"
[ -s HiScores.dat ] || fail "no HiScores.dat after the orderly exit"

# A controller: the script's pad lines play on a virtual controller the program attaches, so they
# take SDL's whole controller path. The right trigger is pulled every 20 frames (on the logo it is
# "Hit Fire!", in the menu it chooses the line under the cross-hair, in play it fires from the right
# base) while the stick is pushed slightly right (12.5 pixels a second, a changing value so that
# every line is an event), whatever the frame rate and however late the window gets the focus.
for f in $(seq 20 20 12000); do
    echo "$f pad axis righttrigger 32767"
    echo "$((f + 10)) pad axis righttrigger 0"
    echo "$f pad axis leftx $((10750 + f / 20 % 2))"
done >pad.txt
rm -f trace.jsonl
SDL_AUDIODRIVER=dummy "$game" --window --scale 1 --seed 3 --frames 12000 --input pad.txt --trace trace.jsonl \
    >output.txt 2>&1 &
game_pid=$!
wid=$(game_window_id)
[ -n "$wid" ] || fail "no game window for the controller"
xdotool windowfocus --sync "$wid" 2>/dev/null
await '"ev":"controller","pad":0,"name":"Citadelskyguard scripted controller","plugged":1' 100 ||
    fail "no virtual controller came"
await '"ev":"fire","base":"right"' 200 || fail "the controller's trigger did not fire"
x=$(grep -m1 '"ev":"fire"' trace.jsonl | sed 's/.*"x":\([0-9]*\).*/\1/')
[ "$x" -gt 320 ] || fail "the stick did not move the cross-hair (shot at x $x)"
kill "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=""
echo "live run passed"
