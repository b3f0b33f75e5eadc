#!/usr/bin/env bash
# --verify against --play --headless and against its floor, on the stored demos, runs taken in turn
# in one go (compare the figures of one run of this script, never across runs):
#   - `citadelskyguard --play DEMO --headless` and `citadelskyguard-verify DEMO` (the game's
#     `--verify DEMO` is the same code), whole processes, in frames a second;
#   - bench_verify_floor DEMO: the verifier with every Update of the game timed, the frame loop's
#     time (first Update to shutdown) against the Updates' alone (text drawing skipped in both).
# Usage: bash bench/verify_speed.sh (after scripts/setup.sh; RUNS=N), best on a core of its own:
# taskset -c 3 bash bench/verify_speed.sh
set -euo pipefail
cd "$(dirname "$0")/.."
game=$PWD/build/citadelskyguard
verifier=$PWD/build/citadelskyguard-verify
floor=$PWD/build/bench/bench_verify_floor
runs=${RUNS:-9}
work=$(mktemp -d -p "${WORK_DIR:-/dev/shm}" 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Microseconds one command takes.
took() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    echo $((${end/./} - ${start/./}))
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
declare -A times
add() { times[$1]+="$2 "; }
med() { tr ' ' '\n' <<<"${times[$1]}" | grep . | median; }

printf '%-12s %7s  %22s  %22s  %6s  %25s\n' demo frames "--play --headless" "citadelskyguard-verify" ratio \
    "loop / Updates alone"
for demo in "$OLDPWD"/tests/demos/*.dem; do
    name=$(basename "$demo" .dem)
    frames=$(grep -cE '^[0-9]+ time ' "$demo")
    for ((i = 0; i < runs; ++i)); do
        add "$name.play" "$(took "$game" --play "$demo" --headless)"
        add "$name.verify" "$(took "$verifier" "$demo")"
        line=$("$floor" "$demo" 2>&1 >/dev/null | tail -1)
        loop=$(sed -n 's/.*loop \([0-9]*\) ns.*/\1/p' <<<"$line")
        updates=$(sed -n 's/.*updates \([0-9]*\) ns.*/\1/p' <<<"$line")
        add "$name.loop" "$loop"
        add "$name.updates" "$updates"
        add "$name.floor" "$(awk "BEGIN {printf \"%d\", $loop * 1000 / $updates}")"
    done
    p=$(med "$name.play") v=$(med "$name.verify") f=$(med "$name.floor")
    printf '%-12s %7d  %12.0f fps %5.0f ms  %12.0f fps %5.0f ms  %5.1fx  %8.2fx (%.1f / %.1f us a frame)\n' \
        "$name" "$frames" "$(awk "BEGIN {print $frames / ($p / 1e6)}")" "$(awk "BEGIN {print $p / 1e3}")" \
        "$(awk "BEGIN {print $frames / ($v / 1e6)}")" "$(awk "BEGIN {print $v / 1e3}")" \
        "$(awk "BEGIN {print $p / $v}")" "$(awk "BEGIN {print $f / 1000}")" \
        "$(awk "BEGIN {print $(med "$name.loop") / 1e3 / $frames}")" \
        "$(awk "BEGIN {print $(med "$name.updates") / 1e3 / $frames}")"
    if [ "$name" = two_players ]; then
        game_minutes=$(awk "BEGIN {print $(python3 -c "
import re; print(sum(float(m) for m in re.findall(r'^[0-9]+ time ([0-9.]+)', open('$demo').read(), re.M)))") / 60000}")
        echo "  one core verifies $(awk "BEGIN {printf \"%.0f\", $game_minutes / ($v / 1e6 / 60)}") minutes of two-player play a minute ($(awk "BEGIN {printf \"%.1f\", $game_minutes}") minutes in $(awk "BEGIN {print $v / 1e3}") ms)"
    fi
done
