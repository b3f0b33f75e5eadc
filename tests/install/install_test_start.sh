# Sourced first by the install tests with their arguments BUILD_DIR VERSION: sets `build` (made
# absolute), `version`, `source_dir` (the source tree), `work` (a temporary folder removed on exit)
# and `board_files`, and defines need_tools, install_to, same_files (and fail, from
# tests/support/fail.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../support/fail.sh"
build=$(realpath "${1:?usage: $(basename "$0") BUILD_DIR VERSION}")
version=${2:?usage: $(basename "$0") BUILD_DIR VERSION}
source_dir=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
work=$(mktemp -d "/tmp/csg_$(basename "$0" _test.sh)_XXXXXX")
trap 'rm -rf "$work"' EXIT
# Fails unless every named program is installed.
need_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (bash scripts/setup.sh test installs it)"
    done
}
# Fails unless the files and links under PREFIX are exactly EXPECTED (paths below PREFIX, one a line).
same_files() {
    local actual
    actual=$(cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    [ "$actual" = "$(printf '%s\n' "$2" | LC_ALL=C sort)" ] ||
        fail "installed files differ:$(diff <(printf '%s\n' "$2" | LC_ALL=C sort) <(printf '%s\n' "$actual"))"
}
# `cmake --install BUILD --prefix PREFIX` with any further options given; fails showing its output.
install_to() {
    local prefix=$1
    shift
    cmake --install "$build" --prefix "$prefix" "$@" >"$work/install.txt" 2>&1 ||
        { cat "$work/install.txt"; fail "cmake --install $* failed"; }
}
# What the board server's component installs, below the prefix (one a line).
board_files="bin/citadelskyguard-board
lib/systemd/system/citadelskyguard-board.service
lib/systemd/system/citadelskyguard-verifier@.service
share/citadelskyguard-board/citadelskyguard-board.default
share/citadelskyguard-board/nginx/citadelskyguard-board-locations.conf
share/citadelskyguard-board/nginx/citadelskyguard-board.conf
share/doc/citadelskyguard-board/changelog.gz
share/doc/citadelskyguard-board/copyright"
