#!/usr/bin/env bash
# Records the regression demos anew: each game is played live, in a real window under a virtual X
# server with a window manager, by xdotool on the live clock (so frame times are uneven), with
# --record and --trace. A recording is stored in tests/demos/ (NAME.dem and NAME.jsonl) only when its
# headless playback gives the very trace the live run wrote and the same picture of frame 600. Run it
# by hand when the game changes on purpose (see README, "Demos"); no test runs it.
#
#   bash tests/demos/record_demos.sh build/citadelskyguard [NAME ...]
#
# NAME: one_player (to the bow-out, a high score and a name entered), two_players (taking turns to
# the end), bomber (to the bomber levels, with Pause and Esc, and no sound device). Default: all,
# recorded side by side.
set -u
game=$(realpath "${1:?usage: record_demos.sh GAME [NAME ...]}")
shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(one_player two_players bomber)
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "record_demos: $tool is not installed"; exit 1; }
done
# Xvfb and openbox, the trace's count and await, the game's exit.
source "$here/../support/xvfb.sh"

# ---- One recording, run in its own X server ----------------------------------------------------

record() {
    name=$1
    work=$(mktemp -d "/tmp/csg_record_${name}_XXXXXX")
    game_pid=""
    trap '[ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; x_stop' EXIT
    x_start 1024x768 || { echo "$name: no X server"; return 1; }
    x_start_wm || { echo "$name: no window manager"; return 1; }

    cd "$work" || return 1
    trace="$work/trace.jsonl"
    audio=dummy
    [ "$name" = bomber ] && audio=none  # no such driver: the sound device fails, and the box says so
    SDL_AUDIODRIVER=$audio "$game" --window --scale 1 --record "$name.dem" --trace trace.jsonl \
        --shot 600:live.png >output.txt 2>&1 &
    game_pid=$!
    wid=$(timeout 10 xdotool search --sync --name Citadelskyguard | head -1)
    [ -n "$wid" ] || { echo "$name: no game window"; return 1; }
    if [ "$audio" = none ]; then
        # The sound failure's box comes first (its trace line is written once it is closed); Return
        # closes it.
        sleep 2
        xdotool key Return
    fi
    xdotool windowactivate --sync "$wid" 2>/dev/null
    xdotool mousemove --window "$wid" 320 240
    await '"state":1,"screen":2' 100 || { echo "$name: no logo"; return 1; }
    sleep 1
    "play_$name" || { echo "$name: the game did not go as planned"; tail -5 trace.jsonl; return 1; }
    await_game_exit 100 || { echo "$name: the game did not end"; return 1; }
    [ "$status" -eq 0 ] || { echo "$name: exit code $status"; cat output.txt; return 1; }

    # Stored only when the headless playback agrees with the live trace.
    "$game" --headless --play "$name.dem" --trace replay.jsonl --shot 600:replay.png >replay.txt 2>&1 ||
        { echo "$name: playback failed"; return 1; }
    cmp -s live.png replay.png || { echo "$name: the playback's picture of frame 600 differs (kept in $work)"; return 1; }
    if ! cmp -s trace.jsonl replay.jsonl; then
        echo "$name: the playback's trace differs from the live one (kept in $work):"
        diff trace.jsonl replay.jsonl | head -10
        return 1
    fi
    cp "$name.dem" "$here/"
    cp trace.jsonl "$here/$name.jsonl"
    echo "$name: $(grep -c ' time ' "$name.dem") frames, $(wc -l <trace.jsonl) trace lines, stored"
    cd / && rm -rf "$work"
}

# ---- Driving the game --------------------------------------------------------------------------

# The last state line: "STATE SCREEN".
state() { grep '"ev":"state"' "$trace" | tail -1 | sed 's/.*"state":\([0-9]*\),"screen":\([0-9]*\).*/\1 \2/'; }
alive() { kill -0 "$game_pid" 2>/dev/null; }

# The game reads the buttons' state at each frame, so a click is held for a few frames.
click() {
    xdotool mousedown "$1"
    sleep 0.1
    xdotool mouseup "$1"
}
# The level of the turn under way.
level() { grep '"ev":"turn"' "$trace" | tail -1 | sed 's/.*"level":\([0-9]*\).*/\1/'; }
nudge() { xdotool mousemove_relative -- "$1" "$2"; }

