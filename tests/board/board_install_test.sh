#!/usr/bin/env bash
# `cmake --install BUILD --component board --prefix P` into a temporary folder: exactly the board's
# files, its systemd units naming the installed program and passing `systemd-analyze verify`, with
# the sandbox the workers need, their command lines run from the prefix (the verifier's component
# installed beside, as the board's package depends on the verifier's), and its nginx site (with the
# operator's certificate, made here) accepted by `nginx -t`.
set -euo pipefail

source "$(dirname "$0")/../install/install_test_start.sh" "$@"
need_tools systemd-analyze nginx openssl

prefix="$work/prefix"
install_to "$prefix" --component board
same_files "$prefix" "$board_files"

# The units: accepted by systemd, naming the installed program, the sandbox in place.
units="$prefix/lib/systemd/system"
out=$(systemd-analyze verify "$units/citadelskyguard-board.service" "$units/citadelskyguard-verifier@.service" 2>&1) ||
    fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify warns: $out"
grep -qxF "ExecStart=$prefix/bin/citadelskyguard-board serve --db \${BOARD_DB} --listen \${BOARD_LISTEN} --metrics-listen \${BOARD_METRICS} --workers \${BOARD_WORKERS} --verifier 1=$prefix/bin/citadelskyguard-verify \$BOARD_OPTIONS" \
    "$units/citadelskyguard-board.service" || fail "the server's ExecStart: $(grep ^ExecStart "$units/citadelskyguard-board.service")"
grep -q "^ExecStart=$prefix/bin/citadelskyguard-board verify --db " "$units/citadelskyguard-verifier@.service" ||
    fail "the worker's ExecStart: $(grep ^ExecStart "$units/citadelskyguard-verifier@.service")"
for setting in NoNewPrivileges=yes ProtectSystem=strict DynamicUser=yes PrivateTmp=yes; do
    for unit in citadelskyguard-board.service citadelskyguard-verifier@.service; do
        grep -qxF "$setting" "$units/$unit" || fail "$unit lacks $setting"
    done
done
for setting in PrivateNetwork=yes RestrictAddressFamilies=AF_UNIX LimitNOFILE=256 LimitFSIZE=64M; do
    grep -qxF "$setting" "$units/citadelskyguard-verifier@.service" || fail "the worker's unit lacks $setting"
done

# The units' command lines as systemd expands them (their Environment= defaults, then the settings
# an operator's /etc/default/citadelskyguard-board gives), run against the installed tree: the
# server starts, finds the verifier the unit names and answers; the worker opens the same database
# and keeps running. (board_deploy_test.py's Packaged cases run them under systemd itself.)
unit_command() {  # UNIT NAME=VALUE...: the unit's ExecStart, NUL-separated
    local unit=$1 line word
    shift
    local -A env=()
    local words=()
    while IFS= read -r line; do env[${line%%=*}]=${line#*=}; done < <(sed -n 's/^Environment=//p' "$unit")
    for line in "$@"; do env[${line%%=*}]=${line#*=}; done
    set -f
    for word in $(sed -n 's/^ExecStart=//p' "$unit"); do
        if [[ $word =~ ^\$\{([A-Z_]+)\}$ ]]; then words+=("${env[${BASH_REMATCH[1]}]}")  # one word
        elif [[ $word =~ ^\$([A-Z_]+)$ ]]; then words+=(${env[${BASH_REMATCH[1]}]})     # split at spaces
        else words+=("$word"); fi
    done
    set +f
    printf '%s\0' "${words[@]}"
}
install_to "$prefix" --component verify
mkdir "$work/state"
settings=("BOARD_DB=$work/state/board.sqlite" "BOARD_LISTEN=127.0.0.1:0" "BOARD_METRICS=127.0.0.1:0")
mapfile -d '' server < <(unit_command "$units/citadelskyguard-board.service" "${settings[@]}")
"${server[@]}" >"$work/serve.out" 2>"$work/serve.log" &
server_pid=$!
for _ in $(seq 1 200); do grep -q "listening on" "$work/serve.out" && break; kill -0 "$server_pid" 2>/dev/null || break; sleep 0.05; done
url=$(grep -o "http://127\.0\.0\.1:[0-9]*/" "$work/serve.out" | head -n 1) ||
    fail "the server's unit command did not start: ${server[*]}: $(cat "$work/serve.log")"
health=$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=30).read().decode())' "${url}healthz") ||
    fail "no /healthz from ${server[*]}"
[ "$health" = '{"ok":true}' ] || fail "/healthz: $health"
kill "$server_pid"
wait "$server_pid" || fail "the server's unit command ended with $? on SIGTERM"
mapfile -d '' worker < <(unit_command "$units/citadelskyguard-verifier@.service" "${settings[@]}")
"${worker[@]}" >"$work/worker.out" 2>"$work/worker.log" &
worker_pid=$!
sleep 1
kill -0 "$worker_pid" 2>/dev/null || fail "the worker's unit command ended: ${worker[*]}: $(cat "$work/worker.log")"
kill "$worker_pid"
wait "$worker_pid" || fail "the worker's unit command ended with $? on SIGTERM"

# The site, as an operator puts it in: its certificate paths replaced by a certificate of the
# test's own, inside an http block as nginx.conf includes sites.
site="$prefix/share/citadelskyguard-board/nginx/citadelskyguard-board.conf"
grep -qF "include $prefix/share/citadelskyguard-board/nginx/citadelskyguard-board-locations.conf;" "$site" ||
    fail "the site does not include the installed locations"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=board.example.org \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 || fail "openssl could not make a certificate"
sed -e "s|^\( *ssl_certificate \).*;|\1$work/cert.pem;|" -e "s|^\( *ssl_certificate_key \).*;|\1$work/key.pem;|" \
    "$site" >"$work/site.conf"
cat >"$work/nginx.conf" <<CONF
pid $work/nginx.pid;
events {}
http {
    include /etc/nginx/mime.types;
    include $work/site.conf;
}
CONF
out=$(nginx -t -p "$work" -c "$work/nginx.conf" -e "$work/error.log" 2>&1) || fail "nginx -t: $out"
grep -q "test is successful" <<<"$out" || fail "nginx -t: $out"
for text in "client_max_body_size 3m;" "limit_req zone=citadelskyguard_board" "limit_req_status 429;" \
            "proxy_set_header X-Forwarded-For \$remote_addr;"; do
    grep -qF "$text" "$prefix/share/citadelskyguard-board/nginx/citadelskyguard-board-locations.conf" ||
        fail "the locations lack $text"
done
echo "PASS"
