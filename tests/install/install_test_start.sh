# Sourced first by the install tests with their arguments BUILD_DIR VERSION: sets `build` (made
# absolute), `version`, `source_dir` (the source tree) and `work` (a temporary folder removed on
# exit), and defines need_tools, same_files (and fail, from tests/support/fail.sh).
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
