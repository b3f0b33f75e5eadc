#!/usr/bin/env bash
# Installs what this Debian machine lacks, then configures and builds the project in ./build.
# Safe to run again: it only installs what is missing.
#
#   bash scripts/setup.sh play   what building and running the game needs; builds the game only
#   bash scripts/setup.sh web    the game and its browser version (./build-web/site, emscripten)
#   bash scripts/setup.sh board  what building the board server needs; builds the board and the verifier
#   bash scripts/setup.sh test   everything the tests need as well; builds everything (the default),
#                                the browser version and the browser tests' npm packages included
#
# To add a mode: give it a package list below and a branch in the `case` at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-test}

# Building and running the game: compiler and build tools, SDL2, what the picture generator uses,
# and the HTTP client the game reaches a high-score board with.
play_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libstb-dev
  libfreetype-dev fonts-dejavu-core
  libcurl4-openssl-dev zlib1g-dev nlohmann-json3-dev
)

# The browser version: Debian's emscripten (its own build of the C and C++ libraries included).
web_packages=(emscripten)

# The board server (board/): its HTTP server, JSON and the SQLite and PostgreSQL client libraries.
board_packages=(
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libpq-dev
  zlib1g-dev libbrotli-dev
)

# Everything else the test command uses: unit tests and benchmarks, the virtual X server with a
# window manager (and X11/XFixes for the live tests' pointer helper), the package tools that check the install layout and the Debian package, the code formatter, and the
# browser for the browser tests (driven by the npm package in tests/web/package.json).
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb xauth xdotool x11-utils
  openbox libx11-dev libxfixes-dev
  chromium
  brotli
  desktop-file-utils appstream lintian man-db groff-base dpkg-dev fakeroot file
  # clang with its sanitizer and libFuzzer run-times, for the sanitizer build (scripts/test.sh)
  clang-14 libclang-rt-14-dev
  # uninitialised reads in a verified replay; the verifier built for arm64 and run under qemu; the
  # tests' JSON and report checks
  valgrind g++-aarch64-linux-gnu qemu-user python3
)

# The board server's tests: a real PostgreSQL server and nginx (each test starts its own, on a
# socket or port of its own, never the system services these packages set up), and the checkers
# of its install layout (systemd-analyze for the units, openssl for the site's test certificate);
# the names of the units' dynamic users for the system that runs the installed package.
board_test_packages=(postgresql nginx systemd openssl libnss-systemd)

# Installs those of the named Debian packages that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  local apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# Node.js and npm: the machine's own when it has them (they need not come from Debian), else Debian's.
install_node() {
  command -v node >/dev/null || install_missing nodejs
  command -v npm >/dev/null || install_missing npm
}

build_type=${BUILD_TYPE:-RelWithDebInfo}

# Builds the browser version in ./build-web (site/ holds the page), on the pictures and sounds the
# native build in ./build packed. Debian's emcc finds its JavaScript modules only through NODE_PATH.
build_web() {
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DCSG_HARDEN=OFF \
    -DCSG_RESOURCE_BLOB="$PWD/build/res/resources.blob" >/dev/null
  cmake --build build-web
}

# The browser tests' npm packages, exactly as locked (playwright-core uses the Debian chromium;
# nothing downloads a browser).
install_web_test_packages() {
  if [ ! -d tests/web/node_modules/playwright-core ] ||
     [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# Configures ./build (with the extra cache settings given) and builds the targets given, or all.
configure_and_build() {
  local settings=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do settings+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${settings[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build build --target "${targets[@]}"
  else
    cmake --build build
  fi
}

case "$mode" in
  play)
    install_missing "${play_packages[@]}"
    # A new build folder leaves the tests and benchmarks out; one the test command made keeps them.
    # The verifier (installed with the game), the manual pages and the documents too, so that
    # `cmake --install` works right after.
    settings=()
    [ -f build/CMakeCache.txt ] || settings=(-DCSG_BUILD_TESTS=OFF -DCSG_BUILD_BENCH=OFF -DCSG_BUILD_BOARD=OFF)
    configure_and_build "${settings[@]}" -- citadelskyguard citadelskyguard-verify dist_docs
    ;;
  web)
    install_missing "${play_packages[@]}" "${web_packages[@]}"
    install_node
    settings=()
    [ -f build/CMakeCache.txt ] || settings=(-DCSG_BUILD_TESTS=OFF -DCSG_BUILD_BENCH=OFF -DCSG_BUILD_BOARD=OFF)
    configure_and_build "${settings[@]}" -- citadelskyguard
    build_web
    ;;
  board)
    install_missing "${play_packages[@]}" "${board_packages[@]}"
    settings=()
    [ -f build/CMakeCache.txt ] || settings=(-DCSG_BUILD_TESTS=OFF -DCSG_BUILD_BENCH=OFF)
    configure_and_build "${settings[@]}" -- citadelskyguard-board citadelskyguard-verify
    ;;
  test)
    install_missing "${play_packages[@]}" "${web_packages[@]}" "${board_packages[@]}" "${test_packages[@]}" \
      "${board_test_packages[@]}"
    install_node
    configure_and_build -DCSG_BUILD_TESTS=ON -DCSG_BUILD_BENCH=ON -DCSG_BUILD_BOARD=ON
    build_web
    install_web_test_packages
    ;;
  *)
    echo "usage: bash scripts/setup.sh [play|web|board|test]" >&2
    exit 2
    ;;
esac
