#!/usr/bin/env bash
# The verifier on the real programs (see CMakeLists.txt):
#   verify_test.sh GAME VERIFIER stored DEMO    a stored demo: --verify --trace gives its stored trace
#                                               (both programs), and the report matches the trace
#   verify_test.sh GAME VERIFIER session NAME   a scripted session (sessions.py) recorded, verified
#                                               and played: one trace, and the report its games
#   verify_test.sh GAME VERIFIER challenge      two runs of one challenge meet the same waves
#   verify_test.sh GAME VERIFIER refusals       every exit status, one stderr line, nothing on stdout;
#                                               a replay ended by SIGTERM gives no report
#   verify_test.sh GAME VERIFIER parsed         --parse-only, --demo-out, gap lines, format 1 and 2
#   verify_test.sh GAME VERIFIER bytes          the report is UTF-8 whatever bytes the demo holds
#   verify_test.sh GAME VERIFIER libraries      the verifier links no display, sound or input library
#   verify_test.sh GAME VERIFIER memcheck       no uninitialised read, under valgrind, in the stored
#                                               demos' verification, and the same reports
set -u
here=$(dirname "$(realpath "$0")")
game=$(realpath "${1:?usage: verify_test.sh GAME VERIFIER CHECK [ARG]}")
verifier=$(realpath "${2:?}")
check=${3:?}
demos=$(realpath "$here/../demos")
work=$(mktemp -d /tmp/csg_verify_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
    echo "FAIL: $*"
    for f in err.txt out.txt; do [ -s $f ] && { echo "--- $f"; tail -5 $f; }; done
    exit 1
}

same() {
    cmp -s "$1" "$2" || fail "$3: $(diff "$1" "$2" | head -6 | tr '\n' ' ')"
}

# Verifies $1 with the verifier (report to $2, trace to $3), then with the game's --verify: the
# same report and trace, and nothing on stderr (the replayed game's message boxes are in its trace).
verify() {
    "$verifier" "$1" --trace "$3" >"$2" 2>err.txt || fail "citadelskyguard-verify $1 exited with $?"
    [ -s err.txt ] && fail "citadelskyguard-verify $1 wrote on stderr"
    "$game" --verify "$1" --trace "$3.game" >"$2.game" 2>err.txt || fail "citadelskyguard --verify $1 exited with $?"
    [ -s err.txt ] && fail "citadelskyguard --verify $1 wrote on stderr"
    same "$2" "$2.game" "the two programs' reports differ"
    same "$3" "$3.game" "the two programs' traces differ"
}

# Python checks of a report against its trace: the digest, and every game's scores and levels as
# the trace has them at its last frame. Further checks come as Python on stdin's argument $3.
report_matches_trace() {
    python3 - "$1" "$2" "${3:-}" <<'PY' || fail "the report does not match the trace"
import hashlib, json, sys
raw = open(sys.argv[1], "rb").read()
assert raw.endswith(b"\n") and raw.count(b"\n") == 1, "one line"
r = json.loads(raw.decode("utf-8"))
trace = open(sys.argv[2], "rb").read()
assert r["trace_sha256"] == hashlib.sha256(trace).hexdigest(), "digest"
events = [json.loads(l) for l in trace.decode().splitlines()]
for g in r["games"]:
    scores = [e for e in events if e["ev"] == "score" and e["f"] <= g["last_frame"]][-1]
    assert g["scores"] == [scores["p1"], scores["p2"]][: g["players"]], (g, scores)
    for p in range(g["players"]):
        turns = [e for e in events if e["ev"] == "turn" and g["first_frame"] <= e["f"] <= g["last_frame"]
                 and e["player"] == p + 1]
        assert g["levels"][p] == turns[-1]["level"], (g, turns[-1])
    assert g["last_frame"] <= r["frames"]
exec(sys.argv[3], {"r": r, "events": events})
PY
}

case "$check" in
stored)
    demo=${4:?}
    name=$(basename "$demo" .dem)
    verify "$demo" report.json trace.jsonl
    same "$demos/$name.jsonl" trace.jsonl "--verify's trace differs from the stored one"
    case $name in
    one_player) expect='g, = r["games"]; assert g["players"] == 1 and not g["abandoned"] and len(g["names"][0]) == 3' ;;
    two_players) expect='g, = r["games"]; assert g["players"] == 2 and all(len(n) == 3 for n in g["names"])' ;;
    bomber) expect='g, = r["games"]; assert g["abandoned"] and g["names"] == [None] and g["levels"][0] >= 3' ;;
    *) expect='' ;;
    esac
    report_matches_trace report.json trace.jsonl "$expect
