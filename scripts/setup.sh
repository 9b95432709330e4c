#!/usr/bin/env bash
# Installs the Debian packages that are missing (and nothing else), then configures and builds.
# Usage: scripts/setup.sh [extra cmake arguments...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${PEMORA_BUILD_DIR:-$root/build}

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins qcoro-qt6-dev
    libssl-dev openssl
    libserialport-dev libserialport0
    avrdude
    fonts-noto-cjk
    # For the tests: a private bus for the stand-in login manager, the validators of the launcher
    # entry and the AppStream metadata, and what CPack and the package test use.
    dbus-daemon desktop-file-utils appstream dpkg-dev binutils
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

if [ ! -f "$build_dir/build.ninja" ] || [ "$#" -gt 0 ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja "$@"
fi
cmake --build "$build_dir"
