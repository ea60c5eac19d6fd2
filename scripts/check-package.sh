#!/usr/bin/env bash
# Checks the Debian package on this machine the way a player gets it: builds it, holds it and its
# AppStream metadata to lintian and appstreamcli (an error or a warning fails), installs it with
# apt-get (which pulls in what it depends on), looks for its files where a desktop expects them,
# starts the installed program from its menu entry in a private X session on a network of its
# own, waits for the launcher's window and its command service, closes the window, and removes
# the package and what its installation pulled in.
# Installs system packages, so it needs root and is not part of `make test`.
# Usage: scripts/check-package.sh [BUILD_DIR]      (default: build)
#        scripts/check-package.sh --lint [BUILD_DIR]   only makes and lints the package, as ctest
#                                                      does; needs no root
set -euo pipefail

# The id is KORVALIN_APP_ID of CMakeLists.txt.
app_id=invalid.korvalin.Korvalin
entry=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
program=/usr/games/korvalin
manual=/usr/share/man/man6/korvalin.6.gz
docs=/usr/share/doc/korvalin
icons=/usr/share/icons/hicolor
first_port=3581

fail() {
    echo "FAIL: $*"
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The lowest port from the first one up on which process $1 listens at 127.0.0.1.
listening_port() {
    ss -H -ltnp "sport >= :$first_port" | grep -F "pid=$1," |
        awk '$4 ~ /^127\.0\.0\.1:/ { sub(/.*:/, "", $4); print $4 }' | sort -n | head -n 1
}
listens() { [[ -n $(listening_port "$1") ]]; }

# Process $1 has ended: gone, or a zombie that its new parent has not reaped yet.
ended() { [[ ! $(ps -o stat= -p "$1") =~ ^[^Z] ]]; }

# Inside the X session: start the program as the desktop does, from its menu entry.
run_in_session() {
    local log=$1 window pid port class
    echo "-- starting $entry with gio launch (HOME=$HOME)"
    gio launch "$entry" >>"$log" 2>&1 || fail "gio launch failed"

    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvalin$' | head -n 1) ||
        fail "no mapped window named Korvalin within 60 s"
    pid=$(xdotool getwindowpid "$window")
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    echo "ok: window \"Korvalin\" mapped (id $window, process $pid)"
    [[ $(readlink "/proc/$pid/exe") == "$program" ]] ||
        fail "the window belongs to $(readlink "/proc/$pid/exe"), not $program"
    echo "ok: the process runs $program"
    class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "\([^"]*\)".*/\1/p')
    [[ $class == "$(sed -n 's/^StartupWMClass=//p' "$entry")" ]] ||
        fail "the window's class \"$class\" is not the entry's StartupWMClass"
    echo "ok: the window's class \"$class\" matches the entry's StartupWMClass"

    wait_for 60 listens "$pid" || fail "process $pid listens on no port from $first_port up within 60 s"
    port=$(listening_port "$pid")
    echo "ok: the launcher's service listens on 127.0.0.1:$port"

    # The program makes its desktop shortcut before its service starts; the shortcut names the
    # theme icon only when the program finds the installed one.
    local shortcut=$HOME/Desktop/korvalin.desktop
    [[ -f $shortcut ]] || fail "no desktop shortcut $shortcut"
    grep -qx 'Icon=korvalin' "$shortcut" || fail "the shortcut does not show the theme icon: $(grep '^Icon=' "$shortcut")"
    grep -qxF "Exec=\"$program\"" "$shortcut" ||
        fail "the shortcut does not start $program: $(grep '^Exec=' "$shortcut")"
    echo "ok: the desktop shortcut starts $program and shows the theme icon"

    # Alt+F4 asks the window manager to close the window, as a user would.
    xdotool windowactivate --sync "$window" key alt+F4
    wait_for 30 ended "$pid" || fail "the program is still running 30 s after Alt+F4"
    trap - EXIT
    echo "ok: closing the launcher ended the program"
}

