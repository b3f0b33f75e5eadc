#!/usr/bin/env bash
# A demo played back in a real window (a virtual X server): it keeps the recorded pace, gives the
# recorded trace, takes no input from the player, ends on Esc, and writes no HiScores.dat; a kept
# last game shows only its game at the recorded pace.
# Exit 77 (skipped) when Xvfb is not installed.
set -u
game=$(realpath "${1:?usage: window_playback_test.sh GAME}")
source "$(dirname "$0")/../support/xvfb.sh"
x_require

work=$(mktemp -d /tmp/csg_window_play_XXXXXX)
game_pid=""
trap '[ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; x_stop; rm -rf "$work"' EXIT
cd "$work" || exit 1

x_start 1024x768 || fail "Xvfb did not start"

# A game's first 3 seconds, recorded headless at 20 ms a frame: menu, a choice and shots.
printf '2 mouse down left\n3 mouse up left\n4 mouse move -2000 -2000\n4 mouse move 320 218\n' >input.txt
printf '5 mouse down left\n6 mouse up left\n120 mouse move 40 -60\n120 mouse down right\n125 mouse up right\n' >>input.txt
"$game" --headless --frame-ms 20 --frames 150 --seed 5 --input input.txt --record short.dem \
    --trace recorded.jsonl >output.txt 2>&1 || fail "the recording exited with $?"
"$game" --headless --frame-ms 20 --frames 1500 --seed 5 --input input.txt --record long.dem >output.txt 2>&1 ||
    fail "the long recording exited with $?"
rm -f HiScores.dat  # the recordings' own

# At its pace: the 150 frames of 20 ms take 3 s at least; the mouse moved and clicked meanwhile
# does not reach the game.
start=$(date +%s%N)
SDL_AUDIODRIVER=dummy "$game" --window --scale 1 --play short.dem --trace played.jsonl >output.txt 2>&1 &
game_pid=$!
wid=$(game_window_id)
[ -n "$wid" ] || fail "no window"
xdotool mousemove --window "$wid" 100 100 click 1 mousemove_relative -- 50 50 click 3 key Up key Return 2>/dev/null
wait "$game_pid"
status=$?
game_pid=""
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$status" -eq 0 ] || fail "the playback exited with $status"
[ "$elapsed_ms" -ge 2900 ] || fail "150 frames of 20 ms played in $elapsed_ms ms"
[ "$elapsed_ms" -le 15000 ] || fail "the playback took $elapsed_ms ms"
cmp -s recorded.jsonl played.jsonl || fail "the window's trace differs: $(diff recorded.jsonl played.jsonl | head -4 | tr '\n' ' ')"
[ ! -e HiScores.dat ] || fail "the playback wrote HiScores.dat"

# Esc ends a 30 s playback at once, as an orderly close.
SDL_AUDIODRIVER=dummy "$game" --window --scale 1 --play long.dem --trace esc.jsonl >output.txt 2>&1 &
game_pid=$!
wid=$(game_window_id)
[ -n "$wid" ] || fail "no window for the long playback"
sleep 1
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --window "$wid" Escape
await_game_exit 50 || fail "Esc did not end the playback"
[ "$status" -eq 0 ] || fail "the playback ended by Esc exited with $status"
last=$(tail -1 esc.jsonl | sed 's/{"f":\([0-9]*\).*/\1/')
[ "$last" -lt 1000 ] || fail "the playback ran on to frame $last after Esc"
[ ! -e HiScores.dat ] || fail "the playback wrote HiScores.dat"
# The kept last game: the session's first game (to Esc at frame 1600) runs unseen and unpaced, the
# last one (from its menu choice at frame 1660 to Esc at 1900) at its pace: about 4.8 s, not 38.
mkdir last && cd last || exit 1
printf '2 mouse down left\n3 mouse up left\n4 mouse move -2000 -2000\n4 mouse move 320 218\n5 mouse down left\n' >in.txt
printf '6 mouse up left\n1600 key down escape\n1601 key up escape\n1650 mouse down left\n1651 mouse up left\n' >>in.txt
printf '1655 mouse move -2000 -2000\n1655 mouse move 320 218\n1660 mouse down left\n1661 mouse up left\n' >>in.txt
printf '1900 key down escape\n1901 key up escape\n' >>in.txt
"$game" --headless --frame-ms 20 --frames 2000 --seed 3 --input in.txt --trace run.jsonl >output.txt 2>&1 ||
    fail "the session exited with $?"
[ "$(sed -n 's/^start //p' last.dem)" = 1660 ] || fail "last.dem does not start at the last game's choice"
rm HiScores.dat
start=$(date +%s%N)
SDL_AUDIODRIVER=dummy "$game" --window --scale 1 --play last.dem --trace played.jsonl >output.txt 2>&1 ||
    fail "the playback of last.dem exited with $?"
last_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$last_ms" -ge 4500 ] && [ "$last_ms" -le 20000 ] || fail "last.dem played in $last_ms ms"
head -n "$(wc -l <played.jsonl)" run.jsonl | cmp -s - played.jsonl || fail "last.dem's window trace differs"
[ ! -e HiScores.dat ] && [ ! -e last.dem.tmp ] || fail "the playback wrote a file"
echo "window playback passed (3 s demo in $elapsed_ms ms, last.dem in $last_ms ms)"
