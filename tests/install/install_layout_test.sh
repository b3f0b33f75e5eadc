#!/usr/bin/env bash
# `cmake --install BUILD --prefix P` into a temporary folder: every file where the freedesktop and
# Debian conventions put it, the game running from another directory, the desktop entry, the
# AppStream metadata and the manual page passing their checkers, and the desktop entry's command
# keeping the high scores in the user's data folder.
set -euo pipefail

source "$(dirname "$0")/install_test_start.sh" "$@"
need_tools desktop-file-validate appstreamcli man file

prefix="$work/prefix"
install_to "$prefix"

# Exactly these files.
expected="bin/citadelskyguard-verify
games/citadelskyguard
share/applications/citadelskyguard.desktop
share/doc/citadelskyguard/changelog.gz
share/doc/citadelskyguard/copyright
share/doc/citadelskyguard-verify/changelog.gz
share/doc/citadelskyguard-verify/copyright
share/man/man1/citadelskyguard-verify.1.gz"
for size in 16 32 48 64 128 256; do
    expected+="
share/icons/hicolor/${size}x${size}/apps/citadelskyguard.png"
done
expected+="
share/man/man6/citadelskyguard.6.gz
share/metainfo/org.example.Citadelskyguard.metainfo.xml"
# With the board server built, its files too (tests/board/board_install_test.sh checks them).
if [ -x "$build/citadelskyguard-board" ]; then
    expected+="
$board_files"
fi
same_files "$prefix" "$expected"

# Icons: square PNGs of their folder's size, with transparency for the rounded corners.
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/citadelskyguard.png"
    file "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" || fail "$(file "$icon")"
done

# The game runs from any directory, and says its version.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
[ "$("$prefix/games/citadelskyguard" --version)" = "citadelskyguard $version" ] || fail "--version"
"$prefix/games/citadelskyguard" --headless --frame-ms 10 --frames 30 || fail "the installed game exited with $?"
[ -s HiScores.dat ] || fail "run from a shell, the table is not in the current directory"

# The desktop entry.
entry="$prefix/share/applications/citadelskyguard.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate"
for line in "Type=Application" "Name=Citadelskyguard" "Icon=citadelskyguard" "Terminal=false" \
            "Categories=Game;ArcadeGame;" "Exec=$prefix/games/citadelskyguard --user-data"; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks $line"
done
grep -q '^Comment=.' "$entry" || fail "the desktop entry has no Comment"

# Started as the desktop starts it (the home folder as current directory, no XDG_DATA_HOME), the
# table goes to ~/.local/share/citadelskyguard/.
home="$work/home"
mkdir -p "$home"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
(cd "$home" && env -u XDG_DATA_HOME HOME="$home" $exec_line --headless --frame-ms 10 --frames 30) ||
    fail "the desktop entry's command failed"
[ -s "$home/.local/share/citadelskyguard/HiScores.dat" ] || fail "no table in the user's data folder"
[ ! -e "$home/HiScores.dat" ] || fail "the desktop entry's command wrote the table in the home folder"

# AppStream metadata.
metainfo="$prefix/share/metainfo/org.example.Citadelskyguard.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
for text in "<id>org.example.Citadelskyguard</id>" "<metadata_license>CC0-1.0</metadata_license>" \
            "<project_license>MIT</project_license>" "<release version=\"$version\"" \
            '<launchable type="desktop-id">citadelskyguard.desktop</launchable>' "<content_rating"; do
    grep -qF "$text" "$metainfo" || fail "the metadata lacks $text"
done

# The manual pages: clean for man, and naming every option of their program's --help.
for program_page in games/citadelskyguard:man6/citadelskyguard.6 bin/citadelskyguard-verify:man1/citadelskyguard-verify.1; do
    program="$prefix/${program_page%%:*}"
    page="$prefix/share/man/${program_page#*:}.gz"
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns: $warnings"
    source=$(gzip -dc "$page" | sed 's/\\-/-/g')
    for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -qF -- "$option" <<<"$source" || fail "the manual page of $program does not name $option"
    done
    for text in "EXIT STATUS" "$(basename "$program") $version"; do
        grep -qF -- "$text" <<<"$source" || fail "the manual page of $program does not name $text"
    done
done
for text in "HiScores.dat" "XDG_DATA_HOME"; do
    grep -qF -- "$text" <<<"$(gzip -dc "$prefix/share/man/man6/citadelskyguard.6.gz")" ||
        fail "the manual page does not name $text"
done

# The verifier runs from the prefix and reports a stored demo.
[ "$("$prefix/bin/citadelskyguard-verify" --version)" = "citadelskyguard-verify $version rules 1" ] ||
    fail "citadelskyguard-verify --version"
"$prefix/bin/citadelskyguard-verify" "$source_dir/tests/demos/one_player.dem" | grep -q '"trace_sha256":"[0-9a-f]\{64\}"' ||
    fail "the installed verifier gave no report"
grep -qF "Copyright: 2026 The Citadelskyguard developers" "$prefix/share/doc/citadelskyguard/copyright" ||
    fail "copyright"
echo "PASS"
