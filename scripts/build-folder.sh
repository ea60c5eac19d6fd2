#!/usr/bin/env bash
# Prints the folder the Makefile builds in: build/ in the checkout, unless the checkout lies
# below a folder that other users can change (a clone in /tmp, a shared folder). The program
# puts no desktop shortcut to an executable there, as another user could replace it, and the
# tests need the shortcut; so the build then goes to a folder of the user's own cache
# (~/.cache/korvalin/builds/<checkout>), and build/ becomes a link to it.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$(pwd -P)
me=$(id -u)

# Whether no folder from this one up to / can be changed by another user: none writable by its
# group or by others, each owned by this user or root.
only_ours() {
    local folder=$1 owner mode
    while :; do
        read -r owner mode < <(stat -c '%u %a' "$folder")
        [[ $owner == "$me" || $owner == 0 ]] || return 1
        (((8#$mode & 8#022) == 0)) || return 1
        [[ $folder == / ]] && return 0
        folder=$(dirname "$folder")
    done
}

if [[ -d build && ! -L build ]] || only_ours "$checkout"; then
    echo build
    exit 0
fi
cache=${XDG_CACHE_HOME:-$HOME/.cache}
folder=$cache/korvalin/builds/$(printf '%s' "$checkout" | sha1sum | cut -c1-16)
mkdir -p -m 700 "$cache" "$cache/korvalin" "$cache/korvalin/builds" "$folder"
folder=$(cd "$folder" && pwd -P)
if ! only_ours "$folder"; then
    echo "build: neither $checkout nor $folder is a folder only you can change" >&2
    echo build
    exit 0
fi
ln -sfn "$folder" build
echo "$folder"
