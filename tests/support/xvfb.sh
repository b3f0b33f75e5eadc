# Sourced by the tests that run the game in a virtual X server (and by tests/demos/record_demos.sh).
# They set `work` (their temporary folder) first and keep the game's process id in `game_pid`; the
# game writes its trace to $work/trace.jsonl and its output to $work/output.txt.

source "$(dirname "${BASH_SOURCE[0]}")/fail.sh"

# What `fail` shows after its message: the trace's last lines (sounds left out) and the game's output.
fail_details() {
    echo "--- trace"; grep -v '"sound"' "$work/trace.jsonl" 2>/dev/null | tail -20
    echo "--- output"; cat "$work/output.txt" 2>/dev/null
}

# Exits 77 (skipped) when Xvfb or another named program is missing; fails when xdotool is.
x_require() {
    for tool in Xvfb "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
    done
    command -v xdotool >/dev/null 2>&1 || { echo "xdotool is not installed"; exit 1; }
}

xvfb_pid="" wm_pid=""

# Starts a virtual screen of SIZE (WIDTHxHEIGHT) and exports its DISPLAY; the server picks a free
# display itself and says which (-displayfd), so that runs side by side never share one. Returns 1
# when the server does not come up.
x_start() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.txt" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$work/display" ] || return 1
    export DISPLAY=":$(head -1 "$work/display")"
}

# Starts openbox on the display; returns 1 when it does not own the screen within 5 s.
x_start_wm() {
    HOME="$work" openbox --sm-disable >"$work/openbox.txt" 2>&1 &
    wm_pid=$!
    # The window manager is up once it owns the screen's selection (a loaded machine may take
    # seconds); one that died is not waited for.
    for _ in $(seq 150); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        kill -0 "$wm_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Ends the window manager and the server (the caller ends its own programs first).
x_stop() {
    [ -n "$wm_pid" ] && kill -9 "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid="" wm_pid=""
}

# Prints the id of the game's shown window, waiting for it at most 10 s; prints nothing without one.
game_window_id() {
    timeout 10 xdotool search --sync --onlyvisible --name '^Citadelskyguard$' | head -1
}

# Waits at most $1 tenths of a second for the game to end; once it has, sets `status` to its exit
# code, forgets game_pid and returns 0; returns 1 while it still runs.
await_game_exit() {
    for _ in $(seq "$1"); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && return 1
    wait "$game_pid"
    status=$?
    game_pid=""
    return 0
}

# Lines of the trace matching the pattern.
count() { grep -c "$1" "$work/trace.jsonl" 2>/dev/null; }

# Waits until the trace has more than $3 (default 0) lines matching $1, for at most $2 tenths of a
# second; returns 1 at once when the game has ended.
await() {
    for _ in $(seq "$2"); do
        [ "$(count "$1")" -gt "${3:-0}" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
