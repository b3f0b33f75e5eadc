#!/usr/bin/env bash
# The processor time of a paused game, two builds side by side in one virtual X server with openbox:
# each in a window of its own, in a game (its banner over), paused by the player ("P"), then both
# unfocused (another window takes the focus). Over MEASURE_SECONDS (30) each process's user and system time
# is read from /proc (the scheduler's time of every thread, and of the main thread alone) and
# printed as a share of one core, with their ratios.
# Usage: bash bench/paused_cpu.sh GAME_EXECUTABLE OTHER_GAME_EXECUTABLE (MEASURE_SECONDS=N)
set -u
cd "$(dirname "$0")/.."
games=("$(realpath "${1:?usage: paused_cpu.sh GAME OTHER_GAME}")" "$(realpath "${2:?usage: paused_cpu.sh GAME OTHER_GAME}")")
seconds=${MEASURE_SECONDS:-30}
source tests/support/xvfb.sh
x_require openbox xmessage

work=$(mktemp -d /tmp/csg_paused_XXXXXX)
pids=() holder=""
trap 'for p in "${pids[@]}" $holder; do kill "$p" 2>/dev/null; done; x_stop; rm -rf "$work"' EXIT
x_start 1600x900 || fail "Xvfb did not start"
x_start_wm || fail "openbox did not start"

# Processor time the process's threads have had (nanoseconds, the scheduler's own count, summed
# over /proc/PID/task/*/schedstat), and its main thread's (the frame loop) alone.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'; }
main_ns() { awk '{ print $1 }' "/proc/$1/task/$1/schedstat"; }

wids=()
for i in 0 1; do
    mkdir -p "$work/$i"
    (cd "$work/$i" && exec env SDL_AUDIODRIVER=dummy "${games[$i]}" --window --scale 1 --data-dir . \
        --seed 3 --trace trace.jsonl >output.txt 2>&1) &
    pids+=($!)
    for _ in $(seq 100); do
        wid=$(xdotool search --onlyvisible --pid "${pids[$i]}" 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || fail "no window for ${games[$i]}"
    wids+=("$wid")
    xdotool windowmove "$wid" $((i * 700)) 0
    xdotool windowfocus --sync "$wid" 2>/dev/null
    # From the logo to the menu, "1 PLAYER" with Return, the banner's 3 s, then the pause.
    work_i="$work/$i"
    for _ in $(seq 100); do grep -q '"screen":2' "$work_i/trace.jsonl" 2>/dev/null && break; sleep 0.1; done
    xdotool key --window "$wid" Return
    for _ in $(seq 100); do grep -q '"screen":1' "$work_i/trace.jsonl" 2>/dev/null && break; sleep 0.1; done
    xdotool key --window "$wid" Up; sleep 0.1; xdotool key --window "$wid" Up; sleep 0.1
    xdotool key --window "$wid" Return
    for _ in $(seq 100); do grep -q '"state":2,' "$work_i/trace.jsonl" 2>/dev/null && break; sleep 0.1; done
    grep -q '"state":2,' "$work_i/trace.jsonl" || fail "no game in ${games[$i]}"
    xdotool key --window "$wid" p
    for _ in $(seq 50); do grep -q '"ev":"pause","on":1' "$work_i/trace.jsonl" 2>/dev/null && break; sleep 0.1; done
    grep -q '"ev":"pause","on":1' "$work_i/trace.jsonl" || fail "${games[$i]} did not pause"
done
xmessage -name csgholder -geometry +0+600 "focus holder" 2>/dev/null &
holder=$!
for _ in $(seq 50); do
    hid=$(xdotool search --onlyvisible --classname csgholder 2>/dev/null | head -1)
    [ -n "$hid" ] && break
    sleep 0.1
done
[ -n "$hid" ] || fail "no window to hold the focus"
xdotool windowfocus "$hid"
sleep 2

before=($(cpu_ns "${pids[0]}") $(cpu_ns "${pids[1]}") $(main_ns "${pids[0]}") $(main_ns "${pids[1]}"))
sleep "$seconds"
after=($(cpu_ns "${pids[0]}") $(cpu_ns "${pids[1]}") $(main_ns "${pids[0]}") $(main_ns "${pids[1]}"))
for i in 0 1; do
    grep -c '"ev":"pause","on":0' "$work/$i/trace.jsonl" | grep -qx 0 || fail "${games[$i]} resumed during the measure"
    ns=$((after[i] - before[i]))
    main=$((after[i + 2] - before[i + 2]))
    awk -v t="$ns" -v m="$main" -v s="$seconds" -v g="${games[$i]}" 'BEGIN {
        printf "%s: %.1f ms in %d s, %.3f %% of a core; the frame loop'"'"'s thread %.1f ms, %.3f %%\n",
            g, t / 1e6, s, 100 * t / 1e9 / s, m / 1e6, 100 * m / 1e9 / s }'
    total[$i]=$ns
    loop[$i]=$main
done
awk -v a="${total[0]}" -v b="${total[1]}" -v c="${loop[0]}" -v d="${loop[1]}" \
    'BEGIN { printf "first / second: %.2f in all, %.2f in the frame loop'"'"'s thread\n", a / b, c / d }'
