#!/usr/bin/env bash
# Demo checks on the real program, headless (see CMakeLists.txt):
#   demo_test.sh GAME stored DEMO   DEMO played back twice gives DEMO's stored trace (DEMO.jsonl)
#   demo_test.sh GAME scripted      an --input run recorded, played back, gives the --input run's trace
#   demo_test.sh GAME bad           damaged demos exit 2 naming file and line, before anything runs
#   demo_test.sh GAME timedemo      --timedemo prints its one line
#   demo_test.sh GAME last_game     a run without --record keeps the last whole game in last.dem
set -u
game=$(realpath "${1:?usage: demo_test.sh GAME CHECK [DEMO]}")
check=${2:?}
source "$(dirname "$0")/../support/fail.sh"
fail_details() { [ -f out.txt ] && { echo "--- output"; tail -20 out.txt; }; }
work=$(mktemp -d /tmp/csg_demo_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Plays $1 back headless with the trace to $2; fails on a non-zero exit.
play() {
    "$game" --headless --play "$1" --trace "$2" >out.txt 2>&1 || fail "--play $1 exited with $?"
}

# Fails with the first differing lines when the traces differ.
same() {
    cmp -s "$1" "$2" || fail "$3: $(diff "$1" "$2" | head -6 | tr '\n' ' ')"
}

# Menu choice (one player), then a shot every 40 frames from alternate bases, a Pause pressed and
# released, a controller and the keys aiming and firing, and Esc back to the logo.
# The move onto "1 PLAYER" is $1 $2 (320 218 unless given).
script() {
    printf '2 mouse down left\n3 mouse up left\n4 mouse move -2000 -2000\n4 mouse move %d %d\n' "${1:-320}" "${2:-218}"
    printf '5 mouse down left\n6 mouse up left\n'
    for f in $(seq 260 40 1500); do
        printf '%d mouse move %d %d\n%d mouse down %s\n%d mouse up %s\n' \
            "$f" $(( (f % 7) * 13 - 40 )) $(( (f % 5) * 9 - 20 )) "$f" $(( f / 40 % 2 )) $((f + 1)) $(( f / 40 % 2 ))
    done
    printf '800 key down pause\n801 key up pause\n900 key down pause\n900 key up pause\n'
    # A controller's stick and trigger, the keys that aim and fire.
    printf '1090 pad added Test%%20Pad\n1160 pad removed\n'
    printf '1100 pad axis leftx 20000\n1130 pad axis leftx 0\n1140 pad axis righttrigger 32767\n'
    printf '1141 pad axis righttrigger 0\n1200 key down RIGHT\n1230 key up RIGHT\n1240 key down Z\n1241 key up Z\n'
    printf '1600 key down escape\n1601 key up escape\n'
}

case "$check" in
stored)
    demo=$(realpath "${3:?}")
    stored="${demo%.dem}.jsonl"
    [ -s "$stored" ] || fail "no stored trace beside $demo"
    play "$demo" first.jsonl
    same "$stored" first.jsonl "the playback's trace differs from the one recorded with the demo"
    play "$demo" second.jsonl
    same first.jsonl second.jsonl "two playbacks differ"
    [ ! -e HiScores.dat ] || fail "the playback wrote HiScores.dat"
    [ ! -e last.dem ] || fail "the playback kept a last.dem"
    ;;
scripted)
    script 457 311 >input.txt  # at --mouse-speed 0.7: (319, 217)
    "$game" --headless --frame-ms 16.6 --frames 1700 --seed 11 --input input.txt --trace input.jsonl \
        --mouse-speed 0.7 --record run.dem --shot 1000:input.png >out.txt 2>&1 || fail "the recorded run exited with $?"
    grep -q '"ev":"fire","base":"right","count":1,"x":[0-9]*,"y":[0-9]*}' input.jsonl || fail "no shots in the trace"
    [ ! -e last.dem ] || fail "a run with --record kept a last.dem"
    grep -q '"ev":"turn"' input.jsonl || fail "the script did not start a game"
    grep -q '"ev":"controller","pad":0,"name":"Test Pad","plugged":1' input.jsonl &&
        grep -q '"ev":"controller","pad":0,"plugged":0' input.jsonl || fail "no controller lines in the trace"
    mkdir replay && cd replay || exit 1
    "$game" --headless --play ../run.dem --trace play.jsonl --shot 1000:play.png >out.txt 2>&1 ||
        fail "--play exited with $?"
    same ../input.jsonl play.jsonl "the playback's trace differs from the --input run's"
    cmp -s ../input.png play.png || fail "the playback's picture of frame 1000 differs"
    [ ! -e HiScores.dat ] || fail "the playback wrote HiScores.dat"
    # Without --frame-ms the playback goes as fast (frame times from the demo, not the clock).
    "$game" --headless --frame-ms 50 --play ../run.dem --trace fast.jsonl >out.txt 2>&1 || fail "exit $?"
    same ../input.jsonl fast.jsonl "--frame-ms changed the playback"
    ;;
