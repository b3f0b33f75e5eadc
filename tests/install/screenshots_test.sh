#!/usr/bin/env bash
# The README's screenshot command still makes its four pictures: the scripted game reaches the third
# level, a bonus city and the high-score table. Writes into a temporary folder, never into docs/.
set -euo pipefail
source_dir=$(realpath "${1:?usage: screenshots_test.sh SOURCE_DIR GAME}")
game=$(realpath "${2:?usage: screenshots_test.sh SOURCE_DIR GAME}")
work=$(mktemp -d /tmp/csg_shots_test_XXXXXX)
trap 'rm -rf "$work"' EXIT
CSG_GAME="$game" bash "$source_dir/scripts/screenshots.sh" "$work/docs"
for name in logo play tally hiscores; do
    file "$work/docs/$name.png" | grep -q "PNG image data, 640 x 480" || { echo "FAIL: $(file "$work/docs/$name.png")"; exit 1; }
done
echo "PASS"
