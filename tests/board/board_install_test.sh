#!/usr/bin/env bash
# `cmake --install BUILD --component board --prefix P` into a temporary folder: exactly the board's
# files, its systemd units naming the installed program and passing `systemd-analyze verify`, with
# the sandbox the workers need, and its nginx site (with the operator's certificate, made here)
# accepted by `nginx -t`.
set -euo pipefail

source "$(dirname "$0")/../install/install_test_start.sh" "$@"
need_tools systemd-analyze nginx openssl

prefix="$work/prefix"
cmake --install "$build" --component board --prefix "$prefix" >"$work/install.txt" ||
    { cat "$work/install.txt"; fail "install failed"; }

expected="bin/citadelskyguard-board
lib/systemd/system/citadelskyguard-board.service
lib/systemd/system/citadelskyguard-verifier@.service
share/citadelskyguard-board/citadelskyguard-board.default
share/citadelskyguard-board/nginx/citadelskyguard-board-locations.conf
share/citadelskyguard-board/nginx/citadelskyguard-board.conf
share/doc/citadelskyguard-board/changelog.gz
share/doc/citadelskyguard-board/copyright"
same_files "$prefix" "$expected"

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
