#!/usr/bin/env bash
# Writes the README's screenshots into docs/ with the game's own --shot, from scripted headless
# runs on the virtual clock: the logo screen, play with smoke, blasts and the bomber, a level's
# tally with a bonus city, and the high-score table with a new name. Run it again whenever the art
# changes, then look at each picture.
#
#   bash scripts/screenshots.sh [FOLDER]     (docs/ unless given)
#
# With CSG_GAME naming a built game it uses that one, without the set-up.
#
# One game on a fixed seed: a scripted barrage (the cross-hair hopping over the sky, fired from the
# nearer base) that lasts several levels. A first run with --trace finds the frames that matter (the
# third level, the first bonus city, the bow-out), so the shots follow the game if it changes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${CSG_GAME:-}" ]; then
    game=$(realpath "$CSG_GAME")
else
    bash scripts/setup.sh play
    game=$PWD/build/citadelskyguard
fi
docs=${1:-docs}
mkdir -p "$docs"
docs=$(realpath "$docs")
work=$(mktemp -d /tmp/csg_screenshots_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

seed=3
frame_ms=50
# Each run starts from the default high-score table.
run() {
    rm -f HiScores.dat
    "$game" --headless --frame-ms "$frame_ms" --seed "$seed" "$@" >/dev/null
}

# The logo at rest, the cross-hair moved off it.
echo "1 mouse move 180 120" >logo.txt
run --frames 680 --input logo.txt --shot "680:$docs/logo.png"

# From the logo to the menu, "1 PLAYER" pressed; then every 10 frames the cross-hair hops to the
# next of nine points over the cities and the nearer base fires, the last press in frame $1 or
# before it.
barrage() {
    awk -v last="$1" 'BEGIN {
        print "2 mouse down left"; print "3 mouse up left"
        print "4 mouse move -2000 -2000"; print "4 mouse move 320 218"
        print "5 mouse down left"; print "6 mouse up left"
        split("80 200 320 440 560 140 260 380 500", xs, " ")
        split("300 260 320 240 280 330 250 300 270", ys, " ")
        x = 320; y = 218
        for (k = 0; 71 + 10 * k <= last; ++k) {
            f = 70 + 10 * k; i = k % 9 + 1
            printf "%d mouse move %d %d\n", f, xs[i] - x, ys[i] - y
            x = xs[i]; y = ys[i]
            button = x < 320 ? "left" : "right"
            printf "%d mouse down %s\n%d mouse up %s\n", f + 1, button, f + 2, button
        }
    }'
}
first_frame() { grep -m1 "$1" "$2" | sed 's/^{"f":\([0-9]*\),.*/\1/'; }

barrage 12000 >probe.txt
run --frames 12000 --input probe.txt --trace probe.jsonl
level3=$(first_frame '"ev":"turn","player":1,"level":3' probe.jsonl)
bonus=$(first_frame '"name":"BonuscitySound"' probe.jsonl)
bowout=$(first_frame '"ev":"state","state":5' probe.jsonl)
[ -n "$level3" ] && [ -n "$bonus" ] && [ -n "$bowout" ] || {
    echo "screenshots: the scripted game no longer reaches level 3 with a bonus city; pick another seed" >&2
    exit 1
}

# The same game to the bow-out, then "ACE" entered: a press ends the bow-out message, the strip
# moves 32 mouse counts a letter (from I), a click takes each letter (pressed and released in one
# frame, so that the table that follows does not take the held button for a press of its own).
{
    barrage "$bowout"
    e=$((bowout + 120))
    echo "$e mouse down left"; echo "$((e + 1)) mouse up left"
    for step in -256 64 64; do
        e=$((e + 4))
        echo "$e mouse move $step 0"; echo "$((e + 1)) mouse down left"; echo "$((e + 1)) mouse up left"
    done
} >game.txt
end=$((bowout + 400))
run --frames "$end" --input game.txt --trace game.jsonl
table=$(awk -v after="$bowout" -F'[:,]' '/"ev":"state","state":1,"screen":3/ && $2 > after { print $2; exit }' game.jsonl)
[ -n "$table" ] || { echo "screenshots: the name entry did not end on the high-score table" >&2; exit 1; }

# Play: the bomber's first pass over the third level; the tally as the bonus city blinks in.
run --frames "$((table + 30))" --input game.txt \
    --shot "$((level3 + 319)):$docs/play.png" \
    --shot "$((bonus + 2)):$docs/tally.png" \
    --shot "$((table + 30)):$docs/hiscores.png"
echo "screenshots: $docs/{logo,play,tally,hiscores}.png"
