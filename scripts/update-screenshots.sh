#!/usr/bin/env bash
# Copies the journey test's pictures of the launcher, the game window, the balloon and the
# close-tip bubble into docs/screenshots/, where README.md shows them.
# Run the journey first, from the build tree:  ../scripts/xsession.sh ctest -R PlayersDay
# Usage: scripts/update-screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
names=(launcher game-window balloon close-tip)

# All four or none, so that the README never mixes pictures of two runs.
for name in "${names[@]}"; do
    if [[ ! -f "$build/journey/$name.png" ]]; then
        echo "no $build/journey/$name.png: run the journey test to its end first" >&2
        exit 1
    fi
done
mkdir -p "$here/docs/screenshots"
for name in "${names[@]}"; do
    cp "$build/journey/$name.png" "$here/docs/screenshots/$name.png"
    echo "docs/screenshots/$name.png"
done
