#!/usr/bin/env bash
# Installs the Debian packages the project needs that are missing, and nothing else.
# Usage: scripts/install-packages.sh [more packages...]   (for example the fuzz build's clang)
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    # The compiler cache, through which scripts/setup.sh builds: a second clone or build compiles
    # only what changed.
    ccache
    qt6-base-dev qt6-qpa-plugins qt6-svg-dev qcoro-qt6-dev
    libssl-dev openssl
    libserialport-dev libserialport0
    libacl1-dev
    avrdude
    fonts-noto-cjk
    # For the tests: a private bus for the stand-in login manager, the validators of the launcher
    # entry and the AppStream metadata, and what CPack and the package test use (CPack's scan of
    # the shared-library dependencies runs `file`, which a minimal Debian lacks); the real pkexec
    # and polkitd, which the port access helper is tried with.
    dbus-daemon desktop-file-utils appstream dpkg-dev binutils file pkexec polkitd
    # For the tests on real window systems: an X server with a window manager, real clicks and
    # xprop to see the window manager come up, and a Wayland compositor with Qt's Wayland platform.
    xvfb openbox xdotool x11-utils weston qt6-wayland
    # For the screen reader test: Orca speaking through speech-dispatcher and espeak-ng, the
    # accessibility bus, and the Japanese locale's source, from which the test compiles it.
    orca speech-dispatcher-espeak-ng at-spi2-core locales
    # For the start-up benchmark, which watches the X server for the window itself.
    libxcb1-dev
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
