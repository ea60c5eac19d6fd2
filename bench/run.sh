#!/usr/bin/env bash
# Runs every benchmark program of a folder, one after the other, inside a private X session
# (scripts/xsession.sh) and, as root, a network namespace of its own
# (scripts/private-network.sh), so that the fixed ports are the benchmarks' alone. Every one
# runs even when one before it failed or missed a target; the exit status is then 1.
# Usage: bench/run.sh BENCHMARK_FOLDER
set -euo pipefail
folder=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)

exec "$here/scripts/private-network.sh" "$here/scripts/xsession.sh" bash -c '
    failed=()
    for b in "$1"/*; do
        if [ -f "$b" ] && [ -x "$b" ]; then
            echo "== $(basename "$b")"
            "$b" || failed+=("$(basename "$b")")
        fi
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "== failed or missed a target: ${failed[*]}"
        exit 1
    fi' bench "$folder"
