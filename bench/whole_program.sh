#!/usr/bin/env bash
# The whole program's measures, each a ratio of runs taken in turn in one go (the machine may be
# busy: compare the figures of one run of this script, never across runs):
#   - start-up: a one-frame headless run (`--headless --frames 1`, exit included) against
#     bench_sdl_init_only, which only sets SDL up for video, audio and events on its dummy drivers;
#   - a whole scripted two-player game headless (`--frame-ms 10 --trace`, bench/two_player_game.txt,
#     seed 17, 17,700 frames: both players bow out and the logo comes back) in frames a second,
#     against another build of the game when one is given.
# The runs take place in a folder in memory (/dev/shm, or WORK_DIR): the high-score file that every
# run writes at exit is synced to its disk, which on a disk costs more than the whole start-up.
# Usage: bash bench/whole_program.sh [OTHER_GAME_EXECUTABLE] (after scripts/setup.sh; RUNS=N, GAMES=N),
# best on a core of its own: taskset -c 3 bash bench/whole_program.sh ...
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/unbeatable_table.sh
game=$PWD/build/citadelskyguard
floor=$PWD/build/bench/bench_sdl_init_only
other=${1:-}
runs=${RUNS:-40}
games=${GAMES:-5}
script=$PWD/bench/two_player_game.txt
frames=17700

work=$(mktemp -d -p "${WORK_DIR:-/dev/shm}" 2> /dev/null || mktemp -d)
echo "runs in $work"
trap 'rm -rf "$work"' EXIT
cd "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Microseconds one command takes (the shell's own clock: no process is started for it).
took() {
    local start=$EPOCHREALTIME
    "$@" > /dev/null 2>&1
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A times
add() { times[$1]+="$2 "; }
med() { tr ' ' '\n' <<< "${times[$1]}" | grep . | median; }

echo "start-up, $runs runs each, in turn:"
for ((i = 0; i < runs; ++i)); do
    table
    add floor "$(took "$floor")"
    add game "$(took "$game" --headless --frames 1)"
    [ -n "$other" ] && add other "$(took "$other" --headless --frames 1)"
done
f=$(med floor) g=$(med game)
echo "  SDL_Init only     ${f} us"
echo "  one-frame run     ${g} us   ($(awk "BEGIN {printf \"%.2f\", $g / $f}") x the floor)"
if [ -n "$other" ]; then
    o=$(med other)
    echo "  other build       ${o} us   ($(awk "BEGIN {printf \"%.2f\", $o / $f}") x the floor)"
fi

echo "whole two-player game, $games runs each, in turn:"
for ((i = 0; i < games; ++i)); do
    table
    add play "$(took "$game" --headless --frame-ms 10 --seed 17 --frames $frames --input "$script" --trace t.jsonl)"
    if [ -n "$other" ]; then
        table
        add otherplay "$(took "$other" --headless --frame-ms 10 --seed 17 --frames $frames --input "$script" --trace t.jsonl)"
    fi
done
p=$(med play)
echo "  this build        $(awk "BEGIN {printf \"%.0f\", $frames / ($p / 1e6)}") frames a second"
if [ -n "$other" ]; then
    q=$(med otherplay)
    echo "  other build       $(awk "BEGIN {printf \"%.0f\", $frames / ($q / 1e6)}") frames a second   (this one $(awk "BEGIN {printf \"%.2f\", $q / $p}") x as fast)"
fi
