#!/usr/bin/env bash
# The dpkg states scripts/deps.sh counts as installed, one named case a line:
# name | status as dpkg-query prints it | yes when the package counts as installed.
set -uo pipefail
source "$(dirname "$0")/../../scripts/package-state.sh"

cases='
Installed                 | install ok installed              | yes
TriggersPending           | install ok triggers-pending       | yes
TriggersAwaited           | install ok triggers-awaited       | yes
OnHold                    | hold ok installed                 | yes
MarkedForRemovalStillThere| deinstall ok installed            | yes
HalfConfigured            | install ok half-configured        | no
Unpacked                  | install ok unpacked               | no
HalfInstalled             | install ok half-installed         | no
ConfigFilesOnly           | deinstall ok config-files         | no
NotInstalled              | unknown ok not-installed          | no
PurgedStillKnown          | purge ok not-installed            | no
ReinstallRequired         | install reinstreq half-installed  | no
ReinstallRequiredInstalled| install reinstreq installed       | no
UnknownToDpkg             |                                   | no
StateMissing              | install ok                        | no
'

failures=0
while IFS='|' read -r name status expected; do
    name=$(echo $name)
    [[ -z $name ]] && continue
    status=$(echo $status)
    expected=$(echo $expected)
    if package_usable "$status"; then got=yes; else got=no; fi
    if [[ $got != "$expected" ]]; then
        echo "FAILED $name: \"$status\" counts as installed: $got, expected $expected"
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
done <<<"$cases"

# deps.sh itself, with dpkg-query, apt-get and id standing in: it asks apt-get for nothing when
# every package is usable, and updates the lists only on the way to installing what is missing.
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
if [ "$last" = "$KORVALIN_FAKE_MISSING" ]; then echo "install ok unpacked"; else echo "install ok triggers-pending"; fi
FAKE
printf '#!/bin/sh
echo "$*" >>"%s/apt-get.log"
' "$fake" >"$fake/apt-get"
printf '#!/bin/sh
echo 0
' >"$fake/id"
chmod +x "$fake/dpkg-query" "$fake/apt-get" "$fake/id"
deps=$(dirname "$0")/../../scripts/deps.sh

PATH="$fake:$PATH" KORVALIN_FAKE_MISSING= "$deps" >/dev/null
if [[ $? -ne 0 || -e $fake/apt-get.log ]]; then
    echo "FAILED DepsAllUsable: apt-get ran: $(cat "$fake/apt-get.log" 2>/dev/null)"
    failures=$((failures + 1))
else
    echo "ok DepsAllUsable"
fi

PATH="$fake:$PATH" KORVALIN_FAKE_MISSING=xauth "$deps" >/dev/null
calls=$(cut -d' ' -f3- "$fake/apt-get.log" 2>/dev/null | sed 's/ -q//; s/^-q //' | tr '\n' ';')
if [[ $calls != "update;install -y --no-install-recommends xauth;" ]]; then
    echo "FAILED DepsOneMissing: apt-get calls: $calls"
    failures=$((failures + 1))
else
    echo "ok DepsOneMissing"
fi
exit $((failures > 0))
