#!/usr/bin/env bash
# Makes sure the Debian packages that building, running and testing need are installed.
# As root it installs what is missing with apt-get (updating the package lists first, and only
# then); otherwise it prints the one command to run. What counts as installed: package-state.sh.
# With --desktops it adds the heavier desktops that "make test-desktops" runs the program on;
# with --bench, Chromium, whose app mode "make bench" holds the program against.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-translations-l10n libglib2.0-dev
    libgl-dev libxkbcommon-dev libicu-dev libxcb1-dev libsqlite3-dev libdbus-1-dev
    libgtest-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    fp-compiler fp-units-rtl
    python3 fonts-noto-cjk fonts-urw-base35 fonts-dejavu-core
    xvfb xauth dbus-daemon dbus-bin openbox trayer fluxbox i3-wm pcmanfm xdotool x11-utils x11-xserver-utils imagemagick
    qt6-wayland weston xwayland
    libglib2.0-bin desktop-file-utils
    dpkg-dev file iproute2
    lintian appstream
    caja at-spi2-core libatk-adaptor libgail-common
)
if [[ "${1:-}" == "--desktops" ]]; then
    packages+=(
        kwin-x11 plasma-desktop plasma-workspace plasma-framework kded5 ukwm
        xfwm4 xfce4-panel xfdesktop4 xfce4-session xfconf
        marco mate-panel mate-session-manager mate-settings-daemon-common
        cinnamon muffin nemo
        gnome-shell mutter gnome-shell-extension-desktop-icons-ng
        gnome-shell-extension-appindicator
        enlightenment lxpanel budgie-core gir1.2-peas-1.0 ukui-panel peony
    )
fi
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(chromium)
fi

source "$(dirname "$0")/package-state.sh"
missing=()
for p in "${packages[@]}"; do
    package_usable "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -q
apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
