#!/usr/bin/env bash
# Runs every benchmark program of a folder, one after the other, inside a private X session
# (scripts/xsession.sh) and, as root, a network namespace of its own
# (scripts/private-network.sh), so that the fixed ports are the benchmarks' alone.
# Usage: bench/run.sh BENCHMARK_FOLDER
set -euo pipefail
folder=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)

exec "$here/scripts/private-network.sh" "$here/scripts/xsession.sh" bash -c '
    for b in "$1"/*; do
        if [ -f "$b" ] && [ -x "$b" ]; then echo "== $(basename "$b")"; "$b" || exit 1; fi
    done' bench "$folder"
