#!/usr/bin/env bash
# Runs a command inside a private X session, the way the desktop tests expect a user's desktop:
# Xvfb on a display of its own, a window manager and a notification area.
# Usage: scripts/xsession.sh COMMAND [ARGS...]; the command's exit code is returned.
# The desktop is chosen by
#   KORVALIN_WM    openbox (the default); fluxbox, a window manager without show-desktop; ukwm,
#                  UKUI's, which marks a window hidden to the tray minimised; or i3, a tiling one;
#   KORVALIN_TRAY  trayer (the default), an XEmbed tray at the bottom right; sni, the
#                  StatusNotifier watcher, host and notification service that KORVALIN_SNI_HOST
#                  names (the tests' own program); or none, no tray at all;
#   KORVALIN_TRAY_EDGE  bottom (the default) or top: the screen edge trayer's strip takes;
#   KORVALIN_SCREEN  the screen's size, WIDTHxHEIGHT: 1920x1080 (the default).
# The X display is the first free one from KORVALIN_DISPLAY_BASE (200 unless set) on, well
# above those a desktop or a remote login takes.
set -euo pipefail
display_base=${KORVALIN_DISPLAY_BASE:-200}
[[ $display_base =~ ^[0-9]+$ ]] || { echo "KORVALIN_DISPLAY_BASE is no number: $display_base" >&2; exit 2; }
wm=${KORVALIN_WM:-openbox}
tray_kind=${KORVALIN_TRAY:-trayer}
tray_edge=${KORVALIN_TRAY_EDGE:-bottom}
screen=${KORVALIN_SCREEN:-1920x1080}
[[ $screen =~ ^[1-9][0-9]{2,4}x[1-9][0-9]{2,4}$ ]] || { echo "bad KORVALIN_SCREEN: $screen" >&2; exit 2; }
case "$tray_edge" in bottom | top) ;; *) echo "unknown KORVALIN_TRAY_EDGE: $tray_edge" >&2; exit 2 ;; esac
case "$wm" in openbox | fluxbox | ukwm | i3) ;; *) echo "unknown KORVALIN_WM: $wm" >&2; exit 2 ;; esac
case "$tray_kind" in trayer | none) ;;
    sni) [[ -x "${KORVALIN_SNI_HOST:-}" ]] || { echo "KORVALIN_SNI_HOST names no program" >&2; exit 2; } ;;
    *) echo "unknown KORVALIN_TRAY: $tray_kind" >&2; exit 2 ;;
esac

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

