#!/usr/bin/env bash
# The verifier's memory on demos of the largest size it takes (32 MiB), of four shapes: a busy mouse
# (one move a frame), bursts (40 key lines a frame), times alone (no event) and the shortest event
# lines alone ("1 close", the most events a demo can hold). Each is verified as
# the board runs it (--max-frames 2000000 --demo-out) and parsed alone (--parse-only); the figures
# are the peak resident set (/usr/bin/time) and the least address-space limit (ulimit -v, to 1 MiB)
# under which the run still succeeds, the board's worker being held to such a limit. With
# BEFORE=PROGRAM another build's verifier runs beside this one, each demo in turn, so that the
# figures of one run of this script compare (never compare across runs).
# Usage: bash bench/verify_memory.sh (after scripts/setup.sh; BEFORE=/path/to/citadelskyguard-verify)
set -euo pipefail
cd "$(dirname "$0")/.."
verifier=$PWD/build/citadelskyguard-verify
before=${BEFORE:-}
work=$(mktemp -d -p "${WORK_DIR:-/dev/shm}" 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT

# A demo of `shape` filling 32 MiB: the stored bomber demo's header, then its frames.
python3 - "$PWD/tests/demos/bomber.dem" "$work" <<'PY'
import sys
header = "".join(l for l in open(sys.argv[1]) if not l[:1].isdigit())
limit = 32 << 20
shapes = {
    "mouse": lambda f: "%d mouse move 3 -1\n%d time 16.683112\n" % (f, f),
    "bursts": lambda f: "".join("%d key %s A\n" % (f, "down" if i % 2 == 0 else "up") for i in range(40))
                        + "%d time 16.683112\n" % f,
    "times": lambda f: "%d time 16.683112\n" % f,
    "closes": lambda f: "1 close\n" * 1000,
}
for name, frame in shapes.items():
    parts, size, f = [header], len(header), 1
    while True:
        text = frame(f)
        if size + len(text) > limit:
            break
        parts.append(text)
        size += len(text)
        f += 1
    open("%s/%s.dem" % (sys.argv[2], name), "w").write("".join(parts))
PY

# Whether the run succeeds under an address-space limit of $1 MiB.
fits() {
    local mib=$1
    shift
    (ulimit -v $((mib * 1024)) && cd "$work" && "$@" >/dev/null 2>&1)
}

# The least address-space limit in MiB the run succeeds under (bisected between 8 and 2048).
least() {
    local low=8 high=2048
    fits "$high" "$@" || { echo "failed: $* under $high MiB" >&2; exit 1; }
    while ((high - low > 1)); do
        local mid=$(((low + high) / 2))
        if fits "$mid" "$@"; then high=$mid; else low=$mid; fi
    done
    echo "$high"
}

# Peak resident memory and least address space in MiB of one run, and its seconds.
peak() {
    (cd "$work" && /usr/bin/time -f '%M %e' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt") ||
        { echo "failed: $* ($(tail -1 "$work/err.txt"))" >&2; exit 1; }
    read -r kib seconds <"$work/time.txt"
    local space
    space=$(least "$@")
    awk "BEGIN {printf \"%6.1f MiB %5d MiB %5.1f s\", $kib / 1024, $space, $seconds}"
    echo "$kib $space" >>"$work/kib.txt"
}

printf '%-7s %7s %9s %-11s  %-26s  %-26s  %s\n' demo frames events run "this: resident, space, time" \
    "before" "before / this"
for shape in mouse bursts times closes; do
    demo=$work/$shape.dem
    frames=$(grep -cE '^[0-9]+ time ' "$demo" || true)
    events=$(($(grep -cE '^[0-9]+ ' "$demo") - frames))
    for run in --parse-only whole; do
        args=("$demo" --parse-only)
        [ "$run" = whole ] && args=("$demo" --max-frames 2000000 --demo-out clean.dem)
        : >"$work/kib.txt"
        this=$(peak "$verifier" "${args[@]}")
        if [ -n "$before" ]; then
            was=$(peak "$before" "${args[@]}")
            ratio=$(awk '{r[NR] = $1; s[NR] = $2} END {printf "%.2fx, %.2fx", r[2] / r[1], s[2] / s[1]}' "$work/kib.txt")
        else
            was="" ratio=""
        fi
        printf '%-7s %7d %9d %-11s  %-26s  %-26s  %s\n' "$shape" "$frames" "$events" "$run" "$this" "$was" "$ratio"
    done
done
