#!/usr/bin/env bash
# Reads of a large board (run by hand): a board of ROWS verified runs (200000), one a session,
# made in the first schema by BASELINE's board (a build of main, which keeps that schema), then
# served by BASELINE's server and, migrated, by BUILD's, on SQLite and on PostgreSQL, one after
# the other:
#
#   bash bench/board_rank_bench.sh BASELINE [BUILD] [ROWS]
#
# Prints, for each backend and build, the time each read takes from a client on loopback (p50 and
# p99 of 300 reads each): a run's page (GET /api/v1/runs/ID, with its rank) for runs picked at
# random over the board, the board's top 20, and 20 rows 100,000 down; and the migration's time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
baseline=$(realpath "$1")
build=$(realpath "${2:-$root/build}")
rows=${3:-200000}
support="$root/tests/board/support"
. "$here/board_bench_lib.sh"
for b in "$baseline" "$build"; do need "$b" citadelskyguard-board citadelskyguard-verify; done

# serve BUILD DB: a server of that build on DB; its URL in $url, its start (migrations) in $started.
serve() {
  local log="$work/serve.$RANDOM"
  local begun
  begun=$(date +%s.%N)
  "$1/citadelskyguard-board" serve --db "$2" --listen 127.0.0.1:0 --workers 1 \
    --verifier "1=$1/citadelskyguard-verify" >"$log.out" 2>"$log.err" &
  pids+=($!)
  for _ in $(seq 1 6000); do
    url=$(sed -n 's|.*listening on \(http://127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$log.out")
    if [ -n "$url" ]; then
      started=$(awk -v a="$begun" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
      return 0
    fi
    sleep 0.05
  done
  echo "board_rank_bench: the server did not start: $(cat "$log.err")" >&2
  exit 1
}

# reads NAME: the reads against $url, one line of figures.
reads() {
  python3 - "$url" "$rows" "$1" "$started" <<'PY'
import http.client, random, sys, time
url, rows, name, started = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
host, port = url.split("//")[1].split(":")
c = http.client.HTTPConnection(host, int(port), timeout=120)
def timed(path):
    t = time.perf_counter()
    c.request("GET", path)
    r = c.getresponse()
    r.read()
    assert r.status == 200, (path, r.status)
    return (time.perf_counter() - t) * 1000
def figures(paths):
    paths = list(paths)
    timed(paths[0])  # a first read that fills the caches
    t = sorted(timed(p) for p in paths)
    return "%.2f / %.2f ms" % (t[len(t) // 2], t[int(len(t) * 0.99)])
random.seed(1)
run = figures("/api/v1/runs/%032x" % random.randint(1, rows) for _ in range(300))
top = figures(["/api/v1/boards/r1-classic?limit=20"] * 300)
deep = figures(["/api/v1/boards/r1-classic?limit=20&offset=%d" % min(100000, rows - 20)] * 300)
print("| %s | %s s | %s | %s | %s |" % (name, started, run, top, deep))
PY
}

# The first schema's board: sessions, verified runs and their entries, scores at random.
sqlite_fill="
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO sessions SELECT printf('%032x', i), 7, 'classic', NULL, 'r1-classic', 1, '1.0.0', NULL, '',
  1700000000000 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO runs (id, session_id, game_start, address, submitted_ms, claimed_scores, claimed_trace,
  demo, demo_bytes, state, finished_ms, clean_demo)
  SELECT printf('%032x', i), printf('%032x', i), 1, '', 1700000000000 + i, '[1]', 'aa', randomblob(200),
  200, 'verified', 1700000000000 + i, randomblob(200) FROM n;
INSERT INTO entries (run_seq, player, board, session_id, name, score, level)
  SELECT seq, 0, 'r1-classic', session_id, 'ABC', abs(random()) % 1000000, 3 FROM runs;"
pg_fill="
INSERT INTO sessions SELECT lpad(to_hex(i), 32, '0'), 7, 'classic', NULL, 'r1-classic', 1, '1.0.0', NULL,
  '', 1700000000000 FROM generate_series(1, $rows) i;
INSERT INTO runs (id, session_id, game_start, address, submitted_ms, claimed_scores, claimed_trace,
  demo, demo_bytes, state, finished_ms, clean_demo)
  SELECT lpad(to_hex(i), 32, '0'), lpad(to_hex(i), 32, '0'), 1, '', 1700000000000 + i, '[1]', 'aa',
  convert_to(repeat(md5(i::text), 6), 'UTF8'), 192, 'verified', 1700000000000 + i,
  convert_to(repeat(md5((-i)::text), 6), 'UTF8')
  FROM generate_series(1, $rows) i;
INSERT INTO entries (run_seq, player, board, session_id, name, score, level)
  SELECT seq, 0, 'r1-classic', session_id, 'ABC', floor(random() * 1000000), 3 FROM runs;"

echo "| backend, build | start (migrations) | a run's page p50 / p99 | top 20 p50 / p99 | 20 rows 100,000 down p50 / p99 |"
echo "|---|---|---|---|---|"

# SQLite: the first schema's file, a copy of it for the migrating build.
"$baseline/citadelskyguard-board" expire --db "$work/old.sqlite" >/dev/null
sqlite3 "$work/old.sqlite" "$sqlite_fill" "ANALYZE;"
cp "$work/old.sqlite" "$work/new.sqlite"
serve "$baseline" "$work/old.sqlite"
reads "SQLite, baseline"
stop_all
serve "$build" "$work/new.sqlite"
reads "SQLite, this build"
stop_all

# PostgreSQL: the first schema's database, a copy of it (CREATE DATABASE ... TEMPLATE).
pg_url=$(bash "$support/pg_cluster.sh" start "$work/pg")
old_url=${pg_url/\/board\?/\/old?}
new_url=${pg_url/\/board\?/\/new?}
psql -X -q "$pg_url" -c "CREATE DATABASE old" >/dev/null
"$baseline/citadelskyguard-board" expire --db "$old_url" >/dev/null
psql -X -q "$old_url" -v ON_ERROR_STOP=1 -c "$pg_fill" -c "VACUUM ANALYZE" >/dev/null
psql -X -q "$pg_url" -c "CREATE DATABASE new TEMPLATE old" >/dev/null
serve "$baseline" "$old_url"
reads "PostgreSQL, baseline"
stop_all
serve "$build" "$new_url"
psql -X -q "$new_url" -c "VACUUM ANALYZE" >/dev/null # as autovacuum does after the migration's updates
reads "PostgreSQL, this build"
stop_all