assert r['frames'] == $(grep -cE '^[0-9]+ time ' "$demo")
assert not r['in_game'] and r['mode'] == 'classic' and r['challenge'] is None"
    ;;
session)
    name=${4:?}
    python3 "$here/sessions.py" "$name" >input.txt || fail "no session $name"
    "$game" --headless --frame-ms 25 --seed 5 --data-dir . --input input.txt --record run.dem --trace run.jsonl \
        --frames 15000 >out.txt 2>err.txt || fail "the session's run exited with $?"
    verify run.dem report.json trace.jsonl
    same run.jsonl trace.jsonl "--verify's trace differs from the recorded run's"
    "$game" --headless --play run.dem --trace play.jsonl >out.txt 2>err.txt || fail "--play exited with $?"
    same play.jsonl trace.jsonl "--verify's trace differs from --play --headless's"
    # A name the report gives is the recorded run's table's beside its score, if it is still there.
    case $name in
    two_players) expect='g, = r["games"]; assert g["players"] == 2 and None not in g["names"], g' ;;
    bomber) expect='g, = r["games"]; assert g["abandoned"] and g["levels"][0] >= 3, g
assert sum(1 for e in events if e["ev"] == "pause") == 4' ;;
    names) expect='a, b = r["games"]; assert a["names"][0] is not None and b["names"] == [None], r' ;;
    esac
    report_matches_trace report.json trace.jsonl "$expect
import struct
data = open('HiScores.dat', 'rb').read()
table = {}
for i in range(struct.unpack('<i', data[:4])[0]):
    name, score = data[4 + 132 * i: 4 + 132 * i + 128], struct.unpack('<i', data[132 + 132 * i: 136 + 132 * i])[0]
    table.setdefault(score, set()).add(name.split(b'\\0')[0].decode())
for g in r['games']:
    for n, score in zip(g['names'], g['scores']):
        assert n is None or score not in table or n in table[score], (n, score, table)
assert r['time_ms'] == 25 * r['frames']"
    ;;
challenge)
    python3 "$here/sessions.py" challenge_a >a.txt && python3 "$here/sessions.py" challenge_b >b.txt || fail "sessions"
    # The same challenge: quick choice at 25 ms a frame with shots into the plane's band of the sky,
    # and a long wait on the front-end screens at 20 ms a frame shooting only above the cities; then
    # another challenge played as the first.
    "$game" --headless --data-dir . --challenge day-1 --frame-ms 25 --seed 5 --input a.txt --frames 12000 \
        --record a.dem --trace a.jsonl >out.txt 2>err.txt || fail "run a exited with $?"
    "$game" --headless --data-dir . --challenge day-1 --frame-ms 20 --seed 9 --input b.txt --frames 14000 \
        --trace b.jsonl >out.txt 2>err.txt || fail "run b exited with $?"
    "$game" --headless --data-dir . --challenge day-2 --frame-ms 25 --seed 5 --input a.txt --frames 12000 \
        --trace c.jsonl >out.txt 2>err.txt || fail "run c exited with $?"
    "$game" --headless --data-dir . --frame-ms 25 --seed 5 --input a.txt --frames 12000 \
        --trace classic.jsonl >out.txt 2>err.txt || fail "the classic run exited with $?"
    verify a.dem report.json trace.jsonl
    same a.jsonl trace.jsonl "--verify's trace of a challenge differs from the run's"
    python3 - <<'PY' || fail "the challenge's waves"
import json
def turns(path):
    out = []
    for line in open(path):
        e = json.loads(line)
        if e["ev"] == "turn":
            out.append((e["level"], [], []))
        elif e["ev"] == "launch":
            assert out and out[-1][0] == e["level"], e
            (out[-1][1] if e["stream"] == "waves" else out[-1][2]).append((e["x"], e["target"]))
    return {level: (waves, drops) for level, waves, drops in out}
a, b, c = turns("a.jsonl"), turns("b.jsonl"), turns("c.jsonl")
both = sorted(level for level in a if level in b and level >= 3)
assert len(both) >= 2, (sorted(a), sorted(b))
for level in both:
    n = min(len(a[level][0]), len(b[level][0]))
    assert n >= 3 * level + 9 - 4 * max(len(a[level][1]), len(b[level][1])) and n > 0, (level, n)
    assert a[level][0][:n] == b[level][0][:n], level
    assert a[level][0][:n] != c[level][0][:n], level