# The package's files as Debian and software centres judge them: lintian on the package, then
# appstreamcli on the metadata on its own and with the package's other files, which ties its
# launchable to the menu entry, whose Exec is the installed program. Errors and warnings fail;
# lintian's other findings are shown.
lint_package() {
    local deb=$1 tree shared="" status=0
    echo "-- lintian $(basename "$deb")"
    local lintian=(lintian --display-info --fail-on error,warning)
    if [[ $(id -u) -ne 0 ]]; then
        lintian+=("$deb")
    else
        # It needs no privileges, so as root it does not get them: it reads a copy of the
        # package from a folder of its own, since the build may lie where only root may look
        # (under /root, say).
        shared=$(mktemp -d)
        chmod 755 "$shared"
        cp "$deb" "$shared/"
        lintian=(env HOME=/tmp runuser -u nobody -- "${lintian[@]}" "$shared/$(basename "$deb")")
    fi
    (cd / && "${lintian[@]}") || status=$?
    [[ -z $shared ]] || rm -rf "$shared"
    [[ $status -eq 0 ]] || fail "lintian finds errors or warnings in the package"
    echo "ok: lintian finds no error and no warning"

    tree=$(mktemp -d)
    dpkg-deb -x "$deb" "$tree"
    local fault=""
    if ! appstreamcli validate --no-net "$tree$metainfo"; then
        fault="appstreamcli finds faults in $metainfo"
    elif ! appstreamcli validate-tree --no-net "$tree" >"$tree.log"; then
        cat "$tree.log"
        fault="appstreamcli finds faults in the package's tree"
    elif [[ ! -x $tree$program ]] || ! grep -qxF "Exec=$program" "$tree$entry"; then
        fault="the menu entry does not start $program: $(grep '^Exec=' "$tree$entry")"
    fi
    rm -rf "$tree" "$tree.log"
    [[ -z $fault ]] || fail "$fault"
    echo "ok: appstreamcli validates the metadata and its launchable $(basename "$entry"),"
    echo "    which starts $program"
}

if [[ ${1:-} == --in-session ]]; then
    run_in_session "$2"
    exit 0
fi

# Only the package's files, without installing it, so without root: makes the package from the
# build in BUILD_DIR in a folder of its own and lints it.
if [[ ${1:-} == --lint ]]; then
    build=$(realpath "${2:-build}")
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    chmod 755 "$out"
    (cd "$build" && cpack -G DEB -B "$out" >/dev/null) || fail "cpack failed"
    lint_package "$(echo "$out"/korvalin_*.deb)"
    echo "PASS: lintian and appstreamcli accept the package"
    exit 0
fi

[[ $(id -u) -eq 0 ]] || fail "installs a package with apt-get: run as root"
cd "$(dirname "$0")/.."
build=${1:-build}
# Others may run apt-get on this machine meanwhile, or this check from another folder: apt-get
# waits for their lock, and one check waits for the other to finish.
lock_wait=(-o DPkg::Lock::Timeout=900)
exec 9>/run/lock/korvalin-package-check.lock
flock -w 900 9 || fail "another package check held its lock for 15 minutes"
[[ $(dpkg-query -W -f='${db:Status-Abbrev}' korvalin 2>/dev/null) != ii* ]] ||
    fail "korvalin is installed already; this check installs and removes it, so remove it first"

echo "-- building the package in $build"
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja >/dev/null
if ! output=$(cmake --build "$build" 2>&1); then
    echo "$output"
    fail "the build failed"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build"/korvalin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(realpath "$build/korvalin_${version}_$(dpkg --print-architecture).deb")
[[ -f $deb ]] || fail "cpack made no $deb"
echo "ok: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "    Depends: $(dpkg-deb -f "$deb" Depends)"

lint_package "$deb"

