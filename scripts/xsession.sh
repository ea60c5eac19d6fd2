#!/usr/bin/env bash
# Runs a command inside a private X session, the way the desktop tests expect a user's desktop:
# Xvfb on a free display, the openbox window manager and a trayer notification area.
# Usage: scripts/xsession.sh COMMAND [ARGS...]; the command's exit code is returned.
set -euo pipefail

# A private session bus that ends with the session, so that nothing the tests start (the engine,
# gio) leaves a bus daemon behind.
if [[ -z "${KORVALIN_XSESSION_BUS:-}" ]]; then
    export KORVALIN_XSESSION_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d /tmp/korvalin-x.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private home too: the browser profile, the desktop shortcut and the desktop icon manager's
# settings that the tests make never touch the real user's.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME/Desktop" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DESKTOP_DIR

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
# trayer now and then comes up before openbox manages it and then reserves no strip; such a
# tray is started again, so that every session has the same work area.
for attempt in 1 2 3; do
    trayer --edge bottom --align right --SetDockType true --SetPartialStrut true \
        --widthtype request --height 28 --tint 0x202020 --transparent false \
        >"$work/trayer.log" 2>&1 &
    tray=$!
    for _ in $(seq 100); do
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q ', 1052' && break 2
        sleep 0.05
    done
    [[ $attempt -eq 3 ]] && break # keep the last tray, strip or not
    kill "$tray" 2>/dev/null || true
    wait "$tray" 2>/dev/null || true
done
pids+=($tray)

export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
set +e
"$@"
status=$?
exit $status