# From the logo: a click brings the menu; Up twice reaches "1 PLAYER", Down once more "2 PLAYERS".
choose() {
    for _ in 1 2 3; do
        click 1
        await '"state":1,"screen":1' 30 && break
    done
    [ "$(count '"state":1,"screen":1')" -gt 0 ] || return 1
    sleep 0.3
    xdotool key Up
    sleep 0.2
    xdotool key Up
    sleep 0.2
    [ "$1" = 2 ] && { xdotool key Down; sleep 0.2; }
    xdotool key Return
    await '"ev":"turn"' 100
}

# Quits from the front end once the game is over: a click on the logo brings the menu (the high
# scores give way by themselves), then Down to "QUIT" and Return.
quit_game() {
    for _ in $(seq 150); do
        read -r st sc <<<"$(state)"
        if [ "$st" = 1 ] && [ "$sc" = 1 ]; then
            sleep 0.3
            for _ in 1 2 3; do
                xdotool key Down
                sleep 0.2
            done
            xdotool key Return
            return 0
        fi
        [ "$st" = 1 ] && [ "$sc" = 2 ] && click 1
        sleep 0.3
    done
    return 1
}

# Plays on until the game is back in the front end: in play up to level $2 a shot above a city every
# $1 tenths of a second, none later (so the cities fall); a click to leave each tally and each
# bow-out; three letters at a name entry.
play_until_over() {
    local every=$1 last_level=$2 tick=0 was=""
    while alive; do
        read -r st sc <<<"$(state)"
        case "$st" in
            2)
                [ "$was" != 2 ] && home
                [ $((tick % every)) -eq 0 ] && [ "$(level)" -le "$last_level" ] && defend
                ;;
            3 | 5) [ $((tick % 10)) -eq 0 ] && click 1 ;;
            6)
                if [ $((tick % 8)) -eq 0 ]; then
                    nudge $(( 30 + RANDOM % 60 )) 0
                    sleep 0.2
                    click 1
                fi
                ;;
            1) return 0 ;;
        esac
        was=$st
        tick=$((tick + 1))
        sleep 0.1
    done
    return 1
}

play_one_player() {
    choose 1 || return 1
    play_until_over 8 2 || return 1
    grep -q '"state":6' "$trace" || return 1  # a name was entered
    quit_game
}

play_two_players() {
    choose 2 || return 1
    play_until_over 8 2 || return 1
    grep -q '"player":2' "$trace" || return 1
    quit_game
}

# The cross-hair's place as the game has it: pushed into the top-left corner (where it stops), then
# moved by known steps.
aim_x=0 aim_y=0
home() {
    xdotool mousemove_relative -- -2000 -2000
    aim_x=0 aim_y=0
}
aim() {
    xdotool mousemove_relative -- $(($1 - aim_x)) $(($2 - aim_y))
    aim_x=$1 aim_y=$2
}

# A shot above one of the cities in turn, from the base on its side.
shot_number=0
defend() {
    local targets=(116 516 216 416 316)
    local x=${targets[$((shot_number % 5))]}
    aim "$x" $((300 + RANDOM % 60))
    sleep 0.05
    if [ "$x" -lt 316 ] || { [ "$x" -eq 316 ] && [ $((shot_number % 2)) -eq 0 ]; }; then click 1; else click 3; fi
    shot_number=$((shot_number + 1))
}

play_bomber() {
    choose 1 || return 1
    # Defend the cities until the third level's play, where the bomber comes.
    local tick=0 was=""
    while alive && [ "$(count '"level":3')" -eq 0 ]; do
        read -r st sc <<<"$(state)"
        [ "$st" = 2 ] && [ "$was" != 2 ] && home
        [ "$st" = 2 ] && [ $((tick % 8)) -eq 0 ] && defend
        { [ "$st" = 3 ] || [ "$st" = 5 ]; } && [ $((tick % 10)) -eq 0 ] && click 1
        [ "$st" = 1 ] && return 1  # the game ended before level 3
        was=$st
        tick=$((tick + 1))
        sleep 0.1
    done
    await '"state":2,' 100 "$(count '"state":2,')" || return 1
    home
    for _ in 1 2 3 4 5; do
        defend
        sleep 0.8
    done
    xdotool key Pause
    sleep 2
    xdotool key Pause
    for _ in $(seq 12); do
        defend
        sleep 0.8
    done
    local logos
    logos=$(count '"state":1,"screen":2')
    xdotool key Escape
    await '"state":1,"screen":2' 60 "$logos" || return 1
    sleep 1
    quit_game
}

# ---- All of them -------------------------------------------------------------------------------

pids=()
for name in "${names[@]}"; do
    declare -F "play_$name" >/dev/null || { echo "record_demos: no game named $name"; exit 1; }
    (record "$name") &
    pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit "$failed"