bad)
    header=$(printf 'citadelskyguard-demo 1\nprogram 0.0.1\nseed 4\ndisplay ok\ninput ok\nsound ok\nmode headless\n')
    scores=$(printf 'hiscore 5 A\nhiscore 4 B\nhiscore 3 C\nhiscore 2 D\nhiscore 1 E\n')
    printf '%s\n%s\n1 time 16\n2 time 16\n' "$header" "$scores" >ok.dem
    "$game" --headless --play ok.dem --trace ok.jsonl >out.txt 2>&1 || fail "a good hand-made demo exited with $?"
    grep -q "recorded by version 0.0.1" out.txt || fail "no warning for another program version"
    # name | whole header first (y/n) | the rest | line named
    while IFS='|' read -r name withHeader text line; do
        { [ "$withHeader" = y ] && printf '%s\n%s\n' "$header" "$scores"; printf '%b' "$text"; } >"$name.dem"
        "$game" --headless --play "$name.dem" --trace "$name.jsonl" >out.txt 2>&1
        code=$?
        [ "$code" -eq 2 ] || fail "$name: exit code $code, not 2"
        grep -q "^citadelskyguard: $name.dem:$line: " out.txt || fail "$name: the error does not name $name.dem:$line"
        [ ! -e "$name.jsonl" ] || fail "$name: the run started (a trace was written)"
    done <<'EOT'
version|n|citadelskyguard-demo 7\n|1
notademo|n|1 mouse move 1 1\n|1
cut|y|1 time 16\n2 ti|14
damaged|y|1 time 16\n2 mouse move x 1\n|14
order|y|1 time 16\n3 time 16\n|14
fit|n|citadelskyguard-demo 1\nprogram 1\nseed 4\ndisplay ok\ninput ok\nsound ok\nmode headless\nhiscore 5 A\n1 time 16\n|9
EOT
version|citadelskyguard-demo 7\\n|1
notademo|1 mouse move 1 1\\n|1
cut|$header\\n$scores\\n1 time 16\\n2 ti|14
damaged|$header\\n$scores\\n1 time 16\\n2 mouse move x 1\\n|14
order|$header\\n$scores\\n1 time 16\\n3 time 16\\n|14
fit|$header\\nhiscore 5 A\\n1 time 16\\n|9
EOT
    # A demo that cannot be written is reported, and the run says so in its exit code.
    if [ -w /dev/full ]; then
        "$game" --headless --frame-ms 16 --frames 5 --record /dev/full >out.txt 2>&1
        code=$?
        [ "$code" -eq 1 ] && grep -q "record /dev/full: cannot write the demo" out.txt ||
            fail "a full disk under --record: exit code $code"
    fi
    "$game" --headless --play nowhere.dem >out.txt 2>&1
    [ $? -eq 2 ] && grep -q "nowhere.dem: cannot read" out.txt || fail "a missing demo is not refused with 2"
    ;;
timedemo)
    script >input.txt
    "$game" --headless --frame-ms 16 --frames 600 --seed 3 --input input.txt --record run.dem >out.txt 2>&1 || fail "exit $?"
    "$game" --timedemo run.dem >report.txt 2>out.txt || fail "--timedemo exited with $?"
    pattern='^600 frames, [0-9.]+ s, [0-9]+ fps; frame cost \(Update \+ Render \+ Flip\) min [0-9.]+, median [0-9.]+, p99 [0-9.]+, max [0-9.]+ us$'
    [ "$(wc -l <report.txt)" -eq 1 ] && grep -Eq "$pattern" report.txt || fail "report: $(cat report.txt)"
    ;;
last_game)
    # A whole game from the menu choice to the logo after Esc, then the menu again.
    script >input.txt
    printf '1700 mouse down left\n1701 mouse up left\n' >>input.txt
    "$game" --headless --frame-ms 16 --frames 1800 --seed 8 --input input.txt --trace run.jsonl >out.txt 2>&1 ||
        fail "exit $?"
    [ -s last.dem ] || fail "no last.dem after a whole game"
    start=$(sed -n 's/^start //p' last.dem)
    [ "$start" -ge 2 ] && [ "$start" -le 6 ] || fail "last.dem starts at frame \"$start\", not at the menu choice"
    # A new last.dem is the player's alone (it holds other people's names); one already there keeps
    # its mode when replaced.
    [ "$(stat -c %a last.dem)" = 600 ] || fail "a new last.dem has mode $(stat -c %a last.dem)"
    mkdir again && cp input.txt again/ && (cd again && : >last.dem && chmod 640 last.dem &&
        "$game" --headless --frame-ms 16 --frames 1800 --seed 8 --input input.txt >out.txt 2>&1) ||
        fail "second run: exit $?"
    [ -s again/last.dem ] && [ "$(stat -c %a again/last.dem)" = 640 ] || fail "a replaced last.dem lost its mode"
    mkdir replay && cd replay || exit 1
    play ../last.dem play.jsonl
    # The playback ends with the game: the run's trace up to there.
    head -n "$(wc -l <play.jsonl)" ../run.jsonl >expected.jsonl
    same expected.jsonl play.jsonl "last.dem does not replay the game"
    tail -1 play.jsonl | grep -q '"state":1,"screen":2' || fail "last.dem does not end where the game did"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "$check passed"
