# Whether a Debian package counts as installed, from the status dpkg-query gives for it
# ("${Status}": wanted, error flag, state; e.g. "install ok installed"). Sourced by deps.sh.
#
# A package whose files are unpacked and configured is usable, whatever else dpkg is about: one
# whose triggers another apt run is still processing (triggers-pending, triggers-awaited), one
# put on hold, even one marked for removal that is still there. A package that is not there
# (not-installed, config-files), half there (half-installed, unpacked), whose configuring failed
# (half-configured) or that dpkg wants reinstalled (reinstreq) is missing: apt-get install mends
# each of those.
# Usage: package_usable "STATUS"; returns 0 when the package counts as installed.
package_usable() {
    local want flag state
    read -r want flag state <<<"$1"
    [[ -n $want && $flag == ok ]] || return 1
    case "$state" in
        installed | triggers-pending | triggers-awaited) return 0 ;;
        *) return 1 ;;
    esac
}