# The first display of the sessions' own range that no other X server holds. Two sessions that
# start together each end with a display of their own: an X server refuses a number whose socket
# another one holds in the same network namespace, and the session tries the next. (With
# -displayfd Xvfb takes no lock file; sessions in network namespaces of their own can share a
# number, each client reaching its own server through its namespace's abstract socket.)
display=
for number in $(seq "$display_base" $((display_base + 99))); do
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    : >"$work/display"
    # -noreset: by default the server resets when its last client leaves and drops every
    # connection still being set up then; the first probe below ending as the window manager
    # connects would cost the session its window manager ("cannot open the display").
    Xvfb ":$number" -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    # It writes the number once it listens, and ends at once when the number is taken.
    for _ in $(seq 400); do
        [[ -s "$work/display" ]] || ! kill -0 "$xvfb" 2>/dev/null && break
        sleep 0.05
    done
    if [[ -s "$work/display" ]]; then
        pids+=($xvfb)
        display=$number
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
done
[[ -n $display ]] || { echo "Xvfb did not start on :$display_base to :$((display_base + 99)):"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"

# The window manager, started again when it ends before it has taken the screen.
start_wm() {
    if [[ $wm == fluxbox ]]; then
        # Its own toolbar, with a tray of its own, stays hidden: the tray is the session's choice.
        # The style sets no wallpaper, which would only ask for a picture viewer.
        mkdir -p "$HOME/.fluxbox"
        echo 'background: none' >"$HOME/.fluxbox/overlay"
        printf '%s\n' 'session.screen0.toolbar.visible: false' \
            "session.styleOverlay: $HOME/.fluxbox/overlay" >"$HOME/.fluxbox/init"
        fluxbox -rc "$HOME/.fluxbox/init" >"$work/fluxbox.log" 2>&1 &
    elif [[ $wm == ukwm ]]; then
        XDG_SESSION_TYPE=x11 ukwm --replace >"$work/ukwm.log" 2>&1 &
    elif [[ $wm == i3 ]]; then
        # No bar and no first-run wizard: the session's tray is the tray.
        printf '%s\n' 'font pango:monospace 8' >"$work/i3.config"
        i3 -c "$work/i3.config" >"$work/i3.log" 2>&1 &
    else
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
    fi
    wm_pid=$!
}
for attempt in 1 2 3; do
    start_wm
    pids+=($wm_pid)
    # Given 15 s to take the screen: on a busy machine it can take several.
    wm_deadline=$((SECONDS + 15))
    until timeout 2 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        if ! kill -0 "$wm_pid" 2>/dev/null && ((attempt < 3)); then
            echo "xsession.sh: $wm ended before it took the screen; started again:" >&2
            cat "$work/$wm.log" >&2 2>/dev/null || true
            continue 2
        fi
        if ((SECONDS >= wm_deadline)) || ! kill -0 "$wm_pid" 2>/dev/null; then
            echo "xsession.sh: $wm did not take the screen:" >&2
            cat "$work/$wm.log" >&2 2>/dev/null || true
            break 2
        fi
        sleep 0.05
    done
    break
done

# openbox names itself on the root window before it has finished starting, and a window mapped
# in between can stay unmapped for good, never managed (a tray that then reserves no strip). It
# is done once it answers a request: it goes to its second desktop and back when asked.
if [[ $wm == openbox ]] && kill -0 "$wm_pid" 2>/dev/null; then
    ready_deadline=$((SECONDS + 15))
    for desktop in 1 0; do
        until [[ $(timeout 2 xdotool get_desktop 2>/dev/null) == "$desktop" ]]; do
            if ((SECONDS >= ready_deadline)); then
                echo "xsession.sh: openbox did not answer within 15 s" >&2
                break 2
            fi
            timeout 2 xdotool set_desktop "$desktop" 2>/dev/null || true
            sleep 0.05
        done
    done
fi

if [[ $tray_kind == sni ]]; then
    "$KORVALIN_SNI_HOST" >"$work/sni-host.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
            grep -q 'boolean true' && break
        sleep 0.05
    done
fi
# trayer now and then comes up before openbox manages it and then reserves no strip; such a
# tray is started again, so that every session has the same work area. Each tray is given 15 s
# to reserve its strip: on a busy machine the window manager can take several seconds. i3 keeps
# no work area, so its one tray has no strip to wait for.
[[ $tray_kind == trayer ]] && for attempt in 1 2 3; do
    trayer --edge "$tray_edge" --align right --SetDockType true --SetPartialStrut true \
        --widthtype request --height 28 --tint 0x202020 --transparent false \
        >"$work/trayer.log" 2>&1 &
    tray=$!
    [[ $wm == i3 ]] && break
    strip_deadline=$((SECONDS + 15))
    while ((SECONDS < strip_deadline)); do
        timeout 2 xprop -root _NET_WORKAREA 2>/dev/null | grep -q ", $((${screen#*x} - 28))" && break 2
        sleep 0.05
    done
    if [[ $attempt -eq 3 ]]; then
        echo "xsession.sh: trayer reserved no strip; the work area is the whole screen" >&2
        kill -0 "$wm_pid" 2>/dev/null || echo "xsession.sh: $wm has ended" >&2
        cat "$work/trayer.log" "$work/$wm.log" >&2 2>/dev/null || true
        break # keep the last tray
    fi
    kill "$tray" 2>/dev/null || true
    wait "$tray" 2>/dev/null || true
done
[[ $tray_kind == trayer ]] && pids+=($tray)

export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
# The program refuses to run as root with the engine's sandbox on (the engine cannot keep it
# for root); the test and benchmark sessions run as root here, so they turn it off as Qt says.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1
set +e
"$@"
status=$?
exit $status
