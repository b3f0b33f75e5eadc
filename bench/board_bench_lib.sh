# What the board's benchmarks share (sourced, with $support set): the programs of each build
# checked, a work folder removed at exit, and the processes started (their pids in $pids) stopped.

# need BUILD PROGRAM...: each program of the build is there.
need() {
  local b=$1 program
  shift
  for program in "$@"; do
    [ -x "$b/$program" ] || { echo "$(basename "$0"): no $b/$program (build it first)" >&2; exit 1; }
  done
}

work=$(mktemp -d /tmp/csg_board_bench_XXXXXX)
chmod 755 "$work" # the PostgreSQL server runs as its own user
pids=()

# Stops the processes started so far.
stop_all() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}

cleanup() {
  stop_all
  [ -d "$work/pg" ] && bash "$support/pg_cluster.sh" stop "$work/pg"
  [ -d "$work/nginx" ] && bash "$support/nginx_proxy.sh" stop "$work/nginx"
  rm -rf "$work"
}
trap cleanup EXIT
