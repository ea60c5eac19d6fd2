#!/usr/bin/env bash
# Runs every benchmark program of a folder, one after the other, inside a private X session
# (scripts/xsession.sh). As root it first moves into a network namespace of its own with just
# the loopback device, so that the fixed ports the program and the demo site use (3581 and up,
# 18631) are the benchmarks' alone, whatever else runs on the machine, and the benchmarks
# disturb nothing there either. Otherwise those ports must be free.
# Usage: bench/run.sh BENCHMARK_FOLDER
set -euo pipefail
folder=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)

if [[ -z "${KORVALIN_BENCH_NETWORK:-}" ]]; then
    if [[ $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare --net true 2>/dev/null; then
        export KORVALIN_BENCH_NETWORK=private
        exec unshare --net -- "$0" "$@"
    fi
    export KORVALIN_BENCH_NETWORK=shared
    echo "(benchmarks share the machine's network: 127.0.0.1 ports 3581 and 18631 must be free)"
fi

run() {
    "$here/scripts/xsession.sh" bash -c '
        for b in "$1"/*; do
            if [ -f "$b" ] && [ -x "$b" ]; then echo "== $(basename "$b")"; "$b" || exit 1; fi
        done' bench "$folder"
}
if [[ "$KORVALIN_BENCH_NETWORK" == shared ]]; then
    run
    exit
fi

ip link set lo up
status=0
run || status=$?
# Whatever a benchmark that broke off left running lives in this namespace, which holds nothing
# else: end it.
namespace=$(readlink /proc/$$/ns/net)
for process in /proc/[0-9]*; do
    pid=${process#/proc/}
    if [[ $pid != "$$" && $(readlink "$process/ns/net" 2>/dev/null) == "$namespace" ]]; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
done
exit $status
