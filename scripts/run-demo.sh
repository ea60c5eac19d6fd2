#!/usr/bin/env bash
# Serves the demo site and starts the program against it on the current display.
# Without a display it says so, and shows the headless way.
set -euo pipefail
program=$1
port=$2
here=$(cd "$(dirname "$0")/.." && pwd)

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display: run this from a desktop session, or headless with"
    echo "  scripts/xsession.sh scripts/screenshot-demo.sh $program $port launcher.png"
    exit 1
fi

# As root the program runs only with the engine's sandbox turned off, as Qt's switch says.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1
"$here/demo/serve.py" --port "$port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
"$program"
