#!/usr/bin/env bash
# A long session's last.dem played back, two builds in turn in one go: IDLE frames (300,000: 50
# minutes at 10 ms) of the attract screens, then the two-player game of bench/two_player_game.txt;
# the game's last.dem replays the whole session from its seed and shows the game from its start
# on. Each build plays it with `--headless --play` (every frame unseen) and `--timedemo` (the game's
# frames drawn), RUNS (2) times; the wall time of each and --timedemo's own line are printed, and
# the traces of the two builds must be the same bytes.
# Usage: bash bench/long_playback.sh GAME_EXECUTABLE OTHER_GAME_EXECUTABLE (IDLE=N, RUNS=N)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/unbeatable_table.sh
games=("$(realpath "${1:?usage: long_playback.sh GAME OTHER_GAME}")" "$(realpath "${2:?usage: long_playback.sh GAME OTHER_GAME}")")
idle=${IDLE:-300000}
runs=${RUNS:-2}
script=$PWD/bench/two_player_game.txt

work=$(mktemp -d -p "${WORK_DIR:-/dev/shm}" 2> /dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

table
grep -v '^#' "$script" | awk -v off="$idle" 'NF { $1 += off; print }' > session.txt
"${games[0]}" --headless --frame-ms 10 --seed 17 --frames $((idle + 30000)) --input session.txt --data-dir . > /dev/null
[ -s last.dem ] || { echo "the session kept no last.dem"; exit 1; }
echo "last.dem: $(grep -c '^[0-9]* time ' last.dem) frames, the game from frame $(sed -n 's/^start //p' last.dem)"

seconds() {
    local start=$EPOCHREALTIME
    "$@" > out.txt 2>&1
    local end=$EPOCHREALTIME
    awk -v s="${start/./}" -v e="${end/./}" 'BEGIN { printf "%.3f", (e - s) / 1e6 }'
}

for ((r = 0; r < runs; ++r)); do
    for i in 0 1; do
        play=$(seconds "${games[$i]}" --headless --play last.dem --trace "play$i.jsonl")
        timed=$(seconds "${games[$i]}" --headless --timedemo last.dem --trace "timed$i.jsonl")
        echo "${games[$i]}: --play ${play} s; --timedemo ${timed} s: $(cat out.txt)"
    done
done
cmp play0.jsonl play1.jsonl && cmp timed0.jsonl timed1.jsonl && cmp play0.jsonl timed0.jsonl &&
    echo "traces: the same bytes ($(wc -l < play0.jsonl) lines)"
