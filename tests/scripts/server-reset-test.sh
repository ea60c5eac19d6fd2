#!/usr/bin/env bash
# A session's X server keeps its state when its last client leaves. A server that resets then
# also drops every connection still being set up: at the session's start that was now and then
# the window manager's, as the script's first probe ended, and the session went on without one.
# Here the session has no window manager (a stand-in that ends at once) and no tray, so a
# property that one client sets on the root window and leaves with is seen by the next client
# only if the server did not reset in between.
set -uo pipefail
xsession=$(cd "$(dirname "$0")/../.." && pwd)/scripts/xsession.sh
base=${1:-950}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\nexit 1\n' >"$work/openbox"
chmod +x "$work/openbox"

seen=$(env -u KORVALIN_XSESSION_BUS PATH="$work:$PATH" KORVALIN_TRAY=none \
    KORVALIN_DISPLAY_BASE="$base" "$xsession" sh -c '
        xprop -root -f KORVALIN_PROBE 8s -set KORVALIN_PROBE kept || exit 1
        xprop -root KORVALIN_PROBE' 2>"$work/session.log")
status=$?
echo "after the client that set it left: ${seen:-nothing}"
if [[ $status -ne 0 || $seen != 'KORVALIN_PROBE(STRING) = "kept"' ]]; then
    echo "FAILED: the root window's property is gone (exit $status): the server reset"
    cat "$work/session.log"
    exit 1
fi
echo ok
