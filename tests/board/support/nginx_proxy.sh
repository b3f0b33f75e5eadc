#!/usr/bin/env bash
# A throw-away nginx in front of board servers, for tests: its own prefix folder and config, on a
# free loopback port, with the board's shipped locations (dist/board/nginx/) included as they are.
#
#   nginx_proxy.sh start DIR RATE ROOT UPSTREAM...   makes DIR, starts nginx with a limit_req rate of
#                      RATE requests a second per address, the page from folder ROOT and the API
#                      proxied to the UPSTREAMs (host:port); prints the port it listens on
#   nginx_proxy.sh stop DIR    stops nginx and removes DIR (no error if already gone)
#   nginx_proxy.sh guard DIR   waits until its standard input closes, then does `stop DIR`
set -euo pipefail

cmd=${1:?usage: nginx_proxy.sh start|stop|guard DIR ...}
dir=${2:?usage: nginx_proxy.sh start|stop|guard DIR ...}
locations=$(cd "$(dirname "$0")/../../../dist/board/nginx" && pwd)/citadelskyguard-board-locations.conf
nginx=$(command -v nginx || echo /usr/sbin/nginx)

# As root, nginx runs as nobody: its folder is nobody's.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

case "$cmd" in
  start)
    rate=${3:?RATE}
    root=${4:?ROOT}
    shift 4
    [ $# -gt 0 ] || { echo "nginx_proxy: no upstream" >&2; exit 2; }
    [ -x "$nginx" ] || { echo "nginx_proxy: no nginx (Debian's nginx)" >&2; exit 1; }
    mkdir "$dir"
    mkdir "$dir/logs" "$dir/tmp"
    [ "$(id -u)" -eq 0 ] && chown -R nobody "$dir"
    servers=
    for upstream in "$@"; do servers+="    server $upstream max_fails=0;"$'\n'; done
    # A free port: tried at random until one binds (bounded).
    for _ in $(seq 1 30); do
      port=$((20000 + RANDOM % 40000))
      cat >"$dir/nginx.conf" <<CONF
worker_processes 2;
pid $dir/nginx.pid;
error_log $dir/logs/error.log warn;
events { worker_connections 1024; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log $dir/logs/access.log;
    client_body_temp_path $dir/tmp/body;
    proxy_temp_path $dir/tmp/proxy;
    fastcgi_temp_path $dir/tmp/fastcgi;
    uwsgi_temp_path $dir/tmp/uwsgi;
    scgi_temp_path $dir/tmp/scgi;
    limit_req_zone \$binary_remote_addr zone=citadelskyguard_board:1m rate=${rate}r/s;
    upstream citadelskyguard_board {
$servers        keepalive 32;
    }
    server {
        listen 127.0.0.1:$port;
        server_name localhost;
        root $root;
        include $locations;
    }
}
CONF
      [ "$(id -u)" -eq 0 ] && chown nobody "$dir/nginx.conf"
      if as_owner "$nginx" -p "$dir" -c "$dir/nginx.conf" -e "$dir/logs/error.log" 2>"$dir/start.txt"; then
        # The master writes its pid once it listens (bounded wait).
        for _ in $(seq 1 100); do [ -s "$dir/nginx.pid" ] && break; sleep 0.05; done
        [ -s "$dir/nginx.pid" ] || { echo "nginx_proxy: nginx wrote no pid" >&2; exit 1; }
        echo "$port"
        exit 0
      fi
      grep -q "Address already in use" "$dir/start.txt" "$dir/logs/error.log" 2>/dev/null || {
        cat "$dir/start.txt" "$dir/logs/error.log" >&2
        exit 1
      }
    done
    echo "nginx_proxy: no free port found" >&2
    exit 1
    ;;
  stop)
    [ -d "$dir" ] || exit 0
    if [ -s "$dir/nginx.pid" ]; then
      pid=$(cat "$dir/nginx.pid")
      kill -QUIT "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  guard)
    cat >/dev/null || true
    exec "$0" stop "$dir"
    ;;
  *)
    echo "nginx_proxy: unknown command $cmd" >&2
    exit 2
    ;;
esac
