#!/usr/bin/env bash
# Renders the launcher icon's PNGs (the sizes desktops without SVG icons look for) from
# assets/images/src/pemora_icon.svg. The program's own pictures are rendered by the build
# (assets/CMakeLists.txt), at one, two and three times their size.
# Re-runnable: every output is overwritten. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icons="$root/assets/icons"
icon_svg="$root/assets/images/src/pemora_icon.svg"

if ! command -v rsvg-convert >/dev/null; then
    echo "rsvg-convert not found; install librsvg2-bin" >&2
    exit 1
fi

mkdir -p "$icons"
for size in 48 128 256; do
    png="$icons/pemora01-updater-$size.png"
    rsvg-convert --format=png --width="$size" --height="$size" --output="$png" "$icon_svg"
    echo "rendered $png"
done
