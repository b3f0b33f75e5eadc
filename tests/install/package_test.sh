#!/usr/bin/env bash
# The Debian package made with CPack from BUILD: its name, fields and dependencies, unpacked with
# dpkg-deb -x into a temporary folder (never installed), the unpacked game run, its desktop entry
# and metadata checked, and lintian reporting no error (its warnings are printed).
set -euo pipefail

source "$(dirname "$0")/install_test_start.sh" "$@"
need_tools cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt"; fail "cpack failed"; }
deb="$work/out/citadelskyguard_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"

# The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = citadelskyguard ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" == "The Citadelskyguard developers <"*"@"*"example.org>" ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
# Worked out from the executable: the C library and SDL2 at least.
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0; do
    grep -q "\b$library (>=" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# The listed contents follow the install layout under /usr.
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/games/citadelskyguard ./usr/share/applications/citadelskyguard.desktop \
            ./usr/share/metainfo/org.example.Citadelskyguard.metainfo.xml \
            ./usr/share/icons/hicolor/16x16/apps/citadelskyguard.png \
            ./usr/share/icons/hicolor/256x256/apps/citadelskyguard.png \
            ./usr/share/man/man6/citadelskyguard.6.gz ./usr/share/doc/citadelskyguard/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

# Unpacked, never installed: the game runs and its files pass their checkers.
root="$work/root"
dpkg-deb -x "$deb" "$root"
mkdir -p "$work/run"
(cd "$work/run" && "$root/usr/games/citadelskyguard" --headless --frame-ms 10 --frames 30) ||
    fail "the unpacked game exited with $?"
entry="$root/usr/share/applications/citadelskyguard.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qxF "Exec=/usr/games/citadelskyguard --user-data" "$entry" || fail "Exec: $(grep ^Exec "$entry")"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.Citadelskyguard.metainfo.xml" ||
    fail "appstreamcli validate"

# Lintian: no error; warnings and notes are shown.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
grep -v "root privileges" "$work/lintian.txt" || true
! grep -q "^E: " "$work/lintian.txt" || fail "lintian reports errors"
# The board server's package, when it is built: its own name, section and dependencies (the
# PostgreSQL and SQLite client libraries worked out from the program), its units and site.
if [ -x "$build/citadelskyguard-board" ]; then
    board_deb="$work/out/citadelskyguard-board_${version}_$(dpkg --print-architecture).deb"
    [ -f "$board_deb" ] || fail "no $(basename "$board_deb"): $(ls "$work/out")"
    [ "$(dpkg-deb --field "$board_deb" Package)" = citadelskyguard-board ] || fail "board Package"
    [ "$(dpkg-deb --field "$board_deb" Section)" = net ] || fail "board Section"
    board_depends=$(dpkg-deb --field "$board_deb" Depends)
    for library in libc6 libpq5 libsqlite3-0; do
        grep -q "\b$library (>=" <<<"$board_depends" || fail "the board's Depends lacks $library: $board_depends"
    done
    board_contents=$(dpkg-deb --contents "$board_deb")
    for path in ./usr/bin/citadelskyguard-board ./usr/lib/systemd/system/citadelskyguard-board.service \
                ./usr/lib/systemd/system/citadelskyguard-verifier@.service \
                ./usr/share/citadelskyguard-board/nginx/citadelskyguard-board.conf \
                ./usr/share/doc/citadelskyguard-board/copyright; do
        grep -q " $path\$" <<<"$board_contents" || fail "the board's package lacks $path"
    done
    ! grep -q " ./usr/games/" <<<"$board_contents" || fail "the board's package holds the game"
    ! grep -q "citadelskyguard-board" <<<"$contents" || fail "the game's package holds the board"
    lintian --tag-display-limit 0 "$board_deb" >"$work/lintian-board.txt" 2>&1 || true
    grep -v "root privileges" "$work/lintian-board.txt" || true
    ! grep -q "^E: " "$work/lintian-board.txt" || fail "lintian reports errors in the board's package"
fi
echo "PASS"