assert any(len(a[l][1]) != len(b[l][1]) for l in both), "the plane fared the same in both runs"
assert not any(json.loads(l)["ev"] == "launch" for l in open("classic.jsonl")), "launch lines without a challenge"
r = json.load(open("report.json"))
assert r["mode"] == "challenge" and r["challenge"] == "day-1", r
print("levels compared:", both)
PY
    ;;
refusals)
    # Each case: what to write into demo.dem (a copy of one_player.dem, edited), the extra options,
    # the exit status and a piece of the stderr line.
    stored="$demos/one_player.dem"
    frames=$(grep -cE '^[0-9]+ time ' "$stored")
    refused() {
        local status=$1 what=$2
        shift 2
        for program in "$verifier" "$game --verify"; do
            $program "$@" >out.txt 2>err.txt
            local got=$?
            [ $got -eq "$status" ] || fail "$program $*: exit $got, not $status"
            [ ! -s out.txt ] || fail "$program $*: something on stdout"
            [ "$(wc -l <err.txt)" -eq 1 ] || fail "$program $*: not one stderr line"
            local prefix=citadelskyguard-verify
            [ "$program" = "$verifier" ] || prefix=citadelskyguard
            grep -q "^$prefix: .*$what" err.txt || fail "$program $*: stderr $(cat err.txt), not $what"
        done
    }
    cp "$stored" ok.dem
    { echo "# a comment first"; sed 's/^citadelskyguard-demo 1$/citadelskyguard-demo 3/' "$stored"; } >format3.dem
    { echo "citadelskyguard-demo 2"; echo "rules 2"; tail -n +2 "$stored"; } >rules2.dem
    { echo "citadelskyguard-demo 2"; tail -n +2 "$stored"; } >norules.dem
    head -c 5000 "$stored" >cut.dem
    { cat "$stored"; head -c $((33 * 1024 * 1024)) /dev/zero | tr '\0' '#'; } >large.dem
    mkdir folder.dem
    refused 2 'cut short' cut.dem
    refused 2 'lacks "rules"' norules.dem
    refused 2 'not a regular file' folder.dem
    refused 4 'format version 3' format3.dem
    refused 5 'rules of version 2' rules2.dem
    refused 6 'at most 32 MiB' large.dem
    refused 3 "$frames frames, more than --max-frames $((frames - 1))" ok.dem --max-frames $((frames - 1))
    refused 1 'missing.dem' missing.dem
    refused 1 'missing\\x1B\[2J.dem' $'missing\033[2J.dem'
    refused 1 'cannot write' ok.dem --trace no/such/folder/trace.jsonl
    refused 1 'cannot write' ok.dem --demo-out no/such/folder/out.dem
    refused 2 'max-frames' ok.dem --max-frames -3
    refused 2 'cannot be combined with --seed' ok.dem --seed 3
    "$verifier" ok.dem --max-frames "$frames" >out.txt 2>err.txt || fail "--max-frames $frames refused"
    "$verifier" >out.txt 2>err.txt
    [ $? -eq 2 ] && [ ! -s out.txt ] || fail "no demo: not exit 2"
    "$verifier" ok.dem ok.dem >out.txt 2>err.txt
    [ $? -eq 2 ] || fail "two demos: not exit 2"
    "$game" --max-frames 3 >out.txt 2>err.txt
    [ $? -eq 2 ] && grep -q 'only with --verify' err.txt || fail "--max-frames without --verify"
    [ "$("$verifier" --version)" = "citadelskyguard-verify 1.0.0 rules 1" ] || fail "--version"
    # A replay ended by a signal is no verdict: exit 1, no report (the game without its Quit, then a
    # long idle front end, keeps it busy).
    { awk '!/^[0-9]/ || $1 < 7790' "$stored"
      awk 'BEGIN { for (f = 7790; f < 1500000; ++f) print f " time 16.667" }'; } >long.dem
    for program in "$verifier" "$game --verify"; do
        rm -f long.jsonl
        $program long.dem --trace long.jsonl >out.txt 2>err.txt &
        pid=$!
        # Signalled once it replays (its trace has begun), at most 20 s on.
        for _ in $(seq 200); do [ -s long.jsonl ] && break; sleep 0.1; done
        kill -TERM $pid
        wait $pid
        got=$?
        [ $got -eq 1 ] || fail "$program stopped by SIGTERM: exit $got, not 1"
        [ ! -s out.txt ] || fail "$program stopped by SIGTERM: a report on stdout"
        grep -q 'stopped by signal 15' err.txt || fail "$program stopped by SIGTERM: stderr $(cat err.txt)"
    done
    ;;
