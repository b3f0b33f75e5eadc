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

# The verifier's package: the program, its manual page and documents, no display or sound library
# among its dependencies; unpacked, it reports a stored demo.
verify_deb="$work/out/citadelskyguard-verify_${version}_$(dpkg --print-architecture).deb"
[ -f "$verify_deb" ] || fail "no $(basename "$verify_deb"): $(ls "$work/out")"
[ "$(dpkg-deb --field "$verify_deb" Package)" = citadelskyguard-verify ] || fail "the verifier's Package"
verify_depends=$(dpkg-deb --field "$verify_deb" Depends)
grep -q "\blibc6 (>=" <<<"$verify_depends" || fail "the verifier's Depends lacks libc6: $verify_depends"
! grep -Eqi "sdl|libx|pulse|asound|libgl" <<<"$verify_depends" || fail "the verifier depends on $verify_depends"
contents=$(dpkg-deb --contents "$verify_deb")
for path in ./usr/bin/citadelskyguard-verify ./usr/share/man/man1/citadelskyguard-verify.1.gz \
            ./usr/share/doc/citadelskyguard-verify/copyright ./usr/share/doc/citadelskyguard-verify/changelog.gz; do
    grep -q " $path\$" <<<"$contents" || fail "the verifier's package lacks $path"
done
verify_root="$work/verify_root"
dpkg-deb -x "$verify_deb" "$verify_root"
"$verify_root/usr/bin/citadelskyguard-verify" "$source_dir/tests/demos/bomber.dem" >"$work/report.json" ||
    fail "the unpacked verifier exited with $?"
grep -q '"abandoned":true' "$work/report.json" || fail "the unpacked verifier's report: $(cat "$work/report.json")"

# The board server's package, when it is built: its own name, section and dependencies (the
# PostgreSQL and SQLite client libraries worked out from the program, and the verifier), its
# units and site.
packages=("$deb" "$verify_deb")
if [ -x "$build/citadelskyguard-board" ]; then
    board_deb="$work/out/citadelskyguard-board_${version}_$(dpkg --print-architecture).deb"
    [ -f "$board_deb" ] || fail "no $(basename "$board_deb"): $(ls "$work/out")"
    [ "$(dpkg-deb --field "$board_deb" Package)" = citadelskyguard-board ] || fail "the board's Package"
    [ "$(dpkg-deb --field "$board_deb" Section)" = net ] || fail "the board's Section"
    board_depends=$(dpkg-deb --field "$board_deb" Depends)
    for library in libc6 libpq5 libsqlite3-0; do
        grep -q "\b$library (>=" <<<"$board_depends" || fail "the board's Depends lacks $library: $board_depends"
    done
    grep -qF "citadelskyguard-verify (= $version)" <<<"$board_depends" ||
        fail "the board's Depends lacks the verifier: $board_depends"
    board_contents=$(dpkg-deb --contents "$board_deb")
    for path in ./usr/bin/citadelskyguard-board ./usr/lib/systemd/system/citadelskyguard-board.service \
                ./usr/lib/systemd/system/citadelskyguard-verifier@.service \
                ./usr/share/citadelskyguard-board/nginx/citadelskyguard-board.conf \
                ./usr/share/doc/citadelskyguard-board/copyright; do
        grep -q " $path\$" <<<"$board_contents" || fail "the board's package lacks $path"
    done
    ! grep -q " ./usr/games/\| ./usr/bin/citadelskyguard-verify" <<<"$board_contents" ||
        fail "the board's package holds the game or the verifier"
    ! dpkg-deb --contents "$deb" | grep -q "citadelskyguard-board" || fail "the game's package holds the board"
    packages+=("$board_deb")
fi

# Lintian on each: no error; warnings and notes are shown.
for package in "${packages[@]}"; do
    lintian --tag-display-limit 0 "$package" >"$work/lintian.txt" 2>&1 || true
    grep -v "root privileges" "$work/lintian.txt" || true
    ! grep -q "^E: " "$work/lintian.txt" || fail "lintian reports errors for $(basename "$package")"
done
echo "PASS"
