#!/usr/bin/env bash
# X sessions take displays from their own range: with the range's first display held by another
# X server, three sessions that start together each get a display of their own above it.
set -uo pipefail
xsession=$(cd "$(dirname "$0")/../.." && pwd)/scripts/xsession.sh
base=${1:-900}
work=$(mktemp -d)
holder=
cleanup() {
    [[ -n $holder ]] && kill "$holder" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Another X server on the first display of the range, or on the first free one from there.
for held in $(seq "$base" $((base + 20))); do
    [[ -e /tmp/.X$held-lock ]] && continue
    Xvfb ":$held" -displayfd 3 -nolisten tcp 3>"$work/held" 2>/dev/null &
    holder=$!
    for _ in $(seq 400); do
        [[ -s $work/held ]] || ! kill -0 "$holder" 2>/dev/null && break
        sleep 0.05
    done
    [[ -s $work/held ]] && break
    holder=
done
[[ -n $holder ]] || { echo "FAILED: no X server of the test's own came up"; exit 1; }
base=$held

# Each session names its display, then stays until all three have named theirs.
sessions=()
for name in a b c; do
    env -u KORVALIN_XSESSION_BUS KORVALIN_DISPLAY_BASE="$base" "$xsession" sh -c '
        echo "$DISPLAY" >"$1/$2.tmp" && mv "$1/$2.tmp" "$1/$2"
        for _ in $(seq 1200); do
            [ -e "$1/a" ] && [ -e "$1/b" ] && [ -e "$1/c" ] && exit 0
            sleep 0.05
        done
        exit 1' session "$work" "$name" >"$work/$name.log" 2>&1 &
    sessions+=($!)
done
failures=0
for pid in "${sessions[@]}"; do
    wait "$pid" || failures=$((failures + 1))
done
displays=$(cat "$work/a" "$work/b" "$work/c" 2>/dev/null)
echo "held :$base, sessions: $(echo $displays)"
[[ $failures -eq 0 ]] || { echo "FAILED: $failures sessions did not run together"; cat "$work"/*.log; exit 1; }
[[ $(sort -u <<<"$displays" | wc -l) -eq 3 ]] || { echo "FAILED: two sessions share a display"; exit 1; }
for display in $displays; do
    number=${display#:}
    if [[ ! $number =~ ^[0-9]+$ ]] || ((number <= base || number > base + 99)); then
        echo "FAILED: $display is not above the held :$base within the range"
        exit 1
    fi
done
echo ok
