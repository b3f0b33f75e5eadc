#!/usr/bin/env bash
# Installs what this Debian machine lacks, then configures and builds the project in ./build.
# Safe to run again: it only installs what is missing.
#
#   bash scripts/setup.sh play   what building and running the game needs; builds the game only
#   bash scripts/setup.sh test   everything the tests need as well; builds everything (the default)
#
# To add a mode: give it a package list below and a branch in the `case` at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-test}

# Building and running the game: compiler and build tools, SDL2, and what the picture generator uses.
play_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libstb-dev
  libfreetype-dev fonts-dejavu-core
)

# Everything else the test command uses: unit tests and benchmarks, the virtual X server, the
# package tools that check the install layout and the Debian package, the code formatter, and clang
# with its sanitizer and libFuzzer run-times for the sanitizer build.
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb xauth xdotool x11-utils
  desktop-file-utils appstream lintian man-db groff-base dpkg-dev fakeroot file
  clang-14 libclang-rt-14-dev
)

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

build_type=${BUILD_TYPE:-RelWithDebInfo}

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
    settings=()
    [ -f build/CMakeCache.txt ] || settings=(-DCSG_BUILD_TESTS=OFF -DCSG_BUILD_BENCH=OFF)
    configure_and_build "${settings[@]}" -- citadelskyguard
    ;;
  test)
    install_missing "${play_packages[@]}" "${test_packages[@]}"
    configure_and_build -DCSG_BUILD_TESTS=ON -DCSG_BUILD_BENCH=ON
    ;;
  *)
    echo "usage: bash scripts/setup.sh [play|test]" >&2
    exit 2
    ;;
esac
