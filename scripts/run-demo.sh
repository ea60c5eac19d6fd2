#!/usr/bin/env bash
# Serves the demo site and starts the program against it on the current display, in a network
# of their own as the tests run (scripts/private-network.sh), so that the site's port and the
# program's are theirs alone. Without a display it says so, and shows the headless way.
#
# A private network namespace has a loopback of its own, and with it the abstract unix sockets
# (which X servers and some session buses listen on as well): the display and the session bus
# are reached there only through their socket files. When either cannot be reached from such a
# namespace (no socket file, a display over TCP), the two run on the machine's network instead.
# Either way a taken demo-site port ends the run with one line before the program starts.
# Usage: scripts/run-demo.sh PROGRAM PORT
set -euo pipefail
program=$1
port=$2
here=$(cd "$(dirname "$0")/.." && pwd)

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display: run this from a desktop session, or headless with"
    echo "  scripts/xsession.sh scripts/screenshot-demo.sh $program $port launcher.png"
    exit 1
fi

# Whether the display and the session bus answer from inside a network namespace of its own.
reachable_privately() {
    if [[ -n ${DISPLAY:-} ]]; then
        timeout 10 unshare --net -- xdpyinfo >/dev/null 2>&1 || return 1
    fi
    if [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
        timeout 10 unshare --net -- dbus-send --session --print-reply --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.GetId >/dev/null 2>&1 || return 1
    fi
}

if [[ -z ${KORVALIN_NETWORK:-} ]]; then
    if [[ $(id -u) -eq 0 ]] && unshare --net true 2>/dev/null && ! reachable_privately; then
        echo "(the display or the session bus cannot be reached from a private network)"
        export KORVALIN_NETWORK=shared
    fi
    exec "$here/scripts/private-network.sh" "$0" "$@"
fi

# As root the program runs only with the engine's sandbox turned off, as Qt's switch says.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1
log=$(mktemp)
"$here/demo/serve.py" --port "$port" 2>"$log" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$log"' EXIT
# It names the site once it listens, or ends with the reason it cannot.
for _ in $(seq 200); do
    grep -q '^demo site on' "$log" || ! kill -0 "$server" 2>/dev/null && break
    sleep 0.05
done
if ! grep -q '^demo site on' "$log"; then
    if kill -0 "$server" 2>/dev/null; then
        echo "demo site: not listening on 127.0.0.1:$port after 10 s" >&2
    else
        cat "$log" >&2
    fi
    exit 1
fi
"$program"