parsed)
    stored="$demos/two_players.dem"
    frames=$(grep -cE '^[0-9]+ time ' "$stored")
    "$verifier" "$stored" --parse-only >parsed.json 2>err.txt || fail "--parse-only exited with $?"
    python3 -c "
import json; r = json.load(open('parsed.json'))
assert r['games'] == [] and r['in_game'] is False and r['trace_sha256'] is None and r['frames'] == $frames, r
assert r['demo'] == {'format': 1, 'program': '1.0.0', 'rules': 1}, r" || fail "--parse-only's report"
    # The demo as parsed: no comments, plays as the original; with gap lines added (format 2) the
    # trace stays, the gaps are summed, and a game's elapsed time takes in those before its end.
    "$verifier" "$stored" --demo-out out.dem --trace original.jsonl >original.json 2>err.txt || fail "--demo-out"
    ! grep -q '#' out.dem || fail "--demo-out wrote a comment"
    verify out.dem again.json again.jsonl
    same original.jsonl again.jsonl "the re-written demo plays otherwise"
    same original.json again.json "the re-written demo reports otherwise"
    { echo "citadelskyguard-demo 2"; echo "rules 1"; grep -v '^citadelskyguard-demo' out.dem |
        sed 's/^100 time /100 gap 1500.5\n100 time /; s/^18400 time /18400 gap 250\n18400 time /'; } >gaps.dem
    verify gaps.dem gaps.json gaps.jsonl
    same original.jsonl gaps.jsonl "gap lines changed the playback"
    python3 -c "
import json; a = json.load(open('original.json')); b = json.load(open('gaps.json'))
assert b['gap_ms'] == 1750.5 and a['gap_ms'] == 0 and b['time_ms'] == a['time_ms'], b
assert b['demo']['format'] == 2 and b['demo']['rules'] == 1
ga, gb = a['games'][0], b['games'][0]
assert abs(gb['elapsed_ms'] - ga['elapsed_ms'] - 1500.5) < 1e-6 and gb['last_frame'] < 18400, (ga, gb)" ||
        fail "the gaps' sums"
    "$verifier" gaps.dem --demo-out gaps_out.dem >/dev/null 2>err.txt || fail "--demo-out of gaps"
    [ "$(grep -c ' gap ' gaps_out.dem)" -eq 2 ] || fail "--demo-out lost the gap lines"
    ;;
bytes)
    # Bytes beyond ASCII in the program item and a controller's name: escaped in the report.
    sed 's/^program 1.0.0$/program 1.0.0-\xff\xc3\xa9/' "$demos/one_player.dem" >bytes.dem
    verify bytes.dem report.json trace.jsonl
    python3 -c "
import json; raw = open('report.json', 'rb').read()
assert all(b < 0x80 for b in raw), 'raw bytes beyond ASCII'
r = json.loads(raw.decode('utf-8'))
assert r['demo']['program'] == '1.0.0-\u00ff\u00c3\u00a9', r['demo']" || fail "the report's bytes"
    same "$demos/one_player.jsonl" trace.jsonl "the program item changed the playback"
    ;;
libraries)
    command -v ldd >/dev/null || { echo "no ldd"; exit 77; }
    ldd "$verifier" >libs.txt || fail "ldd $verifier"
    if grep -Ei 'sdl|libX|xcb|wayland|asound|pulse|jack|libGL|EGL|drm|dbus|udev|freetype' libs.txt; then
        fail "the verifier links a display, sound or input library"
    fi
    ldd "$game" | grep -qi sdl || fail "the check sees no SDL in the game itself"
    cat libs.txt
    ;;
memcheck)
    command -v valgrind >/dev/null || { echo "skipped: no valgrind (bash scripts/setup.sh test installs it)"; exit 77; }
    for demo in "$demos"/*.dem; do
        "$verifier" "$demo" >plain.json 2>err.txt || fail "$demo: exit $?"
        valgrind -q --error-exitcode=99 --leak-check=no "$verifier" "$demo" >checked.json 2>err.txt ||
            fail "memcheck on $(basename "$demo"): exit $?"
        same plain.json checked.json "$(basename "$demo"): the report under valgrind differs"
    done
    ;;
*) fail "unknown check $check" ;;
esac
echo "ok: $check ${4:-}"
