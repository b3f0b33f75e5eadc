#!/usr/bin/env bash
# The board's measures, on loopback (run by hand; the suite runs the load program small):
#
#   bash bench/board_bench.sh [BUILD] [RUNS] [CLIENTS] [WORKERS]
#
# Three set-ups in turn, each on a fresh database, each loaded by board_load with RUNS runs (2000)
# of tests/demos/two_players.dem (two players, 18,417 frames, 129 KB as sent gzipped) from CLIENTS
# concurrent clients (50) while 16 more read the board, 2,000 reads a second together: one server
# on SQLite; one server on PostgreSQL; two servers on one PostgreSQL behind nginx. Each set-up is
# loaded twice: runs asked for at 250 a second, then sent as fast as the clients get answers. Each server has one worker of its own and
# WORKERS more (4) run beside it as `citadelskyguard-board verify`. Every run must be stored once
# and verified once. Prints board_load's figures for each (one JSON line), and a summary table.
#
# BASELINE=OTHER_BUILD runs every set-up with that build's programs first (its board, verifier and
# board_load, e.g. a build of main), then with BUILD's, one after the other in the same run, so
# that the two are measured side by side on the same machine; SETUPS="sqlite postgresql nginx"
# chooses the set-ups.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-2000}
clients=${3:-50}
workers=${4:-4}
support="$root/tests/board/support"
demo="$root/tests/demos/two_players.dem"
setups=${SETUPS:-sqlite postgresql nginx}
builds=("$build")
[ -n "${BASELINE:-}" ] && builds=("$(realpath "$BASELINE")" "$build")
. "$here/board_bench_lib.sh"
for b in "${builds[@]}"; do need "$b" citadelskyguard-board citadelskyguard-verify board/board_load; done

# No cap of the board's own gets in the way of one address's load.
caps=(--max-queued-per-address 1000000 --max-queued 1000000 --threads 128)

servers=()
# The CPU seconds the servers (not their verifiers) have used so far.
servers_cpu() {
  local ticks=0 pid
  for pid in "${servers[@]}"; do
    ticks=$((ticks + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f\n", t / hz }'
}

# Starts a server on DB; its URL in $url.
serve() {
  local log="$work/serve.$RANDOM.log"
  "$board" serve --db "$1" --listen 127.0.0.1:0 --workers 1 "${common[@]}" "${caps[@]}" \
    >"$log.out" 2>"$log" &
  pids+=($!)
  servers+=($!)
  for _ in $(seq 1 100); do
    url=$(sed -n 's|.*listening on \(http://127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$log.out")
    [ -n "$url" ] && return 0
    sleep 0.1
  done
  echo "board_bench: the server did not start: $(cat "$log")" >&2
  exit 1
}

workers_on() {
  "$board" verify --db "$1" --workers "$workers" "${common[@]}" 2>"$work/verify.$RANDOM.log" &
  pids+=($!)
}

stop_servers() {
  stop_all
  servers=()
}

# measure NAME DB LOAD-OPTIONS...: one load, its figures kept under NAME.
measure() {
  local name="$label$1" db=$2
  shift 2
  echo "== $name" >&2
  local before
  before=$(servers_cpu)
  "$load" --db "$db" --demo "$demo" --verifier "$verify" --clients "$clients" --readers 16 \
    --read-rate 2000 --runs "$runs" --time-limit 600 --verify-wait 1800 "$@" | tee -a "$work/figures.txt"
  echo "$name" >>"$work/names.txt"
  awk -v a="$(servers_cpu)" -v b="$before" 'BEGIN { printf "%.2f\n", a - b }' >>"$work/cpu.txt"
}

# use BUILD: the programs of one build, and its label in the figures.
use() {
  board="$1/citadelskyguard-board"
  verify="$1/citadelskyguard-verify"
  load="$1/board/board_load"
  common=(--verifier "1=$verify" --verifier-wall-seconds 60)
  label=""
  if [ ${#builds[@]} -gt 1 ]; then
    if [ "$1" = "$build" ]; then label="this build: "; else label="baseline: "; fi
  fi
}

# Each set-up with each build in turn, so that the builds meet the same moments of the machine.
for setup in $setups; do
  for b in "${builds[@]}"; do
    use "$b"
    case $setup in
      sqlite) # One server on SQLite, on a fresh file.
        db="$work/board.$RANDOM.sqlite"
        serve "$db"
        workers_on "$db"
        measure "SQLite, one server, 250 runs/s asked" "$db" --url "$url" --run-rate 250
        measure "SQLite, one server, runs as fast as they go" "$db" --url "$url"
        stop_servers
        ;;
      postgresql) # One server on PostgreSQL.
        pg_url=$(bash "$support/pg_cluster.sh" start "$work/pg")
        serve "$pg_url"
        workers_on "$pg_url"
        measure "PostgreSQL, one server, 250 runs/s asked" "$pg_url" --url "$url" --run-rate 250
        measure "PostgreSQL, one server, runs as fast as they go" "$pg_url" --url "$url"
        stop_servers
        bash "$support/pg_cluster.sh" stop "$work/pg"
        ;;
      nginx) # Two servers on one PostgreSQL behind nginx.
        pg_url=$(bash "$support/pg_cluster.sh" start "$work/pg")
        serve "$pg_url"
        first=${url#http://}
        serve "$pg_url"
        second=${url#http://}
        workers_on "$pg_url"
        mkdir -p "$work/site" && echo "page" >"$work/site/index.html" && chmod 755 "$work" "$work/site"
        port=$(bash "$support/nginx_proxy.sh" start "$work/nginx" 1000000 "$work/site" "$first" "$second")
        measure "PostgreSQL, two servers behind nginx, 250 runs/s asked" "$pg_url" --url "http://127.0.0.1:$port" --run-rate 250
        measure "PostgreSQL, two servers behind nginx, runs as fast as they go" "$pg_url" --url "http://127.0.0.1:$port"
        stop_servers
        bash "$support/nginx_proxy.sh" stop "$work/nginx"
        bash "$support/pg_cluster.sh" stop "$work/pg"
        ;;
    esac
  done
done

# The verifier alone on one core: 40 replays of the demo, one after the other.
start=$(date +%s.%N)
for _ in $(seq 1 40); do taskset -c 1 "$verify" "$demo" >/dev/null; done
awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "verifier alone on one core: %.0f games a core-minute\n", 40 * 60 / (b - a) }'

# The summary.
python3 - "$work/names.txt" "$work/figures.txt" "$work/cpu.txt" <<'PY'
import json, sys
names = open(sys.argv[1]).read().splitlines()
figures = [json.loads(l) for l in open(sys.argv[2]) if l.startswith("{")]
cpu = [float(l) for l in open(sys.argv[3]) if l.strip()]
print("| set-up | runs accepted a second | submit p50 / p99 | 503s sent again | board reads a second | read p50 / p99 | servers' CPU a run (reads beside) | verified a core-minute (beside the load) |")
print("|---|---|---|---|---|---|---|---|")
for name, f, seconds in zip(names, figures, cpu):
    print("| %s | %.0f | %.1f / %.1f ms | %d | %.0f | %.1f / %.1f ms | %.1f ms | %.0f |" % (
        name, f["runs_accepted_per_second"], f["submit_p50_ms"], f["submit_p99_ms"],
        f["retried_unavailable"], f["reads_per_second"], f["read_p50_ms"], f["read_p99_ms"],
        1000 * seconds / f["runs"], f["runs_verified_per_core_minute"]))
PY
