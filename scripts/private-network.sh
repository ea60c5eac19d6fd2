#!/usr/bin/env bash
# Runs a command in a network namespace of its own that holds only the loopback device, so that
# the fixed ports the program and the demo site use (3581 and up, 10803 and up, 18631) are the
# command's alone whatever else runs on the machine, and the command disturbs nothing there
# either. Needs root; otherwise, or where namespaces are not allowed, the command runs on the
# machine's network and those ports must be free. Whatever the command left running in its
# namespace is ended when it returns.
# Usage: scripts/private-network.sh COMMAND [ARGS...]; the command's exit code is returned.
set -euo pipefail

if [[ -z "${KORVALIN_NETWORK:-}" ]]; then
    if [[ $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare --net true 2>/dev/null; then
        export KORVALIN_NETWORK=private
        exec unshare --net -- "$0" "$@"
    fi
    export KORVALIN_NETWORK=shared
    echo "(sharing the machine's network: 127.0.0.1 ports 3581, 10803 and 18631 must be free)"
fi
if [[ "$KORVALIN_NETWORK" == shared ]]; then
    exec "$@"
fi

ip link set lo up
status=0
"$@" || status=$?
namespace=$(readlink /proc/$$/ns/net)
for process in /proc/[0-9]*; do
    pid=${process#/proc/}
    if [[ $pid != "$$" && $(readlink "$process/ns/net" 2>/dev/null) == "$namespace" ]]; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
done
exit $status
