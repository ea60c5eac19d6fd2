#!/usr/bin/env bash
# Headless look at the program: serves the demo site, starts the program on the current
# (usually Xvfb) display, waits for the launcher and saves a picture of the whole screen.
# Usage: scripts/xsession.sh scripts/screenshot-demo.sh PROGRAM PORT OUT.png [SECONDS]
set -euo pipefail
program=$1
port=$2
out=$3
settle=${4:-4}
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/demo/serve.py" --port "$port" &
server=$!
"$program" &
app=$!
trap 'kill $app $server 2>/dev/null || true' EXIT
for _ in $(seq 200); do
    xdotool search --name '^Korvalin$' >/dev/null 2>&1 && break
    sleep 0.05
done
sleep "$settle"
import -window root "$out"
echo "saved $out"
