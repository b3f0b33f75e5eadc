# Sourced by the test scripts. `fail MESSAGE` prints "FAIL: MESSAGE", then what the script's own
# `fail_details` shows when it defines one (tests/support/xvfb.sh defines one for the game's runs),
# and exits 1.
fail() {
    echo "FAIL: $*"
    if declare -F fail_details >/dev/null; then fail_details; fi
    exit 1
}