# Other people may install or remove packages on this machine meanwhile, so the clean-up undoes
# only what this check's own apt-get run did: the packages that apt-get names as NEW.
log=$(mktemp)
install_log=$(mktemp)
pulled=()
cleanup() {
    local status=$? plan
    echo "-- apt-get remove korvalin"
    apt-get "${lock_wait[@]}" remove -y -q korvalin >>"$log" 2>&1 || { echo "FAIL: apt-get remove failed"; status=1; }
    if [[ ${#pulled[@]} -gt 0 ]]; then
        # Purge them only if nothing installed meanwhile needs them, or it would go too.
        plan=$(apt-get -s purge "${pulled[@]}" 2>/dev/null | awk '/^Purg / { print $2 }' | sort)
        if [[ -z $(comm -23 <(echo "$plan") <(printf '%s\n' "${pulled[@]}" | sort)) ]]; then
            echo "-- apt-get purge what the installation pulled in: ${pulled[*]}"
            apt-get "${lock_wait[@]}" purge -y -q "${pulled[@]}" >>"$log" 2>&1 || { echo "FAIL: apt-get purge failed"; status=1; }
        else
            echo "left installed, since other packages need them now: ${pulled[*]}"
        fi
    fi
    if [[ $(dpkg-query -W -f='${db:Status-Abbrev}' korvalin 2>/dev/null) == ii* ]]; then
        echo "FAIL: korvalin is still installed"
        status=1
    else
        echo "ok: korvalin is removed"
    fi
    [[ $status -eq 0 ]] || { echo "-- log of apt-get and the program:"; cat "$install_log" "$log"; }
    rm -f "$log" "$install_log"
    exit $status
}
trap cleanup EXIT

echo "-- apt-get install $deb"
DEBIAN_FRONTEND=noninteractive apt-get "${lock_wait[@]}" install -y -q "$deb" >"$install_log" 2>&1 ||
    fail "apt-get install failed"
mapfile -t pulled < <(awk '/^The following NEW packages will be installed:/ { on = 1; next }
                          on && /^  / { print; next } { on = 0 }' "$install_log" |
                      xargs -n 1 | grep -vx korvalin)
echo "ok: installed; apt-get pulled in: ${pulled[*]:-nothing more}"
[[ $(dpkg-query -W -f='${Version}' korvalin) == "$version" ]] || fail "installed version is not $version"
echo "ok: version $version"

[[ -x $program ]] || fail "no $program"
! ldd "$program" | grep -q 'not found' || fail "$program misses libraries: $(ldd "$program" | grep 'not found')"
echo "ok: $program finds all its libraries"
desktop-file-validate "$entry" || fail "$entry is not a valid Desktop Entry"
echo "ok: $entry is valid: $(grep -E '^(Name|Exec|Icon|Categories)=' "$entry" | xargs echo)"
[[ $(identify -format '%wx%h' "$icons/128x128/apps/korvalin.png") == 128x128 ]] ||
    fail "no 128 x 128 icon in $icons/128x128/apps"
for size in 16 22 24 32 48 64; do
    [[ $(identify -format '%wx%h' "$icons/${size}x${size}/apps/korvalin.png") == "${size}x${size}" ]] ||
        fail "no ${size} x ${size} icon in $icons/${size}x${size}/apps"
done
echo "ok: icons in $icons: $(dpkg -L korvalin | grep -c "^$icons/.*/apps/korvalin.png$") sizes"
[[ $(man -w korvalin) == "$manual" ]] || fail "man finds $(man -w korvalin 2>&1), not $manual"
echo "ok: man korvalin shows $manual"
[[ $(zcat "$docs/changelog.gz" | dpkg-parsechangelog -l - -S Version) == "$version" ]] ||
    fail "the latest entry of $docs/changelog.gz is not $version"
echo "ok: $docs/changelog.gz starts with $version"
extra=$(dpkg -L korvalin | while read -r path; do [[ -d $path ]] || echo "$path"; done |
    grep -vx -e "$program" -e "$entry" -e "$metainfo" -e "$manual" -e "$docs/changelog.gz" \
        -e "$docs/copyright" -e "$icons/[0-9]*x[0-9]*/apps/korvalin.png" || true)
[[ -z $extra ]] || fail "the package holds more files than expected: $extra"
echo "ok: the package holds the program, its menu entry, metadata, manual, changelog, copyright"
echo "    and icons, nothing else"

scripts/private-network.sh scripts/xsession.sh "$(realpath "$0")" --in-session "$log"
echo "PASS: the package installs, starts from its menu entry and closes"
