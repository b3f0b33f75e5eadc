#!/usr/bin/env bash
# citadelskyguard-verify built for arm64 with Debian's cross compiler and run under qemu-user: on
# the stored demos and on a recorded challenge its reports (trace digests included) and traces are
# the x86-64 verifier's, byte for byte. Skipped (77), with a line saying why, where the cross tools
# are not installed (bash scripts/setup.sh test installs them).
#   arm64_verify_test.sh SOURCE_DIR BUILD_DIR   (BUILD_DIR: the native build, which the arm64 one
#                                                takes its resources from; the arm64 build goes in
#                                                BUILD_DIR/arm64)
set -u
source=$(realpath "${1:?usage: arm64_verify_test.sh SOURCE_DIR BUILD_DIR}")
build=$(realpath "${2:?}")
source "$source/tests/support/fail.sh"
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
    command -v $tool >/dev/null || { echo "skipped: no $tool (bash scripts/setup.sh test installs it)"; exit 77; }
done
[ -d /usr/aarch64-linux-gnu/lib ] || { echo "skipped: no arm64 C library in /usr/aarch64-linux-gnu"; exit 77; }

arm=$build/arm64
cmake -S "$source" -B "$arm" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$source/tests/cross/aarch64-linux-gnu.cmake" -DCSG_VERIFIER_ONLY=ON \
    -DCSG_RESOURCE_BLOB="$build/res/resources.blob" -DCSG_ICON_DIR="$build/icons" >/dev/null ||
    fail "the arm64 configuration failed"
cmake --build "$arm" --target citadelskyguard-verify >"$arm/build.txt" 2>&1 || { tail -20 "$arm/build.txt"; fail "the arm64 build failed"; }
file "$arm/citadelskyguard-verify" | grep -q "ARM aarch64" || fail "not an arm64 program: $(file "$arm/citadelskyguard-verify")"

work=$(mktemp -d /tmp/csg_arm64_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# A challenge recorded natively at an uneven frame time, beside the stored demos.
python3 "$source/tests/verify/sessions.py" challenge_a >input.txt
"$build/citadelskyguard" --headless --data-dir . --challenge arm-1 --frame-ms 16.7 --seed 3 --input input.txt \
    --frames 9000 --record challenge.dem >out.txt 2>&1 || fail "the challenge's run exited with $?"
for demo in "$source"/tests/demos/*.dem challenge.dem; do
    name=$(basename "$demo" .dem)
    "$build/citadelskyguard-verify" "$demo" --trace "x86_$name.jsonl" >"x86_$name.json" 2>/dev/null ||
        fail "the x86-64 verifier exited with $? on $name"
    qemu-aarch64 -L /usr/aarch64-linux-gnu "$arm/citadelskyguard-verify" "$demo" --trace "arm_$name.jsonl" \
        >"arm_$name.json" 2>/dev/null || fail "the arm64 verifier exited with $? on $name"
    cmp -s "x86_$name.json" "arm_$name.json" || fail "$name: the reports differ: $(diff "x86_$name.json" "arm_$name.json")"
    cmp -s "x86_$name.jsonl" "arm_$name.jsonl" || fail "$name: the traces differ: $(diff "x86_$name.jsonl" "arm_$name.jsonl" | head -4)"
    echo "$name: $(grep -o '"trace_sha256":"[0-9a-f]*"' "arm_$name.json")"
done
echo "ok: the arm64 verifier gives the x86-64 reports"
