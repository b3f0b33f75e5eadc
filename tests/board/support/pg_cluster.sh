#!/usr/bin/env bash
# A throw-away PostgreSQL server for tests: its own cluster in a temporary folder, run by an
# unprivileged user (initdb refuses root), listening only on a Unix socket in that folder.
#
#   pg_cluster.sh start DIR    makes DIR (which must not exist), starts the server, creates the
#                              database "board" and prints its URL (postgresql:///board?host=DIR...)
#   pg_cluster.sh halt DIR     stops the server (fast shutdown), keeping its data
#   pg_cluster.sh resume DIR   starts it again on the same data
#   pg_cluster.sh stop DIR     stops the server and removes DIR (no error if already gone)
#   pg_cluster.sh guard DIR    waits until its standard input closes, then does `stop DIR`: a test
#                              holds the pipe open, so the server goes with it however it ends
#
# Every wait is bounded (pg_ctl -t). The tools come from Debian's postgresql package.
set -euo pipefail

cmd=${1:?usage: pg_cluster.sh start|halt|resume|stop|guard DIR}
dir=${2:?usage: pg_cluster.sh start|halt|resume|stop|guard DIR}
wait_s=${PG_CLUSTER_WAIT:-60}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "pg_cluster: no PostgreSQL server installed (Debian's postgresql)" >&2; exit 1; }

# As root, the cluster belongs to the postgres user (else nobody); otherwise to the caller.
owner=
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
fi
as_owner() {
  if [ -n "$owner" ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

data=$dir/data
pgctl() {
  as_owner "$bindir/pg_ctl" -D "$data" -l "$dir/server.log" -t "$wait_s" "$@"
}
running() { [ -f "$data/postmaster.pid" ] && as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; }

case "$cmd" in
  start)
    mkdir "$dir"
    chmod 700 "$dir"
    [ -n "$owner" ] && chown "$owner" "$dir"
    as_owner "$bindir/initdb" -D "$data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # Only the socket in DIR: no TCP port, nothing shared with other tests.
    cat >>"$data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
max_connections = 200
# The tests' and the bench's databases grow from nothing in seconds: the planner's statistics
# follow within seconds, as a long-lived database's follow its slow growth.
autovacuum_naptime = 2
fsync = on
synchronous_commit = on
CONF
    pgctl start -w >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    as_owner "$bindir/createdb" -h "$dir" -U postgres board
    echo "postgresql:///board?host=$dir&user=postgres"
    ;;
  halt)
    pgctl stop -w -m fast >/dev/null
    ;;
  resume)
    pgctl start -w >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    ;;
  stop)
    [ -d "$dir" ] || exit 0
    if running; then pgctl stop -w -m immediate >/dev/null 2>&1 || true; fi
    # A server pg_ctl could not stop in time is killed outright before its folder goes.
    if [ -f "$data/postmaster.pid" ]; then
      pid=$(head -n 1 "$data/postmaster.pid")
      [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  guard)
    cat >/dev/null || true
    exec "$0" stop "$dir"
    ;;
  *)
    echo "pg_cluster: unknown command $cmd" >&2
    exit 2
    ;;
esac
